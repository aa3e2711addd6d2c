// What only Chromium's driver can show: large files chosen from disk, and
// the page taken offline.
// CHAN2MML_SCREENSHOT names where a screenshot of results goes.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launch } from './support/browsers.mjs';
import {
    assert_same_bytes, generated_listing, median_native_ms, native_conversion, native_tools, repository, write_listing,
} from './support/native.mjs';
import { drop_files, finished, linked_file, shown } from './support/page_actions.mjs';
import { start_server } from './support/page_server.mjs';

const screenshot_path = process.env.CHAN2MML_SCREENSHOT ?? path.join(repository, 'build', 'web-screenshot.png');
const piece = 65535;
const mebibyte = 1 << 20;
const latin1 = (text) => Buffer.from(text, 'latin1');
const song = fs.readFileSync(path.join(repository, 'examples', 'song.txt'));

let stop_native;
let server;
let browser;

before(async () => {
    stop_native = native_tools();
    server = await start_server();
    browser = await launch('chromium');
});

after(async () => {
    await browser?.close();
    await server?.stop();
    stop_native?.();
});

async function open_page() {
    const page = await browser.new_page();
    await page.goto(`${server.origin}/`);
    return page;
}

async function assert_same_as_native(page, index, listing, timeout) {
    assert.equal(await finished(page, index, timeout), 'converted');
    const expected = native_conversion(listing);
    const got = await linked_file(page, `#results > .result:nth-child(${index + 1}) .download`);
    assert.equal(got.name, expected.name);
    assert_same_bytes(got.bytes, expected.bytes);
}

test('results of several files, as a screenshot', async () => {
    const page = await open_page();
    await page.playwright.setViewportSize({ width: 900, height: 720 });
    await drop_files(page, [{ name: 'Song.TXT', bytes: song },
        { name: 'Notes.Txt', bytes: latin1('Remember to write\r\nchannel: 2\r\n') }]);
    assert.equal(await finished(page, 0), 'converted');
    assert.equal(await finished(page, 1), 'converted');
    await page.wait_for(() => document.querySelector('.piano-roll').dataset.notes);
    await page.playwright.screenshot({ path: screenshot_path });
    await page.close();
});

test('the cursor follows the sound, and stays still where reduced motion is asked for', async () => {
    for (const reduced_motion of [false, true]) {
        const page = await browser.new_page({ reduced_motion });
        await page.goto(`${server.origin}/`);
        await drop_files(page, [{ name: 'song.txt', bytes: song }]);
        assert.equal(await finished(page, 0), 'converted');
        await page.playwright.click('.play');
        // The position said in words moves on either way.
        await page.wait_for(() => document.querySelector('.position').textContent.startsWith('0:01 of'), null, 10_000);
        const moved = await page.evaluate(() => document.querySelector('.cursor').style.transform);
        if (reduced_motion) {
            assert.equal(moved, 'translateX(0px)');
        } else {
            assert.match(moved, /^translateX\((?!0px)[\d.]+px\)$/);
        }
        await page.playwright.click('.stop');
        await page.close();
    }
});

