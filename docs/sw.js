// SPDX-License-Identifier: GPL-3.0-or-later
// The published site's service worker: it keeps the page, its manifest and its icons in one
// cache named after the page's source stamp, and answers from that cache, so that the page
// opens offline after the first visit. Only the site's own files pass through it.
// A new page published means a new stamp here, so the browser (which checks this file at
// every visit) installs this worker anew: it fills a new cache, takes over at once and
// deletes the old cache; the next opening of the page shows the new page.
'use strict';

const SourceStamp = '8cd74a668a90252aba6c4e90db36c917eb2deb1843a58bc577d3cd903947fc35';
const CachePrefix = 'gapscore-';
const CacheName = CachePrefix + SourceStamp;
const Page = './';
const SiteFiles = [Page, 'manifest.webmanifest', 'icons/gapscore-256.png', 'icons/gapscore.svg'];

async function fillCache() {
    const cache = await caches.open(CacheName);
    for (const file of SiteFiles) {
        // Past the browser's HTTP cache: the files must be the ones published with this worker.
        const response = await fetch(new Request(file, { cache: 'reload' }));
        if (!response.ok) throw new Error(`${file}: HTTP ${response.status}`);
        // A host that still serves the previous page beside this worker: no install now; the
        // worker in charge keeps its cache, and the next visit tries again.
        if (file === Page && !(await response.clone().text()).includes(SourceStamp))
            throw new Error('the page served is not the one published with this worker');
        await cache.put(file, response);
    }
}

self.addEventListener('install', (event) => {
    event.waitUntil(fillCache().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys())
            if (name.startsWith(CachePrefix) && name !== CacheName) await caches.delete(name);
        await self.clients.claim();
    })());
});

// The cached copy for the site's own files; the page for any visit to the site's folder or
// its index.html. Anything else goes to the network untouched (the page itself requests
// nothing else: its policy forbids it).
self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET') return;
    const url = new URL(request.url);
    const scope = new URL(self.registration.scope);
    if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
    const relative = url.pathname.slice(scope.pathname.length);
    const key = relative === '' || relative === 'index.html' ? Page : relative;
    if (!SiteFiles.includes(key)) return;
    event.respondWith((async () => {
        const cache = await caches.open(CacheName);
        return (await cache.match(key)) || fetch(request);
    })());
});
