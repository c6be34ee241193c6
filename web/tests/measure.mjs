// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the page in headless chromium, opened from disk: the time until it is interactive,
// Compute of the worked example and of given inputs (from the click to the report shown),
// and takes screenshots at desktop and phone width.
//   node measure.mjs PATH/gapscore.html [OUTPUT_FOLDER] [--input "T1 ... T8"]...
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const ChromiumFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
    '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync'];

const pagePath = process.argv[2];
const outFolder = process.argv[3] && !process.argv[3].startsWith('--') ? process.argv[3] : null;
const inputs = [['100', '15', '100', '15', '0.6', '30', '80', '104'],
                ['100', '15', '100', '15', '0.6', '999999', '80', '104']];
for (let i = 0; i < process.argv.length; ++i)
    if (process.argv[i] === '--input') inputs.push(process.argv[i + 1].split(' '));
const FieldIds = ['txtInput1', 'txtInput2', 'txtInput3', 'txtInput4', 'txtInput5', 'txtInput6',
                  'txtInput7', 'txtinput8'];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ChromiumFlags });
const page = await browser.newPage({ viewport: { width: 900, height: 760 } });
const started = Date.now();
await page.goto(pathToFileURL(pagePath).href);
await page.waitForSelector('html[data-ready="true"]');
console.log(`interactive after ${(await page.evaluate(() => window.gapscoreReadyMs)).toFixed(0)} ms ` +
            `from the start of navigation (${Date.now() - started} ms as Playwright sees it)`);
if (outFolder) await page.screenshot({ path: path.join(outFolder, 'desktop-empty.png'), fullPage: true });
// A user needs seconds to type eight fields; the worker's start-up (and warm-up) is over by then.
await page.waitForTimeout(1500);

for (const fields of inputs) {
    const times = [];
    for (let run = 0; run < 5; ++run) {
        await page.evaluate(([ids, texts]) => ids.forEach((id, k) => {
            document.getElementById(id).value = texts[k];
        }), [FieldIds, fields]);
        await page.evaluate(() => {
            window.__clicked = performance.now();
            document.getElementById('cmdCompute').click();
        });
        await page.waitForSelector('#frmTemplateResults:not([hidden])', { timeout: 120000 });
        times.push(await page.evaluate(() => window.gapscoreComputeMs));
        await page.click('#cmdReturn');
    }
    times.sort((a, b) => a - b);
    console.log(`Compute ${fields.join(' ')}: median ${times[2].toFixed(1)} ms ` +
                `(min ${times[0].toFixed(1)}, max ${times[4].toFixed(1)})`);
}
if (outFolder) {
    await page.evaluate(() => { document.getElementById('memoComments').value = 'Case 12, first assessment'; });
    await page.screenshot({ path: path.join(outFolder, 'desktop-worksheet.png'), fullPage: true });
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    await page.screenshot({ path: path.join(outFolder, 'desktop-results.png'), fullPage: true });
    const phone = await browser.newPage({ viewport: { width: 390, height: 844 }, isMobile: true,
                                          deviceScaleFactor: 2, colorScheme: 'dark' });
    await phone.goto(pathToFileURL(pagePath).href);
    await phone.waitForSelector('html[data-ready="true"]');
    await phone.screenshot({ path: path.join(outFolder, 'phone-dark-worksheet.png'), fullPage: true });
    await phone.click('#txtInput2');
    await phone.keyboard.type('x');
    await phone.waitForSelector('#messageBox[open]');
    await phone.screenshot({ path: path.join(outFolder, 'phone-dark-warning.png') });
}
await browser.close();
