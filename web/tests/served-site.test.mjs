// SPDX-License-Identifier: GPL-3.0-or-later
// The published site as a host serves it: a static server on 127.0.0.1 serves docs/, and
// Debian's chromium (headless, driven by Playwright) visits it as a user does. The manifest
// makes the page installable (the browser reports no installability error), the service
// worker takes control, and with the server gone and the browser offline a reload still
// computes the worked example. Every request of the page, its workers and the service worker
// (as the browser reports them) goes to the site's own files.
//   GAPSCORE_SITE=PATH/docs node --test served-site.test.mjs
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const site = path.resolve(process.env.GAPSCORE_SITE);
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
// The native program's report of the worked example (no notes): the reference the page must print.
const WorkedReport = readFileSync(path.join(root, 'tests/gapscore/worked_example_report.txt'),
                                  'utf8');
const WorkedFields = ['100', '15', '100', '15', '0.6', '30', '80', '104'];
const Types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png',
                '.svg': 'image/svg+xml' };

// A static host: the files of its folder as they are, index.html for the folder itself, 404
// for the rest. Its folder can change, as a host's does when a new site is published.
function startServer(folder) {
    const served = [];
    const host = { folder, served };
    host.server = createServer((request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        served.push(url.pathname);
        const relative = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
        const file = path.join(host.folder, relative);
        let body;
        try {
            if (!file.startsWith(host.folder + path.sep)) throw new Error('outside');
            body = readFileSync(file);
        } catch {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': Types[path.extname(file)] ?? 'application/octet-stream',
                                  'Cache-Control': 'max-age=600' });
        response.end(body);
    });
    return new Promise((resolve) => host.server.listen(0, '127.0.0.1', () => resolve(host)));
}

// A browser profile of its own, on disk: the browser offers no installing in a private one.
let context;
let profile;
let host;
let scratch;
before(async () => {
    host = await startServer(site);
    scratch = mkdtempSync(path.join(tmpdir(), 'gapscore-site-'));
    profile = mkdtempSync(path.join(tmpdir(), 'gapscore-served-'));
    context = await chromium.launchPersistentContext(profile, {
        executablePath: '/usr/bin/chromium',
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync',
               // Nothing of the test may reach another machine: a proxy that does not exist.
               '--proxy-server=http://127.0.0.1:9', '--proxy-bypass-list=127.0.0.1'],
    });
});
after(async () => {
    await context?.close();
    if (profile) rmSync(profile, { recursive: true, force: true });
    if (scratch) rmSync(scratch, { recursive: true, force: true });
    host?.server.closeAllConnections();
    host?.server.close();
});

async function computeWorkedExample(page) {
    await page.waitForSelector('html[data-ready="true"]');
    await page.focus('#txtInput1');
    for (const [k, text] of WorkedFields.entries()) {
        await page.keyboard.press('Control+A');
        await page.keyboard.type(text);
        if (k < WorkedFields.length - 1) await page.keyboard.press('Tab');
    }
    await page.keyboard.press('Tab'); // to Compute
    await page.keyboard.press('Enter');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    return page.inputValue('#memoResults');
}

test('installable, under the service worker, and offline it still computes the worked example', async () => {
    const siteUrl = `http://127.0.0.1:${host.server.address().port}/`;
    const requests = [];
    context.on('request', (request) => requests.push(request.url()));
    const page = context.pages()[0] ?? await context.newPage();
    const violations = [];
    page.on('console', (message) => {
        if (message.type() === 'error' || message.text().includes('Content Security Policy'))
            violations.push(message.text());
    });
    await page.goto(siteUrl);
    assert.equal(await computeWorkedExample(page), WorkedReport);

    // The service worker installs, fills its cache and takes control of the open page.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
                               { timeout: 120000 });
    const cached = await page.evaluate(async () => {
        const names = await caches.keys();
        const stamp = document.querySelector('meta[name="gapscore-sources"]').content;
        const cache = await caches.open(names[0]);
        return { names, stamp, files: (await cache.keys()).map((r) => new URL(r.url).pathname) };
    });
    assert.deepEqual(cached.names, [`gapscore-${cached.stamp}`]);
    assert.deepEqual(cached.files.sort(),
                     ['/', '/icons/gapscore-256.png', '/icons/gapscore.svg', '/manifest.webmanifest']);

    // Installable: the manifest parses without error and the browser reports nothing missing.
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.equal(manifest.url, `${siteUrl}manifest.webmanifest`);
    assert.deepEqual(manifest.errors, []);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);

    // Offline: the host is gone and the browser has no network; a reload still works. The
    // kept report is forgotten first, so that the page reopens on the worksheet and the report
    // computed offline is the only one.
    await page.evaluate(() => localStorage.removeItem('gapscore.reports'));
    host.server.closeAllConnections();
    await new Promise((resolve) => host.server.close(resolve));
    await context.setOffline(true);
    const offline = await page.reload();
    assert.equal(offline.fromServiceWorker(), true); // the worker's cache, not the HTTP cache
    await page.waitForSelector('html[data-ready="true"]');
    // The values of the first visit came back from the browser's storage.
    assert.equal(await page.inputValue('#txtInput6'), '30');
    assert.equal(await computeWorkedExample(page), WorkedReport);

    const offSite = requests.filter((url) => !url.startsWith(siteUrl) && !url.startsWith('blob:') &&
                                             !url.startsWith('data:'));
    assert.deepEqual(offSite, []);
    assert.deepEqual(violations, []);
    assert.ok(host.served.includes('/sw.js'), 'the worker was fetched from the site');
    await context.setOffline(false);
    await page.close();
});

test('a new publication replaces the cached page: new worker, new cache, old cache gone', async () => {
    // The next publication: the same site with another source stamp in its page and worker.
    const stamp = readFileSync(path.join(site, 'index.html'), 'utf8')
        .match(/<meta name="gapscore-sources" content="([0-9a-f]{64})">/)[1];
    const nextStamp = [...stamp].reverse().join('');
    const next = path.join(scratch, 'next');
    cpSync(site, next, { recursive: true });
    for (const file of ['index.html', 'gapscore.html', 'sw.js']) {
        const text = readFileSync(path.join(next, file), 'utf8');
        writeFileSync(path.join(next, file), text.replaceAll(stamp, nextStamp));
    }

    const nextHost = await startServer(site); // another port: another site for the browser
    try {
        const page = await context.newPage();
        const siteUrl = `http://127.0.0.1:${nextHost.server.address().port}/`;
        const pageStamp = () => page.evaluate(
            () => document.querySelector('meta[name="gapscore-sources"]').content);
        const cacheNames = () => page.evaluate(() => caches.keys());
        await page.goto(siteUrl);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
                                   { timeout: 120000 });
        assert.deepEqual(await cacheNames(), [`gapscore-${stamp}`]);

        nextHost.folder = next; // published
        await page.reload(); // the browser checks the worker: a new one installs and takes over
        assert.equal(await pageStamp(), stamp); // this visit still shows the page it had
        const deadline = Date.now() + 120000;
        while ((await cacheNames()).join() !== `gapscore-${nextStamp}` && Date.now() < deadline)
            await page.waitForTimeout(250); // a condition polled, not a fixed wait
        assert.deepEqual(await cacheNames(), [`gapscore-${nextStamp}`]);
        await page.reload();
        await page.waitForSelector('html[data-ready="true"]');
        assert.equal(await pageStamp(), nextStamp);
        await page.close();
    } finally {
        nextHost.server.closeAllConnections();
        nextHost.server.close();
    }
});
