// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the page's core in Node: gapscore-core.js with its gapscore-core.wasm beside it. The
// module's bytes are handed over (Node's fetch does not read files).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

export async function loadCore(corePath) {
    const wasmBinary = readFileSync(corePath.replace(/\.js$/, '.wasm'));
    return require(corePath)({ wasmBinary });
}
