'use strict';
// Keeps the page's own files, so that it opens and converts offline after
// one visit. The network comes first, so a fresh build is always taken when
// the server can be reached.

const cache_name = 'chan2mml-page';
const page_files = ['./', 'index.html', 'style.css', 'page.js', 'worker.js', 'converter.js',
    'converter.wasm'];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(cache_name)
        .then((cache) => cache.addAll(page_files))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
        return;
    }
    event.respondWith(fetch(request)
        .then(async (response) => {
            if (response.ok) {
                const cache = await caches.open(cache_name);
                await cache.put(request, response.clone());
            }
            return response;
        })
        .catch(async () => (await caches.match(request, { ignoreSearch: true }))
            ?? Response.error()));
});
