// The page beside the browser's own reading of the same file, in each
// browser engine (CHAN2MML_ENGINES narrows them), on nine of the shapes of
// listing that bench/run times and on lines "Channel: 1x" and "channel: 12"
// by turns, the two timed in turn in each round; then, in each engine, the
// explanation of a listing whose channel 16 is missing and whose last line
// is "channel: 16", of key-value lines, of those lines by turns, and of the
// four shapes built against the explanation. A benchmark, not a test.
//
//   node web/tests/benchmark.mjs [MEBIBYTES [ROUNDS]]     (200 MiB and 3 rounds unless given)
//
// For each shape it prints the median time from choosing the file to its
// download, the median time to read the file through once as a stream, and
// their ratio (the target is at most 1.2). For each engine and listing it
// prints the median time from choosing the file to its explanation beside
// the same reading (the target is at most 2.5).
import fs from 'node:fs';
import path from 'node:path';

import { engines, launch } from './support/browsers.mjs';
import { generated_listing, native_tools, work_directory } from './support/native.mjs';
import { finished, shown } from './support/page_actions.mjs';
import { start_server } from './support/page_server.mjs';

const mebibytes = Number(process.argv[2] ?? 200);
const rounds = Number(process.argv[3] ?? 3);
const shapes = ['notes', 'random', 'key_value', 'lf_only', 'long_lines', 'word_colon', 'near_misses', 'found_pairs',
    'stray_cr', 'alternating'];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// An input of its own, whose file the page never takes, for the reading alone.
function add_reading_input(page) {
    return page.evaluate(() => {
        const input = document.createElement('input');
        input.type = 'file';
        input.id = 'read-only';
        document.body.append(input);
    });
}

// A row of the table: the medians of the page's times and the reading's,
// and their ratio.
function print_row(label, page_times, read_times) {
    const page_ms = median(page_times);
    const read_ms = median(read_times);
    console.log(`${label} ${page_ms.toFixed(0).padStart(7)}  ${read_ms.toFixed(0).padStart(7)}  ${(page_ms / read_ms).toFixed(2)}`);
}

// Milliseconds to read the reading input's file through once as a stream.
function read_once(page) {
    return page.evaluate(async () => {
        const started = performance.now();
        const reader = document.getElementById('read-only').files[0].stream().getReader();
        while (!(await reader.read()).done) {
            // Only the reading counts.
        }
        return performance.now() - started;
    });
}

// A page of the engine with the reading's input, `listing` given to it,
// after one round untimed: its file converted and read, so that no timed
// round holds the engine's first compiling of the page's code and of the
// reading's.
async function warmed_page(browser, listing) {
    const page = await browser.new_page();
    await page.goto(`${server.origin}/`);
    await add_reading_input(page);
    await page.set_files([listing], 'read-only');
    await page.set_files([listing]);
    await finished(page, 0, 300_000);
    await read_once(page);
    return page;
}

// Lines "Channel: 1x" and "channel: 12" by turns: every line nearly a
// marker line, the second nearly channel 12's.
function alternating_listing(name) {
    const file = path.join(work_directory(), name);
    const block = Buffer.from('Channel: 1x\r\nchannel: 12\r\n'.repeat(4096));
    const descriptor = fs.openSync(file, 'w');
    for (let written = 0; written < mebibytes * 1024 * 1024; written += block.length) {
        fs.writeSync(descriptor, block);
    }
    fs.closeSync(descriptor);
    return file;
}

const listing_of = (shape, name = `${shape}.txt`) => (shape === 'alternating' ? alternating_listing(name)
    : generated_listing(name, mebibytes, shape));

const stop_native = native_tools();
const server = await start_server();
const chosen_engines = process.env.CHAN2MML_ENGINES?.split(',') ?? engines;
const listings = shapes.map((shape) => listing_of(shape));
for (const engine of chosen_engines) {
    const browser = await launch(engine);
    const page = await warmed_page(browser, listings[0]);
    console.log(`${engine}, ${mebibytes} MiB, median of ${rounds}`);
    console.log('shape        page ms  read ms  ratio');
    let index = 1;
    for (const [shape_index, shape] of shapes.entries()) {
        await page.set_files([listings[shape_index]], 'read-only');
        const page_times = [];
        const read_times = [];
        for (let round = 0; round < rounds; round += 1) {
            await page.set_files([listings[shape_index]]);
            await finished(page, index, 300_000);
            page_times.push((await shown(page, index)).milliseconds);
            index += 1;
            read_times.push(await read_once(page));
        }
        print_row(shape.padEnd(12), page_times, read_times);
    }
    await page.close();
    await browser.close();
}
for (const listing of listings) {
    fs.rmSync(listing);
}

// What the explanation must say of each, as a check that it explained.
const near_miss_last = generated_listing('near_miss_last.txt', mebibytes, 'notes');
fs.appendFileSync(near_miss_last, 'channel: 16\r\n');
// The shapes built against the explanation, each line let through by its
// prefilter or nearly so, beside key-value lines and the lines by turns.
const explained = [['notes, "channel: 16" last', near_miss_last],
    ['key_value', listing_of('key_value', 'key_value_explained.txt')],
    ['alternating', listing_of('alternating', 'alternating_explained.txt')],
    ...['word_only', 'one_x', 'small_twelve', 'miss_mix'].map((shape) =>
        [shape, generated_listing(`${shape}.txt`, mebibytes, shape)])];
console.log(`explanation, ${mebibytes} MiB, median of ${rounds}`);
console.log('engine     listing                    page ms  read ms  ratio');
for (const engine of chosen_engines) {
    const engine_browser = await launch(engine);
    const engine_page = await warmed_page(engine_browser, near_miss_last);
    let at = 0;
    for (const [label, listing] of explained) {
        await engine_page.set_files([listing], 'read-only');
        const page_times = [];
        const read_times = [];
        for (let round = 1; round <= rounds; round += 1) {
            at += 1;
            await engine_page.set_files([listing]);
            await finished(engine_page, at, 300_000);
            page_times.push(await engine_page.evaluate(([index, last]) => {
                const item = document.querySelectorAll('#results > .result')[index];
                if (item.dataset.explained !== 'true') {
                    throw new Error(`not explained: ${item.textContent.slice(0, 500)}`);
                }
                if (last && !item.querySelector('.explanation').textContent
                    .includes('channel 16 missing: "channel: 16" nearly is its marker line')) {
                    throw new Error(`no explanation of channel 16: ${item.textContent}`);
                }
                return Number(item.dataset.explained_milliseconds);
            }, [at, listing === near_miss_last]));
            read_times.push(await read_once(engine_page));
        }
        print_row(`${engine.padEnd(10)} ${label.padEnd(26)}`, page_times, read_times);
    }
    await engine_page.close();
    await engine_browser.close();
}
for (const [, listing] of explained) {
    fs.rmSync(listing);
}
await server.stop();
stop_native();
