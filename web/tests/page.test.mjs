// The page in a real browser: Debian's Chromium driven by playwright-core,
// against the page served on 127.0.0.1. Every converted file is compared,
// byte for byte and by name, with what the native program writes for the
// same listing.
//
// CHAN2MML_PROGRAM and CHAN2MML_GENERATE_LISTING name the native program and
// the listing generator (built into build/ when not given), CHAN2MML_PAGE the
// built page (web/build), CHAN2MML_SCREENSHOT where the screenshot goes.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { default_page_directory, serve_page } from '../serve.mjs';

const repository = fileURLToPath(new URL('../../', import.meta.url));
const page_directory = process.env.CHAN2MML_PAGE ?? default_page_directory;
const screenshot_path = process.env.CHAN2MML_SCREENSHOT
    ?? path.join(repository, 'build', 'web-screenshot.png');
const piece = 65535;
const mebibyte = 1 << 20;

let program;
let generator;
let work;
let browser;
let server;
let origin;

function native_tools() {
    const build = path.join(repository, 'build');
    program = process.env.CHAN2MML_PROGRAM ?? path.join(build, 'chan2mml');
    generator = process.env.CHAN2MML_GENERATE_LISTING ?? path.join(build, 'generate_listing');
    if (!fs.existsSync(program) || !fs.existsSync(generator)) {
        execFileSync('cmake', ['-S', repository, '-B', build], { stdio: 'inherit' });
        execFileSync('cmake', ['--build', build, '-j2', '--target', 'chan2mml', 'generate_listing'],
            { stdio: 'inherit' });
    }
}

async function start_server() {
    const started = await serve_page(page_directory, 0);
    return { started, origin: `http://127.0.0.1:${started.address().port}` };
}

function stop_server(stopped) {
    stopped.closeAllConnections();
    return new Promise((resolve) => stopped.close(resolve));
}

// A directory of its own for each listing, so that the program's output is
// the one new file in it.
function listing_directory() {
    return fs.mkdtempSync(path.join(work, 'listing-'));
}

function write_listing(name, bytes) {
    const file = path.join(listing_directory(), name);
    fs.writeFileSync(file, bytes);
    return file;
}

// What the native program writes for the listing: the name and bytes of the
// converted file it creates beside it.
function native_conversion(listing) {
    const directory = path.dirname(listing);
    const name = path.basename(listing);
    const run = spawnSync(program, [name], { cwd: directory });
    assert.equal(run.status, 0, `${program} ${name}: ${run.stderr}`);
    const created = fs.readdirSync(directory).filter((entry) => entry !== name);
    assert.equal(created.length, 1, `files the program created: ${created}`);
    return { name: created[0], bytes: fs.readFileSync(path.join(directory, created[0])) };
}

async function open_page(context_options = {}) {
    const context = await browser.newContext({ acceptDownloads: true, ...context_options });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    await page.goto(`${origin}/`);
    return { context, page, errors };
}

// Drops the files on the drop zone as a user's drag would deliver them.
async function drop_files(page, files) {
    await page.evaluate((dropped) => {
        const transfer = new DataTransfer();
        for (const { name, base64 } of dropped) {
            const bytes = Uint8Array.from(atob(base64), (character) => character.charCodeAt(0));
            transfer.items.add(new File([bytes], name));
        }
        const zone = document.getElementById('drop-zone');
        for (const type of ['dragenter', 'dragover', 'drop']) {
            zone.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
        }
    }, files.map(({ name, bytes }) => ({ name, base64: Buffer.from(bytes).toString('base64') })));
}

function result(page, index) {
    return page.locator('#results > .result').nth(index);
}

async function finished(item, timeout = 30_000) {
    await item.locator('xpath=self::*[@data-state="converted" or @data-state="failed"]')
        .waitFor({ timeout });
    return item.getAttribute('data-state');
}

async function download(page, item) {
    const [started] = await Promise.all([
        page.waitForEvent('download'),
        item.locator('.download').click(),
    ]);
    return { name: started.suggestedFilename(), bytes: fs.readFileSync(await started.path()) };
}

