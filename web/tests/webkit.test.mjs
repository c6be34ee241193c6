// SPDX-License-Identifier: GPL-3.0-or-later
// The page in WebKit (Debian's WebKitGTK MiniBrowser) under an X server such as Xvfb, driven by
// selenium-webdriver through Debian's WebKitWebDriver: the checks of engine-suite.mjs, typed
// with the keyboard, the page opened from disk.
//   GAPSCORE_PAGE=PATH/gapscore.html GAPSCORE_NATIVE=PATH/gapscore \
//       xvfb-run -a node --test webkit.test.mjs
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { engineSuite } from './engine-suite.mjs';
import { freeLoopbackPort } from './loopback.mjs';

const require = createRequire(import.meta.url);
const { Builder, By, Key } = require('selenium-webdriver');

const WebDriverPath = '/usr/bin/WebKitWebDriver';
// WebKitGTK's own small browser, in the library's folder under the multiarch name.
const MiniBrowserPath = readdirSync('/usr/lib')
    .map((folder) => path.join('/usr/lib', folder, 'webkit2gtk-4.1/MiniBrowser'))
    .find((candidate) => existsSync(candidate));
// A loaded machine can take half a minute to start the browser; scripts get as long.
const TimeoutMs = 300000;
const Keys = { Tab: Key.TAB, Enter: Key.ENTER };

// Starts WebKitWebDriver on a free loopback port and waits until it answers.
async function startDriverService(home) {
    const port = await freeLoopbackPort();
    const service = spawn(WebDriverPath, [`--port=${port}`, '--host=127.0.0.1'], {
        stdio: ['ignore', 'inherit', 'inherit'],
        // The browser's profile, caches and downloads stay in a folder of their own.
        env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
               XDG_CACHE_HOME: path.join(home, '.cache'),
               XDG_DATA_HOME: path.join(home, '.local/share'), NO_AT_BRIDGE: '1' },
    });
    const exited = new Promise((resolve) => service.on('exit', resolve));
    const url = `http://127.0.0.1:${port}`;
    const deadline = Date.now() + TimeoutMs;
    for (;;) {
        try {
            const status = await (await fetch(`${url}/status`)).json();
            if (status.value?.ready) return { service, url, exited };
        } catch {
            // Not listening yet.
        }
        if (service.exitCode !== null) throw new Error(`${WebDriverPath} exited (${service.exitCode})`);
        if (Date.now() > deadline) throw new Error(`${WebDriverPath} did not answer on ${url}`);
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
}

async function start() {
    if (!process.env.DISPLAY) throw new Error('WebKit needs an X server: run under xvfb-run -a');
    if (!MiniBrowserPath) throw new Error('no /usr/lib/*/webkit2gtk-4.1/MiniBrowser');
    const home = mkdtempSync(path.join(tmpdir(), 'gapscore-webkit-'));
    const downloadDir = path.join(home, 'Downloads');
    mkdirSync(path.join(home, '.config'), { recursive: true });
    mkdirSync(downloadDir);
    writeFileSync(path.join(home, '.config/user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
    const { service, url, exited } = await startDriverService(home);
    let driver;
    try {
        driver = await new Builder().usingServer(url).withCapabilities({
            browserName: 'MiniBrowser',
            'webkitgtk:browserOptions': { binary: MiniBrowserPath, args: ['--automation'] },
        }).build();
        await driver.manage().setTimeouts({ script: TimeoutMs, pageLoad: TimeoutMs });
    } catch (error) {
        service.kill();
        throw error;
    }
    return {
        downloadDir,
        load: (pageUrl) => driver.get(pageUrl),
        reload: () => driver.navigate().refresh(),
        // The function's result comes back through the asynchronous script's callback, so
        // that an async function is awaited in the page.
        evaluate: async (fn, ...args) => {
            const answer = await driver.executeAsyncScript(
                `const done = arguments[arguments.length - 1];
                 Promise.resolve().then(() => (${fn.toString()})(...JSON.parse(arguments[0])))
                     .then((value) => done({ value: JSON.stringify(value) }),
                           (error) => done({ error: [String(error), error && error.stack]
                                                        .filter(Boolean).join('\\n') }));`,
                JSON.stringify(args));
            if (answer.error !== undefined) throw new Error(`in the page: ${answer.error}`);
            return answer.value === undefined ? undefined : JSON.parse(answer.value);
        },
        type: (text) => driver.actions().sendKeys(text).perform(),
        press: (key) => driver.actions().sendKeys(Keys[key]).perform(),
        // WebKitGTK takes Alt with the letter (Ctrl+Alt does nothing there).
        accessKeyChord: 'Alt',
        pressAccessKey: (letter) =>
            driver.actions().keyDown(Key.ALT).sendKeys(letter).keyUp(Key.ALT).perform(),
        click: async (id) => (await driver.findElement(By.id(id))).click(),
        screenshot: async (file) => writeFileSync(file, await driver.takeScreenshot(), 'base64'),
        close: async () => {
            await driver.quit();
            service.kill();
            await exited;
            rmSync(home, { recursive: true, force: true });
        },
    };
}

engineSuite({ engine: 'WebKit', start, identitySeed: 18 });
