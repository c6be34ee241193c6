// SPDX-License-Identifier: GPL-3.0-or-later
// The identity check: the page's core (WebAssembly, in Node) must print, for every input of a
// seeded random corpus, exactly the text, messages and exit status of the desktop program's
// "--report" (run natively, C locale).
//
//   node identity.mjs --native PATH/gapscore --core PATH/gapscore.html [--count N] [--seed S]
//                     [--jobs J] [--show-slowest K]
// Exits 1 on the first ten differences (all printed), 0 when every input agrees.
import { performance } from 'node:perf_hooks';
import { randomCorpus } from './corpus.mjs';
import { loadCore } from './load-core.mjs';
import { runNativeReport } from './native-report.mjs';


function option(name, fallback) {
    const i = process.argv.indexOf(`--${name}`);
    return i >= 0 ? process.argv[i + 1] : fallback;
}

const nativePath = option('native');
const corePath = option('core');
const count = Number(option('count', '1000'));
const seed = Number(option('seed', '16'));
const jobs = Number(option('jobs', '2'));
const showSlowest = Number(option('show-slowest', '10'));
if (!nativePath || !corePath) {
    console.error('usage: node identity.mjs --native PATH --core PATH [--count N] [--seed S]');
    process.exit(2);
}

const core = await loadCore(corePath);
const commandLineReport = core.cwrap('gapscore_command_line_report', 'string', ['string']);

const corpus = randomCorpus(count, seed);
const timings = [];
let differences = 0;
let next = 0;
async function worker() {
    while (next < corpus.length) {
        const index = next++;
        const fields = corpus[index];
        const native = await runNativeReport(nativePath, fields);
        const started = performance.now();
        const web = JSON.parse(commandLineReport(fields.join('\x1f')));
        timings.push({ ms: performance.now() - started, fields });
        // A running count, so that a long check stopped early still says how far it agreed.
        if (timings.length % 500 === 0)
            console.log(`  ... ${timings.length} checked, ${differences} differ`);
        if (web.status !== native.status || web.out !== native.out || web.err !== native.err) {
            differences++;
            if (differences <= 10) {
                console.log(`DIFFERENCE for --report ${fields.map((f) => `'${f}'`).join(' ')}`);
                console.log(`  native (${native.status}):\n${native.out}${native.err}`);
                console.log(`  web    (${web.status}):\n${web.out}${web.err}`);
            }
        }
    }
}
await Promise.all(Array.from({ length: jobs }, worker));

timings.sort((a, b) => b.ms - a.ms);
console.log(`identity: ${corpus.length - differences} of ${corpus.length} inputs agree ` +
            `(seed ${seed}); ${differences} differ`);
for (const { ms, fields } of timings.slice(0, showSlowest))
    console.log(`  ${ms.toFixed(1)} ms in Node: ${fields.join(' ')}`);
process.exit(differences === 0 ? 0 : 1);