function assert_same_bytes(got, expected) {
    assert.ok(got.equals(expected),
        `downloaded ${JSON.stringify(got.toString('latin1').slice(0, 200))}, `
        + `expected ${JSON.stringify(expected.toString('latin1').slice(0, 200))}`);
}

async function assert_same_as_native(page, item, listing) {
    assert.equal(await finished(item), 'converted', await item.innerText());
    const expected = native_conversion(listing);
    const got = await download(page, item);
    assert.equal(got.name, expected.name);
    assert_same_bytes(got.bytes, expected.bytes);
    return got;
}

// The benchmark's listing of short note lines: channels 1 to 15 spread
// through it and 16 absent, or with `markers_first` all sixteen at its start.
function generated_listing(name, mebibytes, markers_first = false) {
    const file = path.join(listing_directory(), name);
    execFileSync(generator, [file, String(mebibytes), 'notes', ...(markers_first ? ['front'] : [])]);
    return file;
}

function median_native_ms(listing, runs) {
    const times = [];
    for (let run = 0; run <= runs; run += 1) {
        const start = process.hrtime.bigint();
        const status = spawnSync(program, [path.basename(listing)], { cwd: path.dirname(listing) }).status;
        assert.equal(status, 0);
        // The first run only warms the page cache.
        if (run > 0) {
            times.push(Number(process.hrtime.bigint() - start) / 1e6);
        }
    }
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
}

// The resident memory of the renderer processes among this process's
// descendants (the browser it launched), in KiB: the page and its workers
// run there.
function renderer_kib() {
    const processes = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss=,args=']).toString().trim()
        .split('\n').map((line) => {
            const [pid, ppid, rss, ...args] = line.trim().split(/\s+/);
            return { pid: Number(pid), ppid: Number(ppid), rss: Number(rss), args: args.join(' ') };
        });
    const ours = new Set([process.pid]);
    for (let grown = true; grown;) {
        grown = false;
        for (const { pid, ppid } of processes) {
            if (ours.has(ppid) && !ours.has(pid)) {
                ours.add(pid);
                grown = true;
            }
        }
    }
    return processes.filter(({ pid, args }) => ours.has(pid) && args.includes('--type=renderer'))
        .reduce((sum, { rss }) => sum + rss, 0);
}

before(async () => {
    assert.ok(fs.existsSync(path.join(page_directory, 'converter.wasm')),
        `no page built in ${page_directory}: run web/build`);
    native_tools();
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'chan2mml-web-'));
    ({ started: server, origin } = await start_server());
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
    await browser?.close();
    if (server) {
        await stop_server(server);
    }
    if (work) {
        fs.rmSync(work, { recursive: true, force: true });
    }
});

const latin1 = (text) => Buffer.from(text, 'latin1');

// The conversion cases that the program's own tests check too: each a
// listing NAME.txt beside the converted file it must give.
const cases_directory = path.join(repository, 'tests', 'cases');
// What the view and the summary show for some of them.
const display = {
    example: { shows: 'A t120 o5 c2\nB o4 l8 c d e f+ g' },
    cr_in_note_kept: { shows: 'A c\u27e8CR\u27e9d' },
    nul_ends_line_text: { shows: 'A c4&8' },
    high_bytes: { shows: 'A \u27e8C0\u27e9\u27e8FF\u27e9\u27e880\u27e9z+' },
    marker_starts_piece: { shows: 'A note' },
    all_sixteen: { summary: '16 channel lines' },
    near_misses: { summary: 'no marker lines found' },
    empty: { summary: 'no marker lines found' },
};
const shared_cases = fs.readdirSync(cases_directory).filter((file) => file.endsWith('.txt')).sort()
    .map((name) => ({
        name,
        bytes: fs.readFileSync(path.join(cases_directory, name)),
        converted: fs.readFileSync(path.join(cases_directory, `${name}.mml`)),
        ...display[name.slice(0, -'.txt'.length)],
    }));

