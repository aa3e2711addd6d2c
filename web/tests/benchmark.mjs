// The page beside the browser's own reading of the same file, in Chromium,
// on each shape of listing that bench/run times: a benchmark, not a test.
//
//   node web/tests/benchmark.mjs [MEBIBYTES [ROUNDS]]     (200 MiB and 3 rounds unless given)
//
// For each shape it prints the median time from choosing the file to its
// converted file, the median time to read the file through once as a
// stream, and their ratio (the target is at most 1.15).
import fs from 'node:fs';

import { launch } from './support/browsers.mjs';
import { generated_listing, native_tools } from './support/native.mjs';
import { finished, shown } from './support/page_actions.mjs';
import { start_server } from './support/page_server.mjs';

const mebibytes = Number(process.argv[2] ?? 200);
const rounds = Number(process.argv[3] ?? 3);
const shapes = ['notes', 'random', 'key_value', 'lf_only', 'long_lines', 'word_colon', 'near_misses', 'found_pairs',
    'stray_cr'];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const stop_native = native_tools();
const server = await start_server();
const browser = await launch('chromium');
const page = await browser.new_page();
await page.goto(`${server.origin}/`);
await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'read-only';
    document.body.append(input);
});

console.log(`${mebibytes} MiB, median of ${rounds}`);
console.log('shape        page ms  read ms  ratio');
let index = 0;
for (const shape of shapes) {
    const listing = generated_listing(`${shape}.txt`, mebibytes, shape);
    await page.playwright.setInputFiles('#read-only', listing);
    const page_times = [];
    const read_times = [];
    for (let round = 0; round < rounds; round += 1) {
        await page.set_files([listing]);
        await finished(page, index, 300_000);
        page_times.push((await shown(page, index)).milliseconds);
        index += 1;
        read_times.push(await page.evaluate(async () => {
            const started = performance.now();
            const reader = document.getElementById('read-only').files[0].stream().getReader();
            while (!(await reader.read()).done) {
                // Only the reading counts.
            }
            return performance.now() - started;
        }));
    }
    const page_ms = median(page_times);
    const read_ms = median(read_times);
    console.log(`${shape.padEnd(12)} ${page_ms.toFixed(0).padStart(7)}  ${read_ms.toFixed(0).padStart(7)}  ${(page_ms / read_ms).toFixed(2)}`);
    fs.rmSync(listing);
}
await page.close();
await browser.close();
await server.stop();
stop_native();
