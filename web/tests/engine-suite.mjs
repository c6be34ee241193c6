// SPDX-License-Identifier: GPL-3.0-or-later
// The page's checks that every browser engine must pass, written once over a small driver
// interface that firefox.test.mjs (puppeteer-core, WebDriver BiDi) and webkit.test.mjs
// (selenium-webdriver, WebKitWebDriver) each implement:
//   load(url), reload(), evaluate(fn, ...args) (fn may be async; its result must be JSON),
//   type(text), press('Tab' | 'Enter'), click(id), screenshot(file), close(),
//   pressAccessKey(letter): the engine's access-key chord with the letter, as key events from
//     the keyboard (accessKeyChord names it),
//   downloadDir: the folder the browser saves downloads to, without asking.
// Environment: GAPSCORE_PAGE (the page), GAPSCORE_NATIVE (the desktop program, for the
// identity sample), GAPSCORE_SCREENSHOTS (optional: a folder for one screenshot per engine).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { AccessKeyTable, accessKeyState, expectedEvents, expectedPresses, expectedState,
         pressesRecorded, recordPresses } from './access-keys.mjs';
import { WorkedExample, randomCorpus } from './corpus.mjs';
import { runNativeReports } from './native-report.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The desktop program's --report for the worked example without notes, as its own test checks.
const WorkedReport = readFileSync(path.join(root, 'tests/gapscore/worked_example_report.txt'),
                                  'utf8');
const FieldIds = ['txtInput1', 'txtInput2', 'txtInput3', 'txtInput4', 'txtInput5', 'txtInput6',
                  'txtInput7', 'txtinput8'];
const IdentityCount = 200;
const IdentityChunk = 10; // inputs per call into the page: well inside any script timeout
// Generous for a loaded two-core machine: a wait fails only when something is truly stuck.
const WaitMs = 120000;
const TestTimeoutMs = 15 * 60 * 1000;
// Time for a wrongly pressed button's slower effects (a download, a report) to show after an
// access key; the press itself is recorded before the driver's key action returns.
const SettleMs = 200;

// What a failed wait reports about the page.
function pageState() {
    const $ = (id) => document.getElementById(id);
    return {
        ready: document.documentElement.dataset.ready, active: document.activeElement?.id,
        fields: [...document.querySelectorAll('#Panel1 input')].map((field) => field.value),
        message: $('messageBox').open ? $('messageText').textContent : null,
        busy: !$('busy').hidden, results: !$('frmTemplateResults').hidden,
    };
}