// Each listing dropped alone; `shows` is text the view must hold, `summary`
// what the page must say beside the download.
const listings = [
    { name: 'song.txt', bytes: fs.readFileSync(path.join(repository, 'examples', 'song.txt')),
        shows: 'A t96 o5 l4 c e g&8 f+8\nB o4' },
    ...shared_cases,
    { name: 'control_bytes.txt', bytes: latin1('Channel: 1\r\n\xe9t\xe9 \xff\x80\tABC\x7f\r\n'),
        shows: 'A \u27e8E9\u27e9t\u27e8E9\u27e9 \u27e8FF\u27e9\u27e880\u27e9\u2192abc\u27e87F\u27e9' },
];

describe('a dropped listing converts to the program\'s bytes', () => {
    let opened;
    before(async () => {
        opened = await open_page();
    });
    after(async () => {
        assert.deepEqual(opened.errors, []);
        await opened.context.close();
    });

    listings.forEach(({ name, bytes, converted, shows, summary }, index) => {
        test(name, async () => {
            const { page } = opened;
            await drop_files(page, [{ name, bytes }]);
            const item = result(page, index);
            const got = await assert_same_as_native(page, item, write_listing(name, bytes));
            if (converted) {
                assert_same_bytes(got.bytes, converted);
            }
            if (shows) {
                assert.ok((await item.locator('.view').textContent()).includes(shows),
                    await item.locator('.view').textContent());
            }
            if (summary) {
                assert.match(await item.locator('.summary').textContent(), new RegExp(`^${summary}`));
            }
        });
    });
});

test('files dropped together each give a download named by the program\'s rule', async () => {
    const { context, page, errors } = await open_page({ viewport: { width: 900, height: 720 } });
    const files = [
        { name: 'Song.TXT', bytes: fs.readFileSync(path.join(repository, 'examples', 'song.txt')) },
        { name: 'Ärger ABC.txt', bytes: latin1('Channel: 2\r\nL4 \xe9\tC#&C#\rD\r\nChannel: 1\r\nr1\r\n') },
        { name: 'Notes.Txt', bytes: latin1('Remember to write the bass line\r\n') },
        // More files than run at once: these wait for a worker.
        ...['Intro.TXT', 'VERSE.txt', 'Outro.mml'].map((name, index) =>
            ({ name, bytes: latin1(`Channel: ${index + 1}\r\nCDE#\r\n`) })),
    ];
    await drop_files(page, files);
    assert.equal(await page.locator('#results > .result').count(), files.length);
    for (const [index, { name, bytes }] of files.entries()) {
        await assert_same_as_native(page, result(page, index), write_listing(name, bytes));
    }
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: screenshot_path });
    assert.deepEqual(errors, []);
    await context.close();
});

test('a listing that can no longer be read gives the program\'s message', async () => {
    const { context, page } = await open_page();
    const listing = generated_listing('Vanishing.TXT', 64);
    await page.setInputFiles('#file-input', listing);
    fs.unlinkSync(listing);
    const item = result(page, 0);
    assert.equal(await finished(item), 'failed');
    assert.equal(await item.locator('.failure').textContent(), "Can't read file vanishing.txt");
    assert.ok(await item.locator('.outcome').isHidden());
    await context.close();
});

