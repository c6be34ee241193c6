// SPDX-License-Identifier: GPL-3.0-or-later
// Times Compute on the page in the three engines the tests drive: Chromium (playwright-core),
// Firefox ESR (puppeteer-core over WebDriver BiDi) and WebKitGTK's MiniBrowser (selenium-webdriver
// through WebKitWebDriver; needs an X server: run under xvfb-run -a). From the press of Compute
// to the report shown or the refusal's message open, in the page's own clock; the median of
// five runs per input, after a warm-up report. The page opened from disk.
//   node time-engines.mjs PATH/gapscore.html chromium|firefox|webkit "T1 ... T8" ...
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { freeLoopbackPort } from './loopback.mjs';

const require = createRequire(import.meta.url);
const TimeoutMs = 300000;
const Runs = 5;

// Runs in the page: Compute on the fields Runs times; the times in milliseconds.
async function timeCompute({ texts, runs }) {
    const $ = (id) => document.getElementById(id);
    const ids = ['txtInput1', 'txtInput2', 'txtInput3', 'txtInput4', 'txtInput5', 'txtInput6',
                 'txtInput7', 'txtinput8'];
    const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
    const times = [];
    for (let run = 0; run < runs; ++run) {
        ids.forEach((id, k) => { $(id).value = texts[k]; });
        const started = performance.now();
        $('cmdCompute').click();
        while ($('frmTemplateResults').hidden && !$('messageBox').open) await settle();
        times.push(performance.now() - started);
        if ($('messageBox').open) $('messageBox').close();
        else $('cmdReturn').click();
        await settle();
    }
    return times;
}

async function chromium(url) {
    const { chromium: engine } = require('playwright-core');
    const browser = await engine.launch({ executablePath: '/usr/bin/chromium',
                                          args: ['--headless', '--no-sandbox', '--disable-gpu'] });
    const page = await browser.newPage();
    await page.goto(url);
    return { evaluate: (fn, arg) => page.evaluate(fn, arg), close: () => browser.close() };
}

async function firefox(url) {
    const puppeteer = require('puppeteer-core');
    const browser = await puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
                                             headless: true, timeout: TimeoutMs,
                                             protocolTimeout: TimeoutMs });
    const page = await browser.newPage();
    page.setDefaultTimeout(TimeoutMs);
    await page.goto(url);
    return { evaluate: (fn, arg) => page.evaluate(fn, arg), close: () => browser.close() };
}

async function webkit(url) {
    const { Builder } = require('selenium-webdriver');
    const miniBrowser = readdirSync('/usr/lib')
        .map((folder) => path.join('/usr/lib', folder, 'webkit2gtk-4.1/MiniBrowser'))
        .find((candidate) => existsSync(candidate));
    const home = mkdtempSync(path.join(tmpdir(), 'gapscore-webkit-time-'));
    const port = await freeLoopbackPort();
    const service = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
        stdio: 'ignore', env: { ...process.env, HOME: home, NO_AT_BRIDGE: '1' } });
    const server = `http://127.0.0.1:${port}`;
    for (const deadline = Date.now() + TimeoutMs; ;) {
        try {
            if ((await (await fetch(`${server}/status`)).json()).value?.ready) break;
        } catch {
            // Not listening yet.
        }
        if (Date.now() > deadline) throw new Error('WebKitWebDriver did not answer');
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const driver = await new Builder().usingServer(server).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
    }).build();
    await driver.manage().setTimeouts({ script: TimeoutMs, pageLoad: TimeoutMs });
    await driver.get(url);
    return {
        evaluate: async (fn, arg) => {
            const answer = await driver.executeAsyncScript(
                `const done = arguments[arguments.length - 1];
                 Promise.resolve().then(() => (${fn.toString()})(...JSON.parse(arguments[0])))
                     .then((value) => done({ value: JSON.stringify(value) }),
                           (error) => done({ error: String(error) }));`, JSON.stringify([arg]));
            if (answer.error !== undefined) throw new Error(answer.error);
            return answer.value === undefined ? undefined : JSON.parse(answer.value);
        },
        close: async () => {
            await driver.quit();
            service.kill();
            rmSync(home, { recursive: true, force: true });
        },
    };
}

const [pagePath, engineName, ...inputs] = process.argv.slice(2);
const engines = { chromium, firefox, webkit };
const session = await engines[engineName](pathToFileURL(pagePath).href);
await session.evaluate(() => new Promise((resolve) => {
    const ready = () => (document.documentElement.dataset.ready === 'true' ? resolve()
                                                                           : setTimeout(ready, 50));
    ready();
}));
const timesOf = (texts, runs) => session.evaluate(timeCompute, { texts, runs });
// A warm-up report (the worker's start-up is over by the time a user has typed eight fields).
await timesOf('100 15 100 15 0.6 30 80 104'.split(' '), 1);
for (const input of inputs) {
    const times = (await timesOf(input.split(' '), Runs)).sort((a, b) => a - b);
    console.log(`${engineName}: median ${times[Runs >> 1].toFixed(0)} ms (min ${times[0].toFixed(0)}, ` +
                `max ${times[Runs - 1].toFixed(0)}): ${input}`);
}
await session.close();
