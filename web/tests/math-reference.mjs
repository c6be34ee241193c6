// SPDX-License-Identifier: GPL-3.0-or-later
// The binary128 math functions of the WebAssembly core against reference values computed with
// mpmath (math-reference.json, made by make_math_reference.py): every value within 1e-30 of
// the reference (relative, absolute below 1), far inside the 64-bit precision (5.4e-20) the
// analysis asks for.
//   node math-reference.mjs PATH/gapscore.html   (or PATH/gapscore-core.js)
import { readFileSync } from 'node:fs';
import { loadCore } from './load-core.mjs';

const Tolerance = 1e-30;

const core = await loadCore(process.argv[2]);
const error = core.cwrap('gapscore_binary128_error', 'number',
                         ['number', 'string', 'string', 'string']);
const rows = JSON.parse(readFileSync(new URL('./math-reference.json', import.meta.url), 'utf8'));
const worst = {};
let failures = 0;
for (const row of rows) {
    const e = error(row.which, row.x, row.y, row.expected);
    if (!(e <= Tolerance)) {
        failures++;
        if (failures <= 20)
            console.log(`FAIL ${row.function}(${row.x}${row.function === 'pow' ? ', ' + row.y : ''})` +
                        ` error ${e} expected ${row.expected}`);
    }
    worst[row.function] = Math.max(worst[row.function] ?? 0, e);
}
for (const [name, e] of Object.entries(worst))
    console.log(`${name.padEnd(7)} largest error ${e.toExponential(2)}`);
console.log(`${rows.length - failures} of ${rows.length} values within ${Tolerance}`);
process.exit(failures === 0 ? 0 : 1);
