// The page's tests in one browser engine, against the page served on
// 127.0.0.1; each engine's run from a file of its own, page.ENGINE.test.mjs
// and stalls.ENGINE.test.mjs, so that the engines run side by side.
// Every converted file is compared, byte for byte and by name, with what the
// native program writes for the same listing, and with the shared
// conversion cases.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { unzipSync } from 'fflate';

import { createRequire } from 'node:module';

import { launch } from './browsers.mjs';
import {
    assert_same_bytes, generated_listing, midi_notes, native_conversion, native_midi, native_tools, repository,
    work_directory, write_listing,
} from './native.mjs';
import { drop_files, finished, linked_file, notice, result_count, shown } from './page_actions.mjs';
import { browser_kib } from './memory.mjs';
import { new_build, page_copy, page_directory, start_server } from './page_server.mjs';

const axe_source = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const latin1 = (text) => Buffer.from(text, 'latin1');
const song = fs.readFileSync(path.join(repository, 'examples', 'song.txt'));

let stop_native;
let server;

// The server and the native program for the tests of one file.
function serve() {
    before(async () => {
        assert.ok(fs.existsSync(path.join(page_directory, 'converter.wasm')),
            `no page built in ${page_directory}: run web/build`);
        stop_native = native_tools();
        server = await start_server();
    });
    after(async () => {
        await server?.stop();
        stop_native?.();
    });
}

// CHAN2MML_ENGINES, a list apart by commas, narrows the engines.
const chosen = (engine) => process.env.CHAN2MML_ENGINES?.split(',').includes(engine) ?? true;

async function assert_same_as_native(page, index, listing) {
    const state = await finished(page, index);
    assert.equal(state, 'converted', JSON.stringify(await shown(page, index)));
    const expected = native_conversion(listing);
    const got = await linked_file(page, `#results > .result:nth-child(${index + 1}) .download`);
    assert.equal(got.name, expected.name);
    assert_same_bytes(got.bytes, expected.bytes);
    return got;
}

async function open_page(browser, url, options) {
    const page = await browser.new_page(options);
    await page.goto(url);
    return page;
}

// Whether the page is kept by its service worker, waiting until it is;
// the test is skipped where the engine keeps none.
async function cached(page, t, engine) {
    if (!await page.evaluate(() => 'serviceWorker' in navigator)) {
        t.skip(`${engine} keeps no service workers here`);
        return false;
    }
    await page.wait_for(() => navigator.serviceWorker.controller !== null, null, 15_000);
    return true;
}

// The page's time limit for its own files, shortened for the tests that
// wait for it to pass.
const short_limit_ms = 3000;