test('a 256 MiB listing converts with progress shown while the page answers clicks', async (t) => {
    const page = await open_page();
    await drop_files(page, [{ name: 'song.txt', bytes: song }]);
    assert.equal(await finished(page, 0), 'converted');

    const listing = generated_listing('large.txt', 256);
    const native_ms = median_native_ms(listing, 5);
    // Records every 10 ms, on the page's own thread, the large listing's
    // state and how far it was read, and every progress text it showed: a
    // thread held by the conversion would record nothing while it is read.
    await page.evaluate(() => {
        window.ticks = [];
        window.progress_texts = [];
        // Whether each click reached the first result's toggle.
        window.clicked = [];
        document.addEventListener('click', (event) => {
            window.clicked.push(Boolean(event.target.closest('#results > .result:first-child .toggle-view')));
        }, { capture: true });
        setInterval(() => {
            const item = document.querySelectorAll('#results > .result')[1];
            if (item) {
                window.ticks.push({ state: item.dataset.state, read: Number(item.dataset.read) });
            }
        }, 10);
        new MutationObserver(() => {
            const text = document.querySelector('#results > .result:last-child .progress-text')?.textContent;
            if (text) {
                window.progress_texts.push(text);
            }
        }).observe(document.getElementById('results'), { subtree: true, childList: true, characterData: true });
    });
    const size = fs.statSync(listing).size;
    const box = await page.playwright.locator('#results > .result').first().locator('.toggle-view').boundingBox();
    await page.set_files([listing]);
    await page.wait_for(() => document.querySelectorAll('#results > .result').length === 2);
    // Clicks, as a mouse gives them, from the choice on until the listing
    // is converted: each is answered, each on the toggle hiding or showing
    // the first result's text.
    let clicks = 0;
    const state = () => page.evaluate(() => document.querySelectorAll('#results > .result')[1].dataset.state);
    while (['waiting', 'reading'].includes(await state())) {
        await page.playwright.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
        clicks += 1;
    }
    const { ticks, texts } = await page.evaluate(() => ({ ticks: window.ticks, texts: window.progress_texts }));
    const while_read = ticks.filter(({ state: at, read }) => at === 'reading' && read > 0 && read < size);
    assert.ok(while_read.length >= 2, `the page's thread while the listing was read: ${JSON.stringify(ticks.slice(0, 50))}`);
    assert.ok(texts.some((text) => /^[\d.]+ (KiB|MiB) of 256\.0 MiB read$/.test(text) && !text.startsWith('256.0 MiB')),
        `progress shown: ${texts}`);
    const toggled = (await page.wait_for((count) => window.clicked.length === count && window.clicked, clicks))
        .filter((on_toggle) => on_toggle).length;
    assert.equal(await page.evaluate(() => document.querySelector('#results > .result .view').hidden), toggled % 2 === 1);
    t.diagnostic(`${clicks} clicks while the listing was waiting or read, ${toggled} on the toggle`);

    await assert_same_as_native(page, 1, listing, 120_000);
    const { read, milliseconds } = await shown(page, 1);
    assert.equal(read, size);
    t.diagnostic(`256 MiB listing: page ${milliseconds} ms, native program ${native_ms.toFixed(1)} ms (median of 5)`);
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('a line longer than many reads keeps every byte in its place', async () => {
    // Pieces of a line without LF start every 65,535 bytes, so a marker
    // behind 19 MiB of them is found only when no byte was lost or doubled.
    const page = await open_page();
    const listing = write_listing('one_line.txt', latin1(`${'x'.repeat(piece * 300)}Channel: 1\r\nfound\r\n`));
    await page.set_files([listing]);
    await assert_same_as_native(page, 0, listing);
    assert.equal((await shown(page, 0)).view, 'Converted MML\n180\nA found\n');
    await page.close();
});

test('reading stops soon after all sixteen channels are found', async () => {
    const page = await open_page();
    const listing = generated_listing('front.txt', 64, 'notes', true);
    await page.set_files([listing]);
    await assert_same_as_native(page, 0, listing);
    const { read, summary } = await shown(page, 0);
    assert.ok(read <= mebibyte);
    assert.match(summary, /, read [\d.]+ KiB of 64\.0 MiB$/);
    await page.close();
});

test('after one visit the page converts offline, and asks only its own server', async () => {
    // A server and an origin of its own, so that stopping it leaves the other tests theirs.
    const own = await start_server();
    const page = await browser.new_page();
    const requested = [];
    page.playwright.context().on('request', (request) => requested.push(request.url()));
    await page.goto(`${own.origin}/`);
    await page.wait_for(() => navigator.serviceWorker.controller !== null);
    await own.stop();

    assert.ok((await page.playwright.reload()).fromServiceWorker());
    await drop_files(page, [{ name: 'song.txt', bytes: song }]);
    await assert_same_as_native(page, 0, write_listing('song.txt', song));
    const foreign = requested.filter((url) => /^(https?|wss?):/.test(url) && new URL(url).origin !== own.origin);
    assert.deepEqual(foreign, []);
    assert.ok(requested.some((url) => url.endsWith('/converter.wasm')));
    await page.close();
});
