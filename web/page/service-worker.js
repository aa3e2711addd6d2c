'use strict';
// Keeps the page's own files, so that it opens and converts offline after
// one visit, and fast over a slow link: every request is answered from the
// cache of this build first. The cache's name holds the build's content
// hash, so a new build fills a cache of its own in the background while
// pages of the old one keep theirs, and takes over only once those pages
// are closed: no page ever mixes the files of two builds.

const cache_name = 'chan2mml-page-@PAGE_VERSION@';
const page_files = ['./', 'index.html', 'style.css', 'page.js', 'piano_roll.js', 'player.js', 'worker.js', 'fflate.js',
    'converter.js', 'converter.wasm', 'song.txt', 'LICENSE.txt', 'fflate-LICENSE.txt'];

// How long filling the cache waits for the link; an update that gives up
// is tried again at the next visit, the old build serving meanwhile.
const fetch_limit_ms = 10_000;

// Every file in hand before any is kept, so that a cache holds a whole
// build; once one fails, the requests still open are aborted.
async function fill_cache() {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), fetch_limit_ms);
    try {
        const responses = await Promise.all(page_files.map(async (file) => {
            const response = await fetch(file, { cache: 'reload', signal: controller.signal });
            if (!response.ok) {
                throw new Error(`${file}: ${response.status} ${response.statusText}`);
            }
            return new Response(await response.arrayBuffer(), { headers: response.headers });
        }));
        const cache = await caches.open(cache_name);
        await Promise.all(page_files.map((file, index) => cache.put(file, responses[index])));
    } finally {
        clearTimeout(timer);
        controller.abort();
    }
}

self.addEventListener('install', (event) => {
    event.waitUntil(fill_cache());
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name.startsWith('chan2mml-page-') && name !== cache_name)
            .map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
        return;
    }
    event.respondWith(caches.open(cache_name)
        .then((cache) => cache.match(request, { ignoreSearch: true }))
        .then((cached) => cached ?? fetch(request)));
});
