// SPDX-License-Identifier: GPL-3.0-or-later
// The page in Debian's Firefox ESR, headless, driven by puppeteer-core over WebDriver BiDi:
// the checks of engine-suite.mjs, typed with the keyboard, the page opened from disk.
//   GAPSCORE_PAGE=PATH/gapscore.html GAPSCORE_NATIVE=PATH/gapscore node --test firefox.test.mjs
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { engineSuite } from './engine-suite.mjs';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

const FirefoxPath = '/usr/bin/firefox-esr';
// A loaded machine can take half a minute to start Firefox; puppeteer's defaults are tighter.
const LaunchTimeoutMs = 300000;

async function start() {
    const downloadDir = mkdtempSync(path.join(tmpdir(), 'gapscore-firefox-downloads-'));
    const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: FirefoxPath,
        headless: true,
        timeout: LaunchTimeoutMs,
        protocolTimeout: LaunchTimeoutMs,
        // Downloads go to our folder without a question, and without opening the downloads
        // panel: it would take the focus from the page, and the next Enter would go nowhere.
        extraPrefsFirefox: {
            'browser.download.dir': downloadDir,
            'browser.download.folderList': 2,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
            'browser.download.alwaysOpenPanel': false,
        },
    });
    const page = await browser.newPage();
    page.setDefaultTimeout(LaunchTimeoutMs);
    return {
        downloadDir,
        load: (url) => page.goto(url),
        reload: () => page.reload(),
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        type: (text) => page.keyboard.type(text),
        press: (key) => page.keyboard.press(key),
        // Firefox on Linux takes Alt+Shift with the letter (Alt alone, or Ctrl+Alt, presses no
        // button); with Shift held the key gives the capital letter, as a keyboard's does.
        accessKeyChord: 'Alt+Shift',
        pressAccessKey: async (letter) => {
            await page.keyboard.down('Alt');
            await page.keyboard.down('Shift');
            await page.keyboard.press(letter.toUpperCase());
            await page.keyboard.up('Shift');
            await page.keyboard.up('Alt');
        },
        click: (id) => page.click(`#${id}`),
        screenshot: (file) => page.screenshot({ path: file }),
        close: async () => {
            await browser.close();
            rmSync(downloadDir, { recursive: true, force: true });
        },
    };
}

engineSuite({ engine: 'Firefox', start, identitySeed: 17 });
