// Serves the built page on 127.0.0.1 for a local look:
//
//   node web/serve.mjs [PORT [DIRECTORY]]
//
// PORT is 8080 unless given, DIRECTORY build-web/page. Nothing but Node.js.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const content_types = {
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.txt': 'text/plain; charset=utf-8',
};

export const default_page_directory =
    fileURLToPath(new URL('../build-web/page/', import.meta.url));

async function file_for(root, url_path) {
    let relative;
    try {
        relative = decodeURIComponent(url_path);
    } catch {
        return null;
    }
    const file = path.resolve(root, `.${relative.endsWith('/') ? `${relative}index.html` : relative}`);
    if (file !== root && !file.startsWith(root + path.sep)) {
        return null;
    }
    try {
        return (await stat(file)).isFile() ? file : null;
    } catch {
        return null;
    }
}

// Answers requests for the files under `root`.
export function page_handler(root = default_page_directory) {
    const resolved_root = path.resolve(root);
    return async (request, response) => {
        const file = request.method === 'GET' || request.method === 'HEAD'
            ? await file_for(resolved_root, new URL(request.url, 'http://127.0.0.1').pathname)
            : null;
        if (file === null) {
            response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
            response.end('Not found\n');
            return;
        }
        response.writeHead(200, {
            'Content-Type': content_types[path.extname(file)] ?? 'application/octet-stream',
            'Cache-Control': 'no-cache',
        });
        if (request.method === 'HEAD') {
            response.end();
            return;
        }
        createReadStream(file).on('error', () => response.destroy()).pipe(response);
    };
}

// Starts the server; port 0 takes any free one (see server.address().port).
export function serve_page(root = default_page_directory, port = 8080) {
    const server = http.createServer(page_handler(root));
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => resolve(server));
    });
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
    const port = Number(process.argv[2] ?? 8080);
    try {
        const server = await serve_page(process.argv[3] ?? default_page_directory, port);
        console.log(`chan2mml page on http://127.0.0.1:${server.address().port}/`);
    } catch (error) {
        const reason = error.code === 'EADDRINUSE'
            ? `port ${port} is taken: try another, such as node web/serve.mjs ${port + 1}, or 0 for any free one`
            : error.message;
        console.error(`serve.mjs: ${reason}`);
        process.exitCode = 1;
    }
}
