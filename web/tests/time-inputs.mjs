// SPDX-License-Identifier: GPL-3.0-or-later
// Times the page's core on given inputs in Node: the thread's CPU time (steady on a busy
// machine) and the wall time of one report each.
//   node time-inputs.mjs PATH/gapscore-core.js "T1 ... T8" ...
import { performance } from 'node:perf_hooks';
import { loadCore } from './load-core.mjs';

const core = await loadCore(process.argv[2]);
const report = core.cwrap('gapscore_command_line_report', 'string', ['string']);
for (const input of process.argv.slice(3)) {
    const cpu = process.cpuUsage();
    const started = performance.now();
    report(input.split(' ').join('\x1f'));
    const wall = performance.now() - started;
    const used = process.cpuUsage(cpu);
    console.log(`${((used.user + used.system) / 1000).toFixed(1)} ms CPU, ${wall.toFixed(1)} ms wall: ${input}`);
}
