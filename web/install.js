// SPDX-License-Identifier: GPL-3.0-or-later
// Served from a web site (the published docs/ folder), the page registers the site's service
// worker, which keeps it for offline use and lets the browser install it as an app. Opened
// from disk (file://) there is no site: nothing is registered, and the file works as it is.
'use strict';

if ((location.protocol === 'https:' || location.protocol === 'http:') &&
    'serviceWorker' in navigator) {
    window.addEventListener('load', () => {
        // Beside the page; a browser or host that refuses it leaves the page working online.
        navigator.serviceWorker.register('sw.js').catch(() => {});
    });
}
