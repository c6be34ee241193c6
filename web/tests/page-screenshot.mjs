// SPDX-License-Identifier: GPL-3.0-or-later
// The README's picture of the page: the published page in Debian's chromium (headless), the
// worked example typed with its notes and computed, the results area with the report.
//   node page-screenshot.mjs PATH/gapscore.html OUTPUT.png
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const [pagePath, output] = process.argv.slice(2);
const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const page = await browser.newPage({ viewport: { width: 820, height: 600 }, colorScheme: 'light' });
await page.goto(pathToFileURL(pagePath).href);
await page.waitForSelector('html[data-ready="true"]');
await page.focus('#memoComments');
await page.keyboard.type('Case 12, first assessment');
await page.focus('#txtInput1');
for (const [k, text] of ['100', '15', '100', '15', '0.6', '30', '80', '104'].entries()) {
    await page.keyboard.type(text);
    if (k < 7) await page.keyboard.press('Tab');
}
await page.click('#cmdCompute');
await page.waitForSelector('#frmTemplateResults:not([hidden])');
await page.evaluate(() => document.activeElement.blur()); // no focus ring in the picture
await page.evaluate(() => { document.getElementById('memoResults').scrollTop = 0; });
await page.screenshot({ path: output });
await browser.close();
console.log(`page-screenshot: wrote ${output}`);