// Waits until the page has aborted every request that the link held, as a
// try that failed must: one left open would hold the next try.
async function held_given_up(link) {
    const deadline = Date.now() + short_limit_ms + 10_000;
    while (link.open_held().length > 0) {
        assert.ok(Date.now() < deadline, `still open: ${link.open_held()}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// How long a file chosen once the link is back may take: far less than a
// browser's own wait for a request held before it.
const back_ms = 15_000;

// The conversion cases that the program's own tests check too: each a
// listing NAME.txt beside the converted file it must give.
const cases_directory = path.join(repository, 'tests', 'cases');
const display = {
    example: { shows: 'A t120 o5 c2\nB o4 l8 c d e f+ g' },
    cr_in_note_kept: { shows: 'A c\u27e8CR\u27e9d' },
    nul_ends_line_text: { shows: 'A c4&8' },
    high_bytes: { shows: 'A \u27e8C0\u27e9\u27e8FF\u27e9\u27e880\u27e9z+' },
    all_sixteen: { summary: '16 channel lines' },
    empty: { summary: 'no marker lines found' },
};
const listings = [
    { name: 'song.txt', bytes: song, shows: 'A t96 o5 l4 c e g&8 f+8\nB o4' },
    ...fs.readdirSync(cases_directory).filter((file) => file.endsWith('.txt')).sort().map((name) => ({
        name,
        bytes: fs.readFileSync(path.join(cases_directory, name)),
        converted: fs.readFileSync(path.join(cases_directory, `${name}.mml`)),
        ...display[name.slice(0, -'.txt'.length)],
    })),
    { name: 'control_bytes.txt', bytes: latin1('Channel: 1\r\n\xe9t\xe9 \xff\x80\tABC\x7f\r\n'),
        shows: 'A \u27e8E9\u27e9t\u27e8E9\u27e9 \u27e8FF\u27e9\u27e880\u27e9\u2192abc\u27e87F\u27e9' },
];

// Lines of filler with the marker of channel N starting 5 bytes before
// N times `spacing`, so that each marker straddles that mark.
function listing_with_markers_across(spacing) {
    const lines = [];
    let length = 0;
    const add = (line) => {
        lines.push(line);
        length += line.length;
    };
    for (let channel = 1; channel <= 16; channel += 1) {
        let gap = channel * spacing - 5 - length;
        const short = gap % 64;
        if (short > 0) {
            add(short === 1 ? '\n' : `${'x'.repeat(short - 2)}\r\n`);
            gap -= short;
        }
        add(`${'x'.repeat(62)}\r\n`.repeat(gap / 64));
        add(`Channel: ${channel}\r\nC#${channel % 8}\r\n`);
    }
    return latin1(lines.join(''));
}

// Listings whose channels are missing, and what the page must say of them.
const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489', 'hex');
const explained = [
    { name: 'small_c.txt', bytes: latin1('title\r\nchannel: 1\r\nc d e\r\nChannel:2\r\nf g\r\n'),
        says: ['no channel found',
            'Line 2: channel 1 missing: "channel: 1" nearly is its marker line (other capitals)',
            'Line 4: channel 2 missing: "Channel:2" nearly is its marker line (not one blank after the colon)'] },
    { name: 'more.txt', bytes: latin1(' Channel: 3 \r\nChannel: 04\r\nChannel: 17\r\n\xef\xbb\xbfChannel: 5\r\n\0Channel: 6\r\n'),
        says: ['Line 1: channel 3 missing: " Channel: 3 " nearly is its marker line (blanks around it)',
            'Line 2: channel 4 missing: "Channel: 04" nearly is its marker line (a leading zero)',
            'Line 3: "Channel: 17" nearly is a marker line (no such channel: channels are 1 to 16)',
            'Line 4: channel 5 missing: "<EF><BB><BF>Channel: 5" nearly is its marker line (a byte-order mark)',
            'Line 5: channel 6 missing: "<NUL>Channel: 6" nearly is its marker line (a NUL byte)'] },
    { name: 'one_found.txt', bytes: latin1('Channel: 1\r\nc\r\nchannel: 2\r\nd\r\n'),
        says: ['Line 1: channel 1', 'Line 3: channel 2 missing: "channel: 2" nearly is its marker line (other capitals)'],
        summary: '1 channel line',
        announced: 'one_found.txt: converted; 1 channel line; '
            + 'Line 3: channel 2 missing: "channel: 2" nearly is its marker line (other capitals)' },
    { name: 'empty.txt', bytes: Buffer.alloc(0), says: ['the file is empty'],
        announced: 'empty.txt: converted; no marker lines found; no channel found; the file is empty' },
    { name: 'picture.png', bytes: png, says: ['not text, more likely a picture, an archive or a program'] },
    { name: 'notes.txt', bytes: latin1('Remember the bass line\r\n'), says: ['no channel found'],
        announced: 'notes.txt: converted; no marker lines found; no channel found' },
    { name: 'wide.txt', bytes: Buffer.from('\ufeffChannel: 1\r\nc\r\n', 'utf16le'),
        says: ['saved as UTF-16 (little-endian): save it as UTF-8 or ANSI'] },
    { name: 'old_mac.txt', bytes: latin1('Channel: 1\rc\r'),
        says: ['CR alone ends its lines, so the file is one long line: save it with LF or CR LF line ends'] },
    { name: 'cut.txt', bytes: latin1('Channel: 1\r\nc\r\n\x1aChannel: 2\r\nd\r\n'), summary: '1 channel line',
        says: ['Line 3: channel 2 missing: its marker line stands past the Ctrl-Z on line 3, which ends the data: '
            + 'remove the Ctrl-Z'] },
];

// Where each engine's screenshot of piano rolls is kept: beside the
// screenshot CHAN2MML_SCREENSHOT names.
const roll_screenshot = (engine) => path.join(path.dirname(process.env.CHAN2MML_SCREENSHOT
    ?? path.join(repository, 'build', 'web-screenshot.png')), `web-piano-roll-${engine}.png`);

// Four notes apart, each onset the first sound after a silence: c at 0 s,
// d at 0.5 s, then at half the tempo e at 1 s and f at 2 s.
const timing = { name: 'timing.txt', bytes: latin1('Channel: 1\r\nt120 o4 l8 c r d r t60 e r f\r\n'),
    onsets: [0, 0.5, 1, 2] };
const slipping = { name: 'slips.txt', bytes: latin1('Channel: 2\r\no9 c44 v20 c c0 t0\r\nChannel: 3\r\nl4 c e g\r\n'),
    says: ['Slips in the note text:', 'Channel 2, column 2: octave 9 (octaves are 0 to 8)',
        'Channel 2, column 5: a length of 44 (a whole note does not divide into it: 40 or 48 is near)',
        'Channel 2, column 9: volume 20 (volumes are 0 to 15)', 'Channel 2: 2 more slips'] };

// The sound of the page's own player for the result at `index`, rendered
// offline: when each note starts, as the first sample heard after at least
// 50 ms of silence.
function rendered_onsets(page, index) {
    return page.evaluate(async (at) => {
        const notes = document.querySelectorAll('#results > .result')[at].querySelector('.music').notes;
        const rate = 44100;
        const length = notes[notes.length - 4] + 0.5;
        const context = new OfflineAudioContext(1, Math.ceil(length * rate), rate);
        schedule_notes(context, context.destination, notes, 0, Infinity, 0);
        const samples = (await context.startRendering()).getChannelData(0);
        const onsets = [];
        let quiet = Infinity;
        for (let sample = 0; sample < samples.length; sample += 1) {
            if (Math.abs(samples[sample]) > 1e-3) {
                if (quiet >= 0.05 * rate) {
                    onsets.push(sample / rate);
                }
                quiet = 0;
            } else {
                quiet += 1;
            }
        }
        return onsets;
    }, index);
}

// Conversions, older browsers, missing files, names, memory, and every user.
export function page_tests(engine) {
    if (!chosen(engine)) {
        return;
    }
    serve();
    describe(engine, () => {
        let browser;
        before(async () => {
            browser = await launch(engine);
        });
        after(async () => {
            await browser?.close();
        });

        test('each listing dropped converts to the program\'s bytes', async () => {
            const page = await open_page(browser, `${server.origin}/`);
            for (const [index, { name, bytes, converted, shows, summary }] of listings.entries()) {
                await drop_files(page, [{ name, bytes }]);
                const got = await assert_same_as_native(page, index, write_listing(name, bytes));
                if (converted) {
                    assert_same_bytes(got.bytes, converted);
                }
                const result = await shown(page, index);
                assert.equal(result.link, `Download ${got.name}`);
                if (shows) {
                    assert.ok(result.view.includes(shows), `${name}: ${result.view}`);
                }
                if (summary) {
                    assert.ok(result.summary.startsWith(summary), `${name}: ${result.summary}`);
                }
            }
            assert.deepEqual(page.errors, []);
            await page.close();
        });

        test('files dropped together each give a download, and all of them one archive', async () => {
            const page = await open_page(browser, `${server.origin}/`);
            const files = [
                { name: 'Song.TXT', bytes: song },
                { name: 'Ärger ABC.txt', bytes: latin1('Channel: 2\r\nL4 \xe9\tC#&C#\rD\r\nChannel: 1\r\nr1\r\n') },
                { name: 'Notes.Txt', bytes: latin1('Remember to write the bass line\r\n') },
                ...['Intro.TXT', 'VERSE.txt', 'Outro.mml'].map((name, index) =>
                    ({ name, bytes: latin1(`Channel: ${index + 1}\r\nCDE#\r\n`) })),
            ];
            await drop_files(page, files);
            assert.equal(await result_count(page), files.length);
            const expected = {};
            for (const [index, { name, bytes }] of files.entries()) {
                const { name: output_name, bytes: output } = await assert_same_as_native(page, index, write_listing(name, bytes));
                expected[output_name] = output;
            }
            await page.wait_for((count) => document.getElementById('download-all').dataset.entries === count,
                String(files.length));
            const archive = await linked_file(page, '#download-all');
            assert.equal(archive.name, 'chan2mml-files.zip');
            const entries = unzipSync(new Uint8Array(archive.bytes));
            assert.deepEqual(Object.keys(entries).sort(), Object.keys(expected).sort());
            for (const [name, bytes] of Object.entries(entries)) {
                assert_same_bytes(Buffer.from(bytes), expected[name]);
            }
            assert.equal(await page.evaluate(() => document.getElementById('download-all').textContent),
                'Download all (.zip)');
            await page.close();
        });

        test('a missing channel is explained by the lines that nearly are its marker line', async () => {
            const page = await open_page(browser, `${server.origin}/`);
            for (const [index, { name, bytes, says, summary, announced }] of explained.entries()) {
                await drop_files(page, [{ name, bytes }]);
                await assert_same_as_native(page, index, write_listing(name, bytes));
                const result = await shown(page, index);
                for (const sentence of says) {
                    assert.ok(result.explanation.includes(sentence), `${name}: ${result.explanation}`);
                }
                assert.ok(result.summary.startsWith(summary ?? 'no marker lines found'), result.summary);
                if (announced) {
                    assert.equal(await page.evaluate(() => document.getElementById('announcer').lastElementChild.textContent),
                        announced);
                }
            }
            await page.close();
        });

        test('each file\'s piano roll, its MIDI file, the player\'s timing, Play and Stop by keyboard', async () => {
            const page = await open_page(browser, `${server.origin}/`);
            const files = [timing, slipping, { name: 'song.txt', bytes: song }];
            await drop_files(page, files);
            for (const [index, { name, bytes, says }] of files.entries()) {
                const listing = write_listing(name, bytes);
                await assert_same_as_native(page, index, listing);
                const expected = native_midi(listing);
                const got = await linked_file(page, `#results > .result:nth-child(${index + 1}) .download-midi`);
                assert.equal(got.name, expected.name);
                assert_same_bytes(got.bytes, expected.bytes);
                const drawn = await page.wait_for((at) =>
                    document.querySelectorAll('#results > .result')[at].querySelector('.piano-roll').dataset.notes, index);
                assert.equal(Number(drawn), midi_notes(expected.bytes), name);
                const slips = await page.evaluate((at) => {
                    const shown_slips = document.querySelectorAll('#results > .result')[at].querySelector('.slips');
                    return shown_slips.hidden ? [] : [...shown_slips.querySelectorAll('p, li')].map((line) => line.textContent);
                }, index);
                assert.deepEqual(slips, says ?? []);
            }
            await page.screenshot(roll_screenshot(engine));
            const onsets = await rendered_onsets(page, 0);
            assert.equal(onsets.length, timing.onsets.length, `onsets ${onsets}`);
            for (const [note, onset] of onsets.entries()) {
                assert.ok(Math.abs(onset - timing.onsets[note]) <= 0.005, `onsets ${onsets}`);
            }
            const log = () => page.evaluate(() =>
                [...document.getElementById('announcer').children].map((line) => line.textContent));
            assert.ok((await log()).includes('slips.txt.mml: 5 slips in the note text'), JSON.stringify(await log()));
            // Nothing sounds before Play is pressed.
            assert.equal(await page.evaluate(() => current_play), null);
            await reach_by_tab(page, '#results > .result:nth-child(1) .play');
            await page.press('Enter');
            await page.wait_for(() => document.querySelector('.result').dataset.playing === 'true');
            await page.press('Tab');
            assert.ok(await page.evaluate(() => document.activeElement === document.querySelector('.result .stop')));
            await page.evaluate(() => {
                window.stopped_context = current_play.context;
            });
            await page.press('Enter');
            await page.wait_for(() => document.querySelector('.result').dataset.playing === 'false'
                && window.stopped_context.state === 'closed' && current_play === null);
            assert.ok(await page.evaluate(() => document.activeElement === document.querySelector('.result .play')));
            const said = await log();
            assert.deepEqual(said.filter((line) => line.startsWith('timing.txt.mml: ')),
                ['timing.txt.mml: playing', 'timing.txt.mml: stopped']);
            assert.deepEqual(page.errors, []);
            await page.close();
        });

        test('five large files start at once, and one being explained holds no turn from one waiting', async () => {
            const page = await open_page(browser, `${server.origin}/`);
            // Channel 16 is missing from each, so each is read through once more.
            const listing = generated_listing('turns.txt', 64, 'notes');
            // One more than run at once.
            const count = 9;
            const listings = Array.from({ length: count }, (_, copy) => {
                const name = listing.replace(/\.txt$/, `-${copy + 1}.txt`);
                fs.linkSync(listing, name);
                return name;
            });
            // Each result's steps in the order the page took them: reading
            // (its turn taken), converted, explained.
            await page.evaluate(() => {
                window.steps = [];
                const results = document.getElementById('results');
                new MutationObserver((records) => {
                    for (const { target, attributeName } of records) {
                        const index = [...results.children].indexOf(target);
                        const step = attributeName === 'data-explained' ? 'explained' : target.dataset.state;
                        if (!window.steps.some((seen) => seen.index === index && seen.step === step)) {
                            window.steps.push({ index, step });
                        }
                    }
                }).observe(results, { subtree: true, attributeFilter: ['data-state', 'data-explained'] });
            });
            await page.set_files(listings);
            for (let index = 0; index < count; index += 1) {
                assert.equal(await finished(page, index, 120_000), 'converted');
            }
            const steps = await page.evaluate(() => window.steps);
            const first = (wanted) => steps.findIndex(({ index, step }) => wanted(index, step));
            const first_converted = first((_, step) => step === 'converted');
            const first_explained = first((_, step) => step === 'explained');
            // Every file but the last takes its turn before any is converted:
            // the first five and more at once.
            for (let index = 0; index < count - 1; index += 1) {
                const reading = first((at, step) => at === index && step === 'reading');
                assert.ok(reading >= 0 && reading < first_converted, JSON.stringify(steps));
            }
            // The last takes its turn when the first of them is converted, before any is explained.
            const last_reading = first((at, step) => at === count - 1 && step === 'reading');
            assert.ok(last_reading > first_converted && last_reading < first_explained, JSON.stringify(steps));
            for (const name of [listing, ...listings]) {
                fs.rmSync(name);
            }
            await page.close();
        });

        test('"Try the example" converts the bundled example', async () => {
            const page = await open_page(browser, `${server.origin}/`);
            await page.evaluate(() => document.getElementById('try-example').click());
            await assert_same_as_native(page, 0, write_listing('song.txt', song));
            await page.close();
        });

        // Older browsers, each feature removed before the page's scripts run.
        for (const remove of [['byob'], ['stream'], ['byob', 'stream']]) {
            test(`without ${remove.join(' and ')} every file still converts and the queue moves on`, async () => {
                const copy = await start_server(page_copy({ remove }));
                const page = await open_page(browser, `${copy.origin}/`);
                const files = Array.from({ length: 6 }, (_, index) =>
                    ({ name: `part${index + 1}.txt`, bytes: latin1(`x\r\nChannel: ${index + 1}\r\nC#${index}\r\n`) }));
                await drop_files(page, [{ name: 'song.txt', bytes: song }, ...files]);
                await assert_same_as_native(page, 0, write_listing('song.txt', song));
                for (const [index, { name, bytes }] of files.entries()) {
                    await assert_same_as_native(page, index + 1, write_listing(name, bytes));
                }
                await page.close();
                await copy.stop();
            });
        }

        // Without a reader into its own buffer the worker reads a file in
        // slices: a marker cut by every 2 MiB mark must still be found, by
        // the conversion and by the explanation's second reading.
        test('without byob a listing read in many slices converts the same across their joins', async () => {
            const copy = await start_server(page_copy({ remove: ['byob'] }));
            const page = await open_page(browser, `${copy.origin}/`);
            const listing = write_listing('joins.txt', listing_with_markers_across(2 * 1024 * 1024));
            await page.set_files([listing]);
            await assert_same_as_native(page, 0, listing);
            // Every channel found on its line, as --check tells, and nothing amiss.
            const { explanation } = await shown(page, 0);
            assert.match(explanation, /^Line \d+: channel 1Line/);
            assert.doesNotMatch(explanation, /channel \d+ missing|nearly/);
            fs.rmSync(listing);
            await page.close();
            await copy.stop();
        });

        test('a file whose stream never tells its end is converted and explained', async () => {
            const copy = await start_server(page_copy({ remove: ['stream_end'] }));
            const page = await open_page(browser, `${copy.origin}/`);
            const bytes = latin1('x\r\nChannel: 1\r\nC#4\r\nChannel:2\r\n');
            await drop_files(page, [{ name: 'ends.txt', bytes }]);
            await assert_same_as_native(page, 0, write_listing('ends.txt', bytes));
            assert.match((await shown(page, 0)).explanation, /Line 4: channel 2 missing: "Channel:2"/);
            await page.close();
            await copy.stop();
        });

        for (const [missing, feature] of [['worker', 'Web Workers'], ['webassembly', 'WebAssembly']]) {
            test(`without ${feature} the page says so at the top and each file fails plainly`, async () => {
                const copy = await start_server(page_copy({ remove: [missing] }));
                const page = await open_page(browser, `${copy.origin}/`);
                assert.match(await notice(page), new RegExp(`^This browser cannot convert listings here: it has no ${feature}\\.`));
                await drop_files(page, [{ name: 'song.txt', bytes: song }]);
                assert.equal(await finished(page, 0), 'failed');
                assert.match((await shown(page, 0)).failure, /Open the page in a current browser/);
                await page.close();
                await copy.stop();
            });
        }

        // A file of the converter missing: fetched by the page, imported by
        // the worker, or the worker's own script.
        for (const [missing, says] of [
            ['converter.wasm', /^The converter could not be loaded \(converter\.wasm: 404/],
            ['converter.js', /^The converter could not be loaded \(converter\.js: /],
            ['worker.js', /^The converter could not be loaded \(worker\.js: /],
        ]) {
            test(`without ${missing} every file fails with a message and none waits`, async () => {
                const copy = await start_server(page_copy({ without: [missing] }));
                const page = await open_page(browser, `${copy.origin}/`);
                await drop_files(page, Array.from({ length: 6 }, (_, index) => ({ name: `s${index}.txt`, bytes: song })));
                for (let index = 0; index < 6; index += 1) {
                    assert.equal(await finished(page, index), 'failed');
                    assert.match((await shown(page, index)).failure, says);
                }
                assert.match(await notice(page), says);
                await page.close();
                await copy.stop();
            });
        }

        test('names are shown isolated with their controls visible; downloads keep them, archive entries stay in their folder', async () => {
            const page = await open_page(browser, `${server.origin}/`);
            const files = [
                { name: 'song\u202etxt.exe', shows: 'song\u27e8202E\u27e9txt.exe', entry: 'song\u202etxt.exe.mml' },
                { name: '..\\..\\evil.txt', shows: '..\\..\\evil.txt', entry: '______evil.txt.mml' },
                { name: 'Bell\u0007\u2066.txt', shows: 'Bell\u27e807\u27e9\u27e82066\u27e9.txt', entry: 'bell\u0007\u2066.txt.mml',
                    output: 'bell\u27e807\u27e9\u27e82066\u27e9.txt.mml' },
                { name: 'a..b/c.txt', shows: 'a..b/c.txt', entry: 'a__b_c.txt.mml' },
            ];
            await drop_files(page, files.map(({ name }) => ({ name, bytes: song })));
            for (const [index, { name, shows, output = `${shows}.mml` }] of files.entries()) {
                if (name.includes('/')) {
                    // No file on Linux has this name: only the page converts it.
                    assert.equal(await finished(page, index), 'converted');
                } else {
                    await assert_same_as_native(page, index, write_listing(name, song));
                }
                const seen = await page.evaluate((at) => {
                    const item = document.querySelectorAll('#results > .result')[at];
                    return ['.listing-name', '.download', '.toggle-view'].map((selector) => {
                        const isolated = item.querySelectorAll(`${selector} bdi`);
                        return isolated.length === 1 ? isolated[0].textContent : `${isolated.length} bdi elements`;
                    });
                }, index);
                assert.deepEqual(seen, [shows, output, output]);
            }
            await page.wait_for((count) => document.getElementById('download-all').dataset.entries === count,
                String(files.length));
            const archive = path.join(work_directory(), 'all.zip');
            fs.writeFileSync(archive, (await linked_file(page, '#download-all')).bytes);
            const test_run = spawnSync('unzip', ['-t', archive]);
            assert.equal(test_run.status, 0, test_run.stdout.toString());
            assert.deepEqual(Object.keys(unzipSync(new Uint8Array(fs.readFileSync(archive)))).sort(),
                files.map(({ entry }) => entry).sort());
            await page.close();
        });

        test('names with controls: no text or attribute of the page holds one raw, in results, log, labels or failures', async () => {
            const page = await open_page(browser, `${server.origin}/`);
            const channel = latin1('Channel: 1\r\nc\r\n');
            const names = [
                ['c0\u0001\u001f.txt', channel], ['del\u007f c1\u0080\u0085\u009f.txt', channel],
                ['song\u202etxt.exe', channel], ['marks\u061c\u200e\u200f.txt', channel],
                ['lines\u2028\u2029.txt', channel], ['isolates\u2066\u2067\u2068\u2069.txt', channel],
                // Explained, so the log tells of a missing channel by its name.
                ['embed\u202a\u202b\u202c\u202d.txt', latin1('channel: 1\r\nc\r\n')],
            ];
            await drop_files(page, names.map(([name, bytes]) => ({ name, bytes })));
            for (const index of names.keys()) {
                assert.equal(await finished(page, index), 'converted');
            }
            const raw = await page.evaluate(() => {
                const control = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028\u2029\u202a-\u202e\u2066-\u2069\ud800-\udfff]/u;
                const found = [];
                const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
                while (walker.nextNode()) {
                    // Line ends and the view's layout are no part of a name.
                    if (control.test(walker.currentNode.data.replace(/[\n\t]/g, ''))) {
                        found.push(`text ${JSON.stringify(walker.currentNode.data)}`);
                    }
                }
                for (const element of document.body.querySelectorAll('*')) {
                    for (const { name, value } of element.attributes) {
                        // A download keeps its file's own name.
                        if (name !== 'download' && control.test(value)) {
                            found.push(`${element.tagName} ${name} ${JSON.stringify(value)}`);
                        }
                    }
                }
                return found;
            });
            assert.deepEqual(raw, []);
            const seen = await page.evaluate(() => ({
                log: [...document.getElementById('announcer').children].map((line) => line.textContent),
                labels: [...document.querySelectorAll('#results progress')].map((bar) => bar.getAttribute('aria-label')),
            }));
            assert.ok(seen.log.includes('song\u27e8202E\u27e9txt.exe: converted; 1 channel line'), JSON.stringify(seen.log));
            assert.ok(seen.log.includes('embed\u27e8202A\u27e9\u27e8202B\u27e9\u27e8202C\u27e9\u27e8202D\u27e9.txt: converted; '
                + 'no marker lines found; no channel found; Line 1: channel 1 missing: "channel: 1" nearly is its marker line (other capitals)'),
            JSON.stringify(seen.log));
            assert.ok(seen.labels.includes('Reading lines\u27e82028\u27e9\u27e82029\u27e9.txt'), JSON.stringify(seen.labels));
            assert.ok(seen.labels.includes('Telling which channels marks\u27e8061C\u27e9\u27e8200E\u27e9\u27e8200F\u27e9.txt has'),
                JSON.stringify(seen.labels));
            await page.close();
        });

        test('a listing removed once chosen fails with the program\'s message and a reason line, and the next converts', async () => {
            const page = await open_page(browser, `${server.origin}/`);
            // Converted first, so that the removed listing takes the worker
            // given back: its failure must end that worker and no other file.
            await drop_files(page, [{ name: 'first.txt', bytes: song }]);
            await assert_same_as_native(page, 0, write_listing('first.txt', song));
            const listing = generated_listing('Vani\u202eshing.TXT', 16);
            // Chosen in an input of its own, its size known, the file is gone
            // before the page reads it.
            await page.evaluate(() => {
                const input = document.createElement('input');
                input.type = 'file';
                input.id = 'held';
                document.body.append(input);
            });
            await page.set_files([listing], 'held');
            assert.equal(await page.evaluate(() => document.getElementById('held').files[0].size), fs.statSync(listing).size);
            fs.unlinkSync(listing);
            await page.evaluate(() => {
                const transfer = new DataTransfer();
                transfer.items.add(document.getElementById('held').files[0]);
                document.getElementById('choose').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
            });
            assert.equal(await finished(page, 1), 'failed');
            const failure = await page.evaluate(() => {
                const shown_failure = document.querySelector('#results > .result:nth-child(2) .failure');
                return { line: shown_failure.firstChild.textContent, reason: shown_failure.querySelector('.reason')?.textContent };
            });
            assert.deepEqual(failure, { line: "Can't read file vani\u27e8202E\u27e9shing.txt",
                reason: 'changed, moved or removed since it was chosen' });
            await drop_files(page, [{ name: 'next.txt', bytes: song }]);
            await assert_same_as_native(page, 2, write_listing('next.txt', song));
            await page.close();
        });

        test('the summary tells how much was read, and of the file downloaded though the listing changed since', async () => {
            const page = await open_page(browser, `${server.origin}/`);
            // All sixteen channels 1 MiB before the end of 1026 MiB, the rest
            // NUL bytes (a file with holes, quick to make): read up to them,
            // more than a piece short of the end, sizes that round alike
            // are told in bytes.
            const size = (1024 + 2) * 1024 * 1024;
            const late = write_listing('late.txt', Buffer.alloc(0));
            fs.truncateSync(late, size);
            const markers = latin1(`\r\n${Array.from({ length: 16 }, (_, index) => `Channel: ${index + 1}\r\nc\r\n`).join('')}`);
            const descriptor = fs.openSync(late, 'r+');
            fs.writeSync(descriptor, markers, 0, markers.length, size - 1024 * 1024);
            fs.closeSync(descriptor);
            await page.set_files([late]);
            assert.equal(await finished(page, 0, 120_000), 'converted');
            await assert_same_as_native(page, 0, late);
            const { summary, read } = await shown(page, 0);
            assert.ok(read < size, `read ${read} of ${size}`);
            assert.match(summary, new RegExp(`^16 channel lines, .*, read ${read.toLocaleString('en-US')} `
                + `of ${size.toLocaleString('en-US')} bytes$`));
            fs.rmSync(late);
            // Converted from its first bytes, then cut to one channel before
            // or while it is read again for the explanation.
            const shrinking = generated_listing('shrinking.txt', 64, 'notes', true);
            const expected = native_conversion(shrinking);
            await page.set_files([shrinking]);
            await page.wait_for(() => ['converted', 'failed'].includes(document.querySelectorAll('#results > .result')[1]?.dataset.state),
                null, 60_000);
            fs.truncateSync(shrinking, 'Channel: 1\r\nc\r\n'.length);
            assert.equal(await finished(page, 1, 60_000), 'converted');
            const got = await linked_file(page, '#results > .result:nth-child(2) .download');
            assert_same_bytes(got.bytes, expected.bytes);
            assert.match((await shown(page, 1)).summary, /^16 channel lines, /);
            await page.close();
        });

        // The sum over every process of the browser, sampled as it converts:
        // a copy of the file's bytes kept anywhere would show as hundreds of MiB.
        test('a 1 GiB listing converts with the browser\'s memory flat', async (t) => {
            const page = await open_page(browser, `${server.origin}/`);
            await page.wait_for(() => document.readyState === 'complete');
            const listing = generated_listing('huge.txt', 1024);
            const before_kib = browser_kib();
            let peak_kib = before_kib;
            const sampler = setInterval(() => {
                peak_kib = Math.max(peak_kib, browser_kib());
            }, 50);
            await page.set_files([listing]);
            try {
                // Done only once the file was read a second time for the
                // missing channel; bounded well inside the test's own time, so
                // that a page that never finishes fails here and says so.
                assert.equal(await finished(page, 0, 120_000), 'converted');
            } finally {
                clearInterval(sampler);
            }
            t.diagnostic(`the browser's memory rose by ${((peak_kib - before_kib) / 1024).toFixed(0)} MiB`);
            assert.ok(peak_kib - before_kib <= 128 * 1024, `the browser's memory rose from ${before_kib} KiB to ${peak_kib} KiB`);
            await assert_same_as_native(page, 0, listing);
            fs.rmSync(listing);
            await page.close();
        });

        test('opened from a file, the page converts or says in one sentence what works instead', async () => {
            const page = await open_page(browser, pathToFileURL(path.join(page_directory, 'index.html')).href);
            await drop_files(page, [{ name: 'song.txt', bytes: song }]);
            if (await finished(page, 0) === 'failed') {
                assert.match(await notice(page), /^Opened from a file, this browser does not let the page start its converter\. Serve it with “node web\/serve\.mjs”/);
            } else {
                await assert_same_as_native(page, 0, write_listing('song.txt', song));
            }
            await page.close();
        });

        test('once the page is cached, a slow or stalled link costs a file nothing', async (t) => {
            const own = await start_server();
            const page = await open_page(browser, `${own.origin}/`);
            if (!await page.evaluate(() => 'serviceWorker' in navigator)) {
                t.skip(`${engine} keeps no service workers here`);
                await page.close();
                await own.stop();
                return;
            }
            await page.wait_for(() => navigator.serviceWorker.controller !== null, null, 15_000);
            own.link.delay_ms = 300;
            own.link.requested.length = 0;
            const files = Array.from({ length: 5 }, (_, index) => ({ name: `slow${index}.txt`, bytes: song }));
            await drop_files(page, files);
            for (const [index, { name, bytes }] of files.entries()) {
                await assert_same_as_native(page, index, write_listing(name, bytes));
            }
            own.link.stalled = true;
            await drop_files(page, [{ name: 'stalled.txt', bytes: song }]);
            await assert_same_as_native(page, files.length, write_listing('stalled.txt', song));
            assert.deepEqual(own.link.requested, []);
            await page.close();
            await own.stop();
        });
    });
    describe(`${engine}: every user`, () => {
        let browser;
        let copy;
        before(async () => {
            browser = await launch(engine);
            copy = await start_server(page_copy({ scripts: [['axe.min.js', axe_source]] }));
        });
        after(async () => {
            await copy?.stop();
            await browser?.close();
        });

        for (const look of engine === 'webkit' ? looks.filter(({ dark }) => !dark) : looks) {
            const name = `${look.dark ? 'dark' : 'light'}, ${look.on_phone ? 'phone' : 'desktop'}`;
            test(`${name}: no serious violation before or after converting, every result announced, the text reached by keyboard`, async () => {
                const page = await open_page(browser, `${copy.origin}/`, look);
                assert.equal(await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches), look.dark);
                assert.deepEqual(await serious_violations(page), []);
                // Converted at once, their results come within milliseconds of each other.
                const files = [
                    { name: 'song.txt', bytes: song,
                        says: 'song.txt: converted; 3 channel lines; Line 9: a second marker line of channel 1, ignored' },
                    { name: 'wide.txt', bytes: latin1(`Channel: 1\r\n${'c d e f g '.repeat(60)}\r\n`),
                        says: 'wide.txt: converted; 1 channel line' },
                    { name: 'wrong.txt', bytes: latin1('channel: 1\r\nx\r\n'),
                        says: 'wrong.txt: converted; no marker lines found; no channel found; '
                            + 'Line 1: channel 1 missing: "channel: 1" nearly is its marker line (other capitals)' },
                    { name: 'notes.txt', bytes: latin1('Channel: 2\r\nr\r\n'), says: 'notes.txt: converted; 1 channel line' },
                ];
                await drop_files(page, files);
                for (const index of files.keys()) {
                    assert.equal(await finished(page, index), 'converted');
                }
                assert.deepEqual(await serious_violations(page), []);
                const announced = await page.evaluate(() =>
                    [...document.getElementById('announcer').children].map((line) => line.textContent));
                assert.deepEqual(announced.map((line) => files.find(({ says }) => line === says)?.name).sort(),
                    files.map(({ name }) => name).sort(), JSON.stringify(announced));
                await reach_by_tab(page, '#results > .result:nth-child(2) .view');
                // A press scrolls in an engine's own time (WebKit's scrolls
                // smoothly, slower on a busy machine): each is given that time.
                let scrolled = false;
                for (let presses = 0; presses < 10 && !scrolled; presses += 1) {
                    await page.press('ArrowRight');
                    scrolled = await page.wait_for(() => document.activeElement.scrollLeft > 0, null, 3000)
                        .then(() => true, () => false);
                }
                assert.ok(scrolled, 'the wide text did not scroll');
                const seen = await page.evaluate(() => {
                    const item = document.querySelector('#results > .result');
                    const toggle = item.querySelector('.toggle-view');
                    const before_click = [toggle.textContent, toggle.getAttribute('aria-expanded')];
                    toggle.click();
                    const height = (element) => element.getBoundingClientRect().height;
                    return {
                        role: document.getElementById('announcer').getAttribute('role'),
                        progress: item.querySelector('.reading progress').getAttribute('aria-label'),
                        link: item.querySelector('.download').textContent,
                        toggles: [...before_click, toggle.textContent, toggle.getAttribute('aria-expanded')],
                        heights: ['#choose', '.download', '.toggle-view', '#download-all', '#try-example']
                            .map((selector) => height(document.querySelector(selector))),
                        box: document.getElementById('choose').innerText.replace(/\s+/g, ' ').trim(),
                    };
                });
                assert.equal(seen.role, 'log');
                assert.equal(seen.progress, 'Reading song.txt');
                assert.equal(seen.link, 'Download song.txt.mml');
                assert.deepEqual(seen.toggles,
                    ['Hide text of song.txt.mml', 'true', 'Show text of song.txt.mml', 'false']);
                for (const height of seen.heights) {
                    assert.ok(height >= 44, `heights ${seen.heights}`);
                }
                if (engine === 'chromium') {
                    assert.equal(seen.box, look.on_phone ? 'Choose listing files' : 'Choose listing files or drop them here');
                }
                await page.close();
            });
        }
    });
    if (engine === 'chromium') {
        test('with JavaScript off the page says it needs it', async () => {
            const browser = await launch('chromium');
            const page = await browser.new_page({ javascript: false });
            await page.goto(`${server.origin}/`);
            assert.match(await page.playwright.locator('noscript').textContent(), /This page needs JavaScript to convert listings/);
            assert.ok(await page.playwright.locator('noscript .notice').isVisible());
            await page.close();
            await browser.close();
        });
    }
}

// Each of the page's own files on a link that never answers.
export function stall_tests(engine) {
    if (!chosen(engine)) {
        return;
    }
    serve();
    describe(`${engine}: a link that never answers`, () => {
        let browser;
        before(async () => {
            browser = await launch(engine);
        });
        after(async () => {
            await browser?.close();
        });

        // Each of the page's own files on a link that holds its request open
        // and answers new ones once it is back: on a first visit, and with
        // the page cached when a new build of it is out. Each file chosen
        // meanwhile is said to fail within the time limit, or converts from
        // the cache; every held request is given up, and the next file
        // chosen converts.
        for (const stalled of ['converter.wasm', 'worker.js', 'converter.js']) {
            const sentence = new RegExp(`^The converter could not be loaded \\(${stalled.replace('.', '\\.')}: `
                + `no answer within ${short_limit_ms / 1000} s\\)\\. Choose the files again to try again\\.$`);
            test(`${stalled} never answering on a first visit: every file fails in time, the next converts`, async () => {
                const copy = await start_server(page_copy({ fetch_limit_ms: short_limit_ms }));
                copy.link.stalled_paths.add(`/${stalled}`);
                const page = await open_page(browser, `${copy.origin}/`);
                const files = Array.from({ length: 6 }, (_, index) => ({ name: `s${index}.txt`, bytes: song }));
                await drop_files(page, files);
                for (const index of files.keys()) {
                    assert.equal(await finished(page, index, short_limit_ms + 10_000), 'failed');
                    assert.match((await shown(page, index)).failure, sentence);
                }
                assert.match(await notice(page), sentence);
                await held_given_up(copy.link);
                copy.link.restore();
                await drop_files(page, [{ name: 'song.txt', bytes: song }]);
                assert.equal(await finished(page, files.length, back_ms), 'converted');
                await assert_same_as_native(page, files.length, write_listing('song.txt', song));
                assert.equal(await notice(page), '');
                await page.close();
                await copy.stop();
            });

            test(`${stalled} never answering after an update: a file converts or fails in time, the update comes once the link is back`, async (t) => {
                const root = page_copy({ fetch_limit_ms: short_limit_ms });
                const copy = await start_server(root);
                const page = await open_page(browser, `${copy.origin}/`);
                if (!await cached(page, t, engine)) {
                    await page.close();
                    await copy.stop();
                    return;
                }
                new_build(root);
                copy.link.stalled_paths.add(`/${stalled}`);
                await page.goto(`${copy.origin}/`);
                await drop_files(page, [{ name: 'song.txt', bytes: song }]);
                if (await finished(page, 0, short_limit_ms + 10_000) === 'failed') {
                    assert.match((await shown(page, 0)).failure, sentence);
                } else {
                    await assert_same_as_native(page, 0, write_listing('song.txt', song));
                }
                await held_given_up(copy.link);
                copy.link.restore();
                await drop_files(page, [{ name: 'song.txt', bytes: song }]);
                assert.equal(await finished(page, 1, back_ms), 'converted');
                await assert_same_as_native(page, 1, write_listing('song.txt', song));
                // The new build's cache was given up on in time, or it could
                // not be filled now. WebKit's registration often shows no
                // waiting worker for it: noted there rather than asserted.
                await page.evaluate(() => {
                    navigator.serviceWorker.getRegistration().then((registration) => registration.update()).catch(() => {});
                });
                const updated = () => page.wait_for(async () => Boolean((await navigator.serviceWorker.getRegistration())?.waiting),
                    null, short_limit_ms + 15_000);
                if (engine === 'webkit') {
                    t.diagnostic(`a new build waiting: ${await page.evaluate(async () =>
                        Boolean((await navigator.serviceWorker.getRegistration())?.waiting))}`);
                } else {
                    await updated();
                }
                await page.close();
                await copy.stop();
            });
        }

        for (const visit of ['on a first visit', 'after an update']) {
            test(`fflate.js never answering ${visit}: the example converts, and "Download all" comes once the link is back`, async (t) => {
                const root = page_copy({ fetch_limit_ms: short_limit_ms });
                const copy = await start_server(root);
                if (visit === 'on a first visit') {
                    copy.link.stalled_paths.add('/fflate.js');
                }
                const page = await open_page(browser, `${copy.origin}/`);
                if (visit === 'after an update') {
                    if (!await cached(page, t, engine)) {
                        await page.close();
                        await copy.stop();
                        return;
                    }
                    new_build(root);
                    copy.link.stalled_paths.add('/fflate.js');
                    await page.goto(`${copy.origin}/`);
                }
                await page.evaluate(() => document.getElementById('try-example').click());
                await assert_same_as_native(page, 0, write_listing('song.txt', song));
                await drop_files(page, [{ name: 'wrong.txt', bytes: latin1('channel: 1\r\nx\r\n') }]);
                await assert_same_as_native(page, 1, write_listing('wrong.txt', latin1('channel: 1\r\nx\r\n')));
                const row = await page.wait_for(() => {
                    const unavailable = document.getElementById('download-all-unavailable');
                    return document.getElementById('download-all').dataset.entries === '2' ? 'archive'
                        : !unavailable.hidden && unavailable.textContent;
                }, null, short_limit_ms + 10_000);
                if (visit === 'on a first visit') {
                    assert.equal(row, '“Download all” is unavailable: the zip library could not be loaded (fflate.js: '
                        + `no answer within ${short_limit_ms / 1000} s). Each file's own download works, `
                        + 'and the next file converted tries again.');
                }
                await held_given_up(copy.link);
                copy.link.restore();
                await drop_files(page, [{ name: 'notes.txt', bytes: song }]);
                await assert_same_as_native(page, 2, write_listing('notes.txt', song));
                await page.wait_for(() => document.getElementById('download-all').dataset.entries === '3'
                    && document.getElementById('download-all-unavailable').hidden, null, back_ms);
                await page.close();
                await copy.stop();
            });
        }

        test('converter.wasm never answering the page as built: the sentence comes within its 10 s', async () => {
            const own = await start_server();
            own.link.stalled_paths.add('/converter.wasm');
            const page = await open_page(browser, `${own.origin}/`);
            await drop_files(page, [{ name: 'song.txt', bytes: song }]);
            assert.equal(await finished(page, 0, 15_000), 'failed');
            assert.match((await shown(page, 0)).failure, /^The converter could not be loaded \(converter\.wasm: no answer within 10 s\)/);
            await page.close();
            await own.stop();
        });
    });
}

// WebKit's driver sets no colour scheme; a touch screen is emulated in
// Chromium only.
const looks = [
    { dark: false, on_phone: false }, { dark: true, on_phone: false },
    { dark: false, on_phone: true }, { dark: true, on_phone: true },
];

// Presses Tab until `selector` has the focus, from the top of the page.
async function reach_by_tab(page, selector) {
    await page.evaluate(() => document.activeElement?.blur());
    for (let presses = 0; presses < 40; presses += 1) {
        await page.press('Tab');
        if (await page.evaluate((chosen) => document.activeElement === document.querySelector(chosen), selector)) {
            return;
        }
    }
    assert.fail(`Tab never reached ${selector}`);
}

async function serious_violations(page) {
    const { violations } = await page.evaluate(() => axe.run());
    return violations.filter(({ impact }) => impact === 'serious' || impact === 'critical')
        .map(({ id, nodes }) => `${id}: ${nodes.map(({ target }) => target).join(' ')}`);
}

