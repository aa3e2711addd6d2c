// The built page served on 127.0.0.1, as it is or changed for a test: with
// features removed before the page's own scripts run, in the page and in
// its workers, to stand for an older browser; without a file; or behind a
// link that answers late or not at all.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { default_page_directory, page_handler } from '../../serve.mjs';
import { work_directory } from './native.mjs';

export const page_directory = process.env.CHAN2MML_PAGE ?? default_page_directory;

// Run first in the page and in each worker; `remove` names what goes.
const removals = `
function remove_features(scope, remove) {
    if (remove.includes('byob')) {
        const get_reader = ReadableStream.prototype.getReader;
        ReadableStream.prototype.getReader = function (options) {
            if (options && options.mode === 'byob') {
                throw new TypeError('ReadableStreamBYOBReader needs a ReadableByteStreamController');
            }
            return get_reader.call(this, options);
        };
        delete scope.ReadableStreamBYOBReader;
    }
    if (remove.includes('stream')) {
        delete Blob.prototype.stream;
    }
    if (remove.includes('stream_end')) {
        // Every byte is given, but the read after the last never answers.
        const stream = Blob.prototype.stream;
        Blob.prototype.stream = function () {
            const reader = stream.call(this).getReader();
            const source = {
                async pull(controller) {
                    const { done, value } = await reader.read();
                    if (!done) {
                        controller.enqueue(value);
                    }
                },
            };
            // A byte stream where the engine has them, as its files give.
            try {
                return new ReadableStream({ ...source, type: 'bytes' });
            } catch {
                return new ReadableStream(source);
            }
        };
    }
    if (remove.includes('webassembly')) {
        delete scope.WebAssembly;
    }
}
`;
const page_script = `${removals}
(() => {
    const remove = document.currentScript.dataset.remove.split(',');
    const Original = self.Worker;
    remove_features(self, remove);
    if (remove.includes('worker')) {
        delete self.Worker;
    } else {
        self.Worker = function (url) {
            return new Original(\`simulate-worker.js?remove=\${remove}&script=\${encodeURIComponent(url)}\`);
        };
    }
})();
`;
const worker_script = `${removals}
const parameters = new URLSearchParams(self.location.search);
remove_features(self, parameters.get('remove').split(','));
importScripts(parameters.get('script'));
`;

// A copy of the page: `remove` features gone, `without` files left out,
// each of `scripts` (a name and its path) added and run before the page's
// own, and `fetch_limit_ms` in place of the page's time limit for its files.
export function page_copy({ remove = [], without = [], scripts = [], fetch_limit_ms = null } = {}) {
    const root = work_directory();
    for (const file of fs.readdirSync(page_directory)) {
        if (!without.includes(file)) {
            fs.copyFileSync(path.join(page_directory, file), path.join(root, file));
        }
    }
    if (fetch_limit_ms !== null) {
        for (const file of ['page.js', 'service-worker.js']) {
            const source = fs.readFileSync(path.join(root, file), 'utf8');
            const limited = source.replace('const fetch_limit_ms = 10_000;', `const fetch_limit_ms = ${fetch_limit_ms};`);
            assert.notEqual(limited, source, `no time limit to change in ${file}`);
            fs.writeFileSync(path.join(root, file), limited);
        }
    }
    if (remove.length > 0) {
        fs.writeFileSync(path.join(root, 'simulate.js'), page_script);
        fs.writeFileSync(path.join(root, 'simulate-worker.js'), worker_script);
        const index = path.join(root, 'index.html');
        fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<script ',
            `<script src="simulate.js" data-remove="${remove.join(',')}"></script>\n<script `));
    }
    for (const [name, source] of scripts) {
        fs.copyFileSync(source, path.join(root, name));
        const index = path.join(root, 'index.html');
        fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<script ',
            `<script src="${name}"></script>\n<script `));
    }
    return root;
}

// A new build of the page in `root`, as the browser tells one: its service
// worker's script changed.
export function new_build(root) {
    fs.appendFileSync(path.join(root, 'service-worker.js'), `// built again ${Date.now()}\n`);
}

// Serves `root`; the result's `link` can be told to answer each request
// late (`delay_ms`), or to hold it unanswered (`stalled`, or for the paths
// in `stalled_paths`), and lists every path asked for. `restore()` answers
// new requests again, as a link that comes back does, while those held stay
// open until the browser gives them up: `open_held()` lists those it has not.
export async function start_server(root = page_directory) {
    const handler = page_handler(root);
    const held = [];
    const link = {
        delay_ms: 0,
        stalled: false,
        stalled_paths: new Set(),
        requested: [],
        restore() {
            link.stalled = false;
            link.stalled_paths.clear();
        },
        open_held: () => held.filter((request) => !request.socket.destroyed).map((request) => request.url),
    };
    const server = http.createServer((request, response) => {
        const asked = new URL(request.url, 'http://127.0.0.1').pathname;
        link.requested.push(asked);
        if (link.stalled || link.stalled_paths.has(asked)) {
            held.push(request);
            return;
        }
        setTimeout(() => handler(request, response), link.delay_ms);
    });
    await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', resolve);
    });
    return {
        link,
        origin: `http://127.0.0.1:${server.address().port}`,
        stop() {
            server.closeAllConnections();
            return new Promise((resolve) => server.close(resolve));
        },
    };
}
