// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's "--report" for one input, run natively in the C locale: its exit
// status, standard output and standard error, as the page's core must reproduce them.
import { spawn } from 'node:child_process';

export function runNativeReport(nativePath, fields) {
    return new Promise((resolve, reject) => {
        const child = spawn(nativePath, ['--report', ...fields], {
            env: { ...process.env, LC_ALL: 'C', QT_QPA_PLATFORM: 'offscreen' },
        });
        const out = [];
        const err = [];
        child.stdout.on('data', (d) => out.push(d));
        child.stderr.on('data', (d) => err.push(d));
        child.on('error', reject);
        child.on('close', (status) =>
            resolve({ status, out: Buffer.concat(out).toString('utf8'),
                      err: Buffer.concat(err).toString('utf8') }));
    });
}

// Runs the native reports of a whole corpus, `jobs` at a time, in the corpus's order.
export async function runNativeReports(nativePath, corpus, jobs) {
    const results = new Array(corpus.length);
    let next = 0;
    async function worker() {
        while (next < corpus.length) {
            const index = next++;
            results[index] = await runNativeReport(nativePath, corpus[index]);
        }
    }
    await Promise.all(Array.from({ length: jobs }, worker));
    return results;
}