// Polls a condition in the page until it holds; never a fixed sleep.
async function waitUntil(session, what, fn, ...args) {
    const deadline = Date.now() + WaitMs;
    for (;;) {
        if (await session.evaluate(fn, ...args)) return;
        if (Date.now() > deadline) {
            const state = await session.evaluate(pageState).catch((error) => String(error));
            throw new Error(`timed out after ${WaitMs} ms waiting for ${what}; the page: ` +
                            JSON.stringify(state));
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
}

const downloadsIn = (folder) => (existsSync(folder) ? readdirSync(folder) : []);

async function waitForFile(folder, name) {
    const deadline = Date.now() + WaitMs;
    // The browser writes a partial file first and renames it when done: wait for the name alone.
    for (;;) {
        const files = existsSync(folder) ? readdirSync(folder) : [];
        if (files.length === 1 && files[0] === name) return readFileSync(path.join(folder, name));
        if (Date.now() > deadline)
            throw new Error(`timed out waiting for ${name} in ${folder} (found ${files.join(', ')})`);
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
}

const ready = () => document.documentElement.dataset.ready === 'true';
const resultsShown = () => !document.getElementById('frmTemplateResults').hidden;
const fieldValues = (ids) => ids.map((id) => document.getElementById(id).value);

// The page opened with nothing kept from an earlier visit.
async function openFresh(session, pageUrl) {
    await session.load(pageUrl);
    await waitUntil(session, 'the page to be ready', ready);
    await session.evaluate(() => localStorage.clear());
    await session.reload();
    await waitUntil(session, 'the page to be ready after the reload', ready);
}

// Types the worked example with the keyboard alone, Tab from field to field, then Tab to
// Compute and Enter, as a user does; waits for the report.
async function typeWorkedExampleAndCompute(session) {
    await session.evaluate(() => document.getElementById('txtInput1').focus());
    for (const text of WorkedExample) {
        await session.type(text);
        await session.press('Tab');
    }
    assert.equal(await session.evaluate(() => document.activeElement.id), 'cmdCompute');
    await session.press('Enter');
    await waitUntil(session, 'the report', resultsShown);
}

// Each documented access key in each view (the table in access-keys.mjs), pressed with the
// engine's chord in a page that holds a report already. The report is typed and computed
// once; each row starts from what the browser then keeps (the figures, the report, the results
// shown), reloaded, as after a user's reload.
async function checkAccessKeys(session, pageUrl) {
    await openFresh(session, pageUrl);
    await typeWorkedExampleAndCompute(session);
    const kept = await session.evaluate(() => ({ ...localStorage }));
    for (const [view, key, outcome] of AccessKeyTable) {
        const row = `${view} ${key} (${session.accessKeyChord})`;
        await session.evaluate((items) => {
            localStorage.clear();
            for (const [name, value] of Object.entries(items)) localStorage.setItem(name, value);
        }, kept);
        await session.reload();
        await waitUntil(session, 'the page to be ready after the reload', ready);
        for (const name of downloadsIn(session.downloadDir))
            rmSync(path.join(session.downloadDir, name), { recursive: true, force: true });
        if (view === 'worksheet') {
            // Back to the worksheet, the patient's scores typed again (the browser keeps only
            // the control sample's figures).
            await session.click('cmdReturn');
            await session.type(WorkedExample[6]);
            await session.press('Tab');
            await session.type(WorkedExample[7]);
        }
        // These drivers see no file chooser: the page records the request to open one.
        await session.evaluate(recordPresses, true);
        const was = await session.evaluate(accessKeyState);
        assert.equal(was.view, view, `${row}: the view before the key`);
        assert.equal(was.memo, WorkedReport, `${row}: the report before the key`);
        await session.pressAccessKey(key);
        // A report is awaited only when Compute was pressed: a key that pressed nothing shows
        // at once.
        const computing = (await session.evaluate(pressesRecorded)).buttons.includes('cmdCompute');
        if (outcome === 'computed' && computing) {
            await waitUntil(session, 'the new report',
                            (before) => document.getElementById('memoResults').value !== before,
                            was.memo);
        }
        const download = /^download (.*)$/.exec(outcome);
        if (download) await waitForFile(session.downloadDir, download[1]);
        await new Promise((resolve) => setTimeout(resolve, SettleMs));
        assert.deepEqual(await session.evaluate(accessKeyState),
                         expectedState(outcome, was, WorkedReport), row);
        const presses = await session.evaluate(pressesRecorded);
        const events = [...downloadsIn(session.downloadDir).map((name) => `download ${name}`),
                        ...Array(presses.fileChoosers).fill('file chooser')];
        assert.deepEqual(events, expectedEvents(outcome), row);
        assert.deepEqual(presses.buttons, expectedPresses(outcome), row);
    }
}

// In the page: the page's own core module (its inlined script and WebAssembly), computing
// "--report" for each input in this engine's JavaScript and WebAssembly.
async function pageReports(inputs) {
    if (!window.identityCore) {
        const bytes = Uint8Array.from(atob(document.getElementById('coreWasm').textContent.trim()),
                                      (ch) => ch.charCodeAt(0));
        const core = await createGapscoreCore({ wasmBinary: bytes }); // the page's loader
        window.identityCore = core.cwrap('gapscore_command_line_report', 'string', ['string']);
    }
    return inputs.map((fields) => JSON.parse(window.identityCore(fields.join('\x1f'))));
}

export function engineSuite({ engine, start, identitySeed }) {
    const pageUrl = pathToFileURL(path.resolve(process.env.GAPSCORE_PAGE)).href;
    let session;
    before(async () => { session = await start(); }, { timeout: TestTimeoutMs });
    after(async () => { await session?.close(); });

    test(`${engine}: the worked example typed with the keyboard gives the native report`,
         { timeout: TestTimeoutMs }, async () => {
        await openFresh(session, pageUrl);
        await typeWorkedExampleAndCompute(session);
        const memo = await session.evaluate(() => document.getElementById('memoResults').value);
        assert.equal(memo, WorkedReport);
        const shots = process.env.GAPSCORE_SCREENSHOTS;
        if (shots) {
            mkdirSync(shots, { recursive: true });
            await session.screenshot(path.join(shots, `${engine.toLowerCase()}.png`));
        }
    });

    test(`${engine}: Save Output downloads the report with CR LF line ends`,
         { timeout: TestTimeoutMs }, async () => {
        await openFresh(session, pageUrl);
        await typeWorkedExampleAndCompute(session);
        await session.click('cmdSaveOutput');
        const bytes = await waitForFile(session.downloadDir, 'results.txt');
        assert.deepEqual(bytes, Buffer.from(WorkedReport.replace(/\n/g, '\r\n'), 'utf8'));
    });

    test(`${engine}: the normative values and the reports survive a reload`,
         { timeout: TestTimeoutMs }, async () => {
        await openFresh(session, pageUrl);
        await typeWorkedExampleAndCompute(session);
        await session.reload();
        await waitUntil(session, 'the page to be ready after the reload', ready);
        // The page reopens where it was left: on the results, the report kept.
        assert.ok(await session.evaluate(resultsShown), 'the results are shown after the reload');
        assert.equal(await session.evaluate(() => document.getElementById('memoResults').value),
                     WorkedReport);
        await session.click('cmdReturn');
        assert.deepEqual(await session.evaluate(fieldValues, FieldIds),
                         ['100', '15', '100', '15', '0.6', '30', '', '']);
        assert.equal(await session.evaluate(() => document.activeElement.id), 'txtInput7');
    });

    test(`${engine}: each access key presses the button on screen that carries it, never a ` +
         'hidden one', { timeout: TestTimeoutMs }, async () => {
        await checkAccessKeys(session, pageUrl);
    });

    test(`${engine}: a seeded sample of ${IdentityCount} inputs gives the native --report`,
         { timeout: TestTimeoutMs }, async (t) => {
        const nativePath = process.env.GAPSCORE_NATIVE;
        assert.ok(nativePath, 'GAPSCORE_NATIVE names the desktop program');
        const corpus = randomCorpus(IdentityCount, identitySeed);
        let started = performance.now();
        const native = await runNativeReports(nativePath, corpus, 2);
        t.diagnostic(`the native reports: ${((performance.now() - started) / 1000).toFixed(1)} s`);
        await openFresh(session, pageUrl);
        started = performance.now();
        const differences = [];
        for (let first = 0; first < corpus.length; first += IdentityChunk) {
            const inputs = corpus.slice(first, first + IdentityChunk);
            const web = await session.evaluate(pageReports, inputs);
            for (const [k, fields] of inputs.entries()) {
                const expected = native[first + k];
                if (web[k].status !== expected.status || web[k].out !== expected.out ||
                    web[k].err !== expected.err)
                    differences.push({ fields: fields.join(' '), native: expected, web: web[k] });
            }
        }
        t.diagnostic(`the reports in the page: ${((performance.now() - started) / 1000).toFixed(1)} s`);
        assert.deepEqual(differences.slice(0, 5), [],
                         `${differences.length} of ${corpus.length} inputs differ (seed ${identitySeed})`);
    });
}
