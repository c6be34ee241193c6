// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the page's core in Node, either from a page (gapscore.html: the module's loader and
// its bytes as the page carries them inlined, so the check runs on the very file users get),
// or from gapscore-core.js with its gapscore-core.wasm beside it. The module's bytes are handed
// over (Node's fetch does not read files).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';

const require = createRequire(import.meta.url);

// The text of the page's <script id="..."> element.
function inlineScript(page, id) {
    const start = page.indexOf(`<script id="${id}"`);
    const open = page.indexOf('>', start) + 1;
    const close = page.indexOf('</script>', open);
    if (start < 0 || close < 0) throw new Error(`the page has no script ${id}`);
    return page.slice(open, close);
}

export async function loadCore(corePath) {
    if (!corePath.endsWith('.html')) {
        const wasmBinary = readFileSync(corePath.replace(/\.js$/, '.wasm'));
        return require(corePath)({ wasmBinary });
    }
    const page = readFileSync(corePath, 'utf8');
    const wasmBinary = Buffer.from(inlineScript(page, 'coreWasm').trim(), 'base64');
    // The loader as a module file of its own ("<\/script" in the page is "</script" in JavaScript).
    const folder = mkdtempSync(path.join(tmpdir(), 'gapscore-core-'));
    try {
        const loader = path.join(folder, 'gapscore-core.cjs');
        writeFileSync(loader, inlineScript(page, 'coreScript'));
        return await require(loader)({ wasmBinary });
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}