test('a 256 MiB listing converts with progress shown while the page answers clicks', async (t) => {
    const { context, page, errors } = await open_page();
    const song = fs.readFileSync(path.join(repository, 'examples', 'song.txt'));
    await drop_files(page, [{ name: 'song.txt', bytes: song }]);
    assert.equal(await finished(result(page, 0)), 'converted');

    const listing = generated_listing('large.txt', 256);
    const native_ms = median_native_ms(listing, 5);
    fs.rmSync(`${listing}.mml`);
    // Records, in the same dispatch as the page's own handler, whether the
    // large listing was still being read when a click came.
    await page.evaluate(() => document.addEventListener('click', () => {
        window.state_at_click = document.querySelector('#results > .result:last-child').dataset.state;
    }, { capture: true }));
    const size = fs.statSync(listing).size;
    await page.setInputFiles('#file-input', listing);
    const large = result(page, 1);
    const progress = await page.waitForFunction((listing_size) => {
        const item = document.querySelector('#results > .result:last-child');
        const read = Number(item.dataset.read);
        return item.dataset.state === 'reading' && read > 0 && read < listing_size
            && item.querySelector('.progress-text').textContent;
    }, size, { polling: 'raf', timeout: 60_000 });
    assert.match(await progress.jsonValue(), /^[\d.]+ (KiB|MiB) of 256\.0 MiB read$/);
    assert.ok(await large.locator('progress').isVisible());
    await result(page, 0).locator('.toggle-view').click();
    assert.equal(await page.evaluate(() => window.state_at_click), 'reading');
    assert.ok(await result(page, 0).locator('.view').isHidden());

    assert.equal(await finished(large, 120_000), 'converted');
    assert.equal(Number(await large.getAttribute('data-read')), size);
    const page_ms = Number(await large.getAttribute('data-milliseconds'));
    await assert_same_as_native(page, large, listing);
    t.diagnostic(`256 MiB listing: page ${page_ms} ms, native program ${native_ms.toFixed(1)} ms (median of 5)`);
    assert.deepEqual(errors, []);
    await context.close();
});

test('a 1 GiB listing converts in bounded memory', async () => {
    const { context, page } = await open_page();
    const listing = generated_listing('huge.txt', 1024);
    const before_kib = renderer_kib();
    let peak_kib = before_kib;
    const sampler = setInterval(() => {
        peak_kib = Math.max(peak_kib, renderer_kib());
    }, 50);
    await page.setInputFiles('#file-input', listing);
    const item = result(page, 0);
    try {
        assert.equal(await finished(item, 300_000), 'converted');
    } finally {
        clearInterval(sampler);
    }
    // A copy of the file's bytes kept anywhere would show as hundreds of MiB.
    assert.ok(peak_kib - before_kib < 256 * 1024,
        `renderer memory rose from ${before_kib} KiB to ${peak_kib} KiB`);
    await assert_same_as_native(page, item, listing);
    fs.rmSync(listing);
    await context.close();
});

test('a line longer than many reads keeps every byte in its place', async () => {
    // Pieces of a line without LF start every 65,535 bytes, so a marker
    // behind 19 MiB of them is found only when no byte was lost or doubled.
    const { context, page } = await open_page();
    const listing = write_listing('one_line.txt',
        latin1(`${'x'.repeat(piece * 300)}Channel: 1\r\nfound\r\n`));
    await page.setInputFiles('#file-input', listing);
    const item = result(page, 0);
    await assert_same_as_native(page, item, listing);
    assert.equal(await item.locator('.view').textContent(), 'Converted MML\n180\nA found\n');
    await context.close();
});

test('reading stops soon after all sixteen channels are found', async () => {
    const { context, page } = await open_page();
    const listing = generated_listing('front.txt', 64, true);
    await page.setInputFiles('#file-input', listing);
    const item = result(page, 0);
    await assert_same_as_native(page, item, listing);
    assert.ok(Number(await item.getAttribute('data-read')) <= mebibyte);
    assert.match(await item.locator('.summary').textContent(), /, read [\d.]+ KiB of 64\.0 MiB$/);
    await context.close();
});

test('after one visit the page converts offline, and asks only its own server', async () => {
    // A server and an origin of its own, so that stopping it leaves the other tests theirs.
    const own = await start_server();
    const context = await browser.newContext({ acceptDownloads: true });
    const requested = [];
    context.on('request', (request) => requested.push(request.url()));
    const page = await context.newPage();
    await page.goto(`${own.origin}/`);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await stop_server(own.started);

    assert.ok((await page.reload()).fromServiceWorker());
    const song = fs.readFileSync(path.join(repository, 'examples', 'song.txt'));
    await drop_files(page, [{ name: 'song.txt', bytes: song }]);
    await assert_same_as_native(page, result(page, 0), write_listing('song.txt', song));
    const foreign = requested.filter((url) => /^(https?|wss?):/.test(url) && new URL(url).origin !== own.origin);
    assert.deepEqual(foreign, []);
    assert.ok(requested.some((url) => url.endsWith('/converter.wasm')));
    await context.close();
});
