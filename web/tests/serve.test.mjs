// node web/serve.mjs as a user starts it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import net from 'node:net';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const serve = fileURLToPath(new URL('../serve.mjs', import.meta.url));

test('a port that is taken gives one line naming it and another to try', async () => {
    const taken = net.createServer();
    await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
    const { port } = taken.address();
    const run = spawnSync(process.execPath, [serve, String(port)], { encoding: 'utf8', timeout: 10_000 });
    taken.close();
    assert.equal(run.status, 1);
    assert.equal(run.stdout, '');
    assert.equal(run.stderr,
        `serve.mjs: port ${port} is taken: try another, such as node web/serve.mjs ${port + 1}, or 0 for any free one\n`);
});
