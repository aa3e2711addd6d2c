// The native program and the benchmark's listing generator, which the page's
// results are compared with. CHAN2MML_PROGRAM and CHAN2MML_GENERATE_LISTING
// name them; built into build/ when not given.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repository = fileURLToPath(new URL('../../../', import.meta.url));

let program;
let generator;
let work;

export function native_tools() {
    const build = path.join(repository, 'build');
    program = process.env.CHAN2MML_PROGRAM ?? path.join(build, 'chan2mml');
    generator = process.env.CHAN2MML_GENERATE_LISTING ?? path.join(build, 'generate_listing');
    if (!fs.existsSync(program) || !fs.existsSync(generator)) {
        execFileSync('cmake', ['-S', repository, '-B', build], { stdio: 'inherit' });
        execFileSync('cmake', ['--build', build, '-j2', '--target', 'chan2mml', 'generate_listing'],
            { stdio: 'inherit' });
    }
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'chan2mml-web-'));
    return () => fs.rmSync(work, { recursive: true, force: true });
}

export function work_directory() {
    return fs.mkdtempSync(path.join(work, 'work-'));
}

// A directory of its own for each listing, so that the program's output is
// the one new file in it.
export function write_listing(name, bytes) {
    const file = path.join(work_directory(), name);
    fs.writeFileSync(file, bytes);
    return file;
}

// What the native program writes for the listing: the name and bytes of the
// converted file it creates beside it.
export function native_conversion(listing) {
    const directory = path.dirname(listing);
    const name = path.basename(listing);
    const run = spawnSync(program, [name], { cwd: directory });
    assert.equal(run.status, 0, `${program} ${name}: ${run.stderr}`);
    const created = fs.readdirSync(directory).filter((entry) => entry !== name);
    assert.equal(created.length, 1, `files the program created: ${created}`);
    const bytes = fs.readFileSync(path.join(directory, created[0]));
    fs.rmSync(path.join(directory, created[0]));
    return { name: created[0], bytes };
}

// A listing of the benchmark's: `shape` as bench/run names them, with
// `markers_first` all sixteen channels at its start.
export function generated_listing(name, mebibytes, shape = 'notes', markers_first = false) {
    const file = path.join(work_directory(), name);
    execFileSync(generator, [file, String(mebibytes), shape, ...(markers_first ? ['front'] : [])]);
    return file;
}

// The MIDI file the native program writes for the listing with --midi.
export function native_midi(listing) {
    const directory = path.dirname(listing);
    const name = path.basename(listing);
    const run = spawnSync(program, ['--midi', name], { cwd: directory });
    assert.equal(run.status, 0, `${program} --midi ${name}: ${run.stderr}`);
    const created = fs.readdirSync(directory).filter((entry) => entry.endsWith('.mid'));
    assert.equal(created.length, 1, `MIDI files the program created: ${created}`);
    const bytes = fs.readFileSync(path.join(directory, created[0]));
    for (const entry of fs.readdirSync(directory).filter((entry) => entry !== name)) {
        fs.rmSync(path.join(directory, entry));
    }
    return { name: created[0], bytes };
}

// How many notes a MIDI file sounds: its note-ons of a velocity above 0,
// read event by event, running status and all.
export function midi_notes(bytes) {
    let notes = 0;
    let at = 14;
    while (at < bytes.length) {
        assert.equal(bytes.toString('latin1', at, at + 4), 'MTrk');
        const end = at + 8 + bytes.readUInt32BE(at + 4);
        at += 8;
        // Only a channel event's status runs on.
        let running = 0;
        const number = () => {
            let value = 0;
            let byte;
            do {
                byte = bytes[at++];
                value = value * 128 + (byte & 0x7f);
            } while (byte & 0x80);
            return value;
        };
        while (at < end) {
            number();
            let status = running;
            if (bytes[at] & 0x80) {
                status = bytes[at++];
                running = status < 0xf0 ? status : running;
            }
            if (status === 0xff || status === 0xf0 || status === 0xf7) {
                // A meta event's type comes before its length.
                at += status === 0xff ? 1 : 0;
                const size = number();
                at += size;
            } else {
                const kind = status & 0xf0;
                const data = kind === 0xc0 || kind === 0xd0 ? 1 : 2;
                if (kind === 0x90 && bytes[at + 1] > 0) {
                    notes += 1;
                }
                at += data;
            }
        }
    }
    return notes;
}

export function median_native_ms(listing, runs) {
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
    fs.rmSync(`${listing}.mml`);
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
}

export function assert_same_bytes(got, expected) {
    assert.ok(got.equals(expected),
        `got ${JSON.stringify(got.toString('latin1').slice(0, 200))}, `
        + `expected ${JSON.stringify(expected.toString('latin1').slice(0, 200))}`);
}
