'use strict';
// Converts one listing, then explains it, with a converter instantiated
// before the file is chosen and used for it alone.
// The file is read piece by piece as the converter asks for bytes, so memory
// stays small whatever its size, and reading stops once all sixteen channels
// are found. Right after the conversion the file is read once more, by the same
// converter, for which channels it has and why any is missing. Every
// failure, thrown or rejected, reaches the page as a message, so that no
// file waits for ever.

// How often, at most, the page hears how far reading has come.
const progress_interval_ms = 50;

function reason_of(error) {
    return error instanceof Error ? error.message : String(error);
}

function fail(message) {
    self.postMessage({ type: 'failed', message });
}

// The reason line under a file that could not be read. The engines' own
// words for it differ and tell nothing a user can act on ("network error"),
// and WebKit's none: a file chosen can only fail to be read once it is
// changed, moved or removed, which the browser does not tell apart.
const read_reason = 'changed, moved or removed since it was chosen';

// Each read hands the buffer over and gives it back filled, so no copy of
// the file's bytes is left to the garbage collector.
function byob_source(reader) {
    let buffer = new ArrayBuffer(0);
    return {
        async read(size) {
            if (buffer.byteLength < size) {
                buffer = new ArrayBuffer(size);
            }
            const piece = await reader.read(new Uint8Array(buffer, 0, size));
            if (piece.done) {
                return new Uint8Array(0);
            }
            buffer = piece.value.buffer;
            return piece.value;
        },
        cancel: () => reader.cancel(),
    };
}

// Where reading into a buffer of the page's own is missing (WebKit): the
// streams of the file's slices one after another, their pieces handed out no
// larger than asked for. WebKit reads a stream ahead of its reader as far as
// it goes, holding what it read in its network process, so a slice bounds
// how far that runs. Each piece's buffer is given up once the converter has
// copied all of it: left to the garbage collector, spent pieces pile up to
// about a hundred MiB (docs/benchmark.md).
const stream_slice_size = 16 * 1024 * 1024;

function slice_stream_source(file, size) {
    let offset = 0;
    let reader = null;
    // What the slice being read has still to give: the next slice starts
    // once it is all in, without waiting for its stream to say it ended.
    let slice_left = 0;
    let piece = null;
    let held = new Uint8Array(0);
    return {
        async read(wanted) {
            while (held.length === 0) {
                if (slice_left === 0) {
                    if (offset >= size) {
                        return new Uint8Array(0);
                    }
                    const end = Math.min(offset + stream_slice_size, size);
                    reader = file.slice(offset, end).stream().getReader();
                    slice_left = end - offset;
                    offset = end;
                }
                const next = await reader.read();
                if (next.done) {
                    // The file is shorter than when it was chosen.
                    offset = size;
                    slice_left = 0;
                    return new Uint8Array(0);
                }
                piece?.buffer.transfer?.(0);
                piece = next.value;
                held = piece;
                slice_left -= Math.min(slice_left, piece.length);
            }
            const given = held.subarray(0, wanted);
            held = held.subarray(given.length);
            return given;
        },
        cancel: async () => reader?.cancel(),
    };
}

// Where files have no streams at all: slices read one after another.
function slice_source(file) {
    let offset = 0;
    return {
        async read(size) {
            const piece = new Uint8Array(await file.slice(offset, offset + size).arrayBuffer());
            offset += piece.length;
            return piece;
        },
        cancel: async () => {},
    };
}

// Whether files' streams are byte streams, which give a reader into the
// page's own buffer, asked of an empty blob's: a file's stream starts
// reading once it is made, and WebKit's reads on to the file's end even
// after it is cancelled, so none is made only to ask.
function byob_readers() {
    try {
        new Blob().stream().getReader({ mode: 'byob' }).releaseLock();
        return true;
    } catch {
        return false;
    }
}

function source_for(file, size) {
    if (typeof file.stream !== 'function') {
        return slice_source(file);
    }
    return byob_readers() ? byob_source(file.stream().getReader({ mode: 'byob' })) : slice_stream_source(file, size);
}

// The converter's reads of the file, each copied into its memory at the
// address it gives and counted for the page; -1 for a read that failed. The
// first piece is asked for at once, and each next one as soon as the last is
// copied, so that the browser reads while the converter starts and while it
// works through the last piece. The page gives the File's size, fixed when
// it was chosen, so its end is known without asking the stream once more
// (Chromium's stream of a large file now and then never answers the read
// after its last bytes), and without asking the File here (WebKit's worker
// waits on the page's thread for it).
function feed(converter, file, size, on_read) {
    const source = source_for(file, size);
    let read = 0;
    let received = 0;
    // As much as the converter asked for last; its buffer's size at first.
    let piece_size = 256 * 1024;
    // The next piece: its bytes, none at the end, or null for a failure,
    // which each later call gives again.
    const read_piece = () => (received >= size ? Promise.resolve(new Uint8Array(0))
        : source.read(piece_size).then((bytes) => {
            received += bytes.length;
            return bytes;
        }, () => null));
    let next = read_piece();
    // Bytes read and not yet copied.
    let held = new Uint8Array(0);
    converter.readListingBytes = async (address, wanted) => {
        piece_size = wanted;
        if (held.length === 0) {
            const piece = await next;
            if (piece === null) {
                return -1;
            }
            if (piece.length === 0) {
                return 0;
            }
            held = piece;
        }
        const count = Math.min(held.length, wanted);
        converter.HEAPU8.set(held.subarray(0, count), address);
        held = held.subarray(count);
        read += count;
        // A piece stays the source's until it is all copied: only then may
        // the source fill its buffer again.
        if (held.length === 0) {
            next = read_piece();
        }
        on_read(read);
        return count;
    };
    return {
        read: () => read,
        stop: () => source.cancel().catch(() => {}),
    };
}

function start_converter(module) {
    return new Promise((resolve, reject) => {
        create_converter({
            instantiateWasm(imports, success) {
                WebAssembly.instantiate(module, imports).then((instance) => success(instance, module), reject);
                return {};
            },
            onAbort: (what) => reject(new Error(`aborted: ${what}`)),
        }).then(resolve, reject);
    });
}

function take_result(converter) {
    const start = converter._result_bytes();
    return converter.HEAPU8.slice(start, start + converter._result_size());
}

// The converted file read as music, once the page has its download: its
// sounding notes, five numbers each (start and end in seconds, pitch,
// volume, channel), its MIDI file and its slips. The converted bytes are
// copied to the music's input before they are handed to the page.
function music_of(converter) {
    converter._read_music();
    const copy = (start, size) => converter.HEAPU8.slice(start, start + size);
    const notes = new Float64Array(converter.HEAPU8.buffer, converter._music_notes(), converter._music_note_count() * 5)
        .slice();
    const slips = new TextDecoder().decode(copy(converter._music_slips(), converter._music_slips_size()));
    return { notes, midi: copy(converter._music_midi(), converter._music_midi_size()), slips: JSON.parse(slips) };
}

async function convert(converter, file, size) {
    const name = (function_name) => converter.ccall(function_name, 'string', ['string'], [file.name]);

    // Each pass reports its progress as its own kind of message.
    const pass_progress = (type) => {
        let last_progress = performance.now();
        return (read) => {
            const now = performance.now();
            if (now - last_progress >= progress_interval_ms) {
                last_progress = now;
                self.postMessage({ type, read });
            }
        };
    };
    const reading = feed(converter, file, size, pass_progress('progress'));
    const converted = await converter.ccall('convert_file', 'boolean', [], [], { async: true });
    reading.stop();
    if (!converted) {
        // The page shows the name by its own rule.
        self.postMessage({ type: 'failed', message: "Can't read file", name: name('listing_name'),
            reason: read_reason });
        return;
    }
    const bytes = take_result(converter);
    const music_input = converter._music_input(bytes.length);
    converter.HEAPU8.set(bytes, music_input);
    const output_name = name('output_name');
    self.postMessage({ type: 'converted', bytes, output_name, read: reading.read() }, [bytes.buffer]);
    const music = music_of(converter);
    self.postMessage({ type: 'music', output_name, music }, [music.notes.buffer, music.midi.buffer]);
    const again = feed(converter, file, size, pass_progress('explaining'));
    const explained = await converter.ccall('explain_file', 'boolean', [], [], { async: true });
    again.stop();
    // The one reading of the explanation's wire form.
    self.postMessage({ type: 'explained',
        explanation: explained ? JSON.parse(new TextDecoder().decode(take_result(converter))) : null });
}

// The page hands over the compiled converter and the URL of its script
// first, so that this worker is ready before its file is chosen, and then
// the file and its size. Once that file is converted and explained, the
// page may ask for a new instance of the converter, for another file.
let ready_converter = null;
let converter_module = null;
function get_ready() {
    ready_converter = null;
    start_converter(converter_module).then((converter) => {
        ready_converter = converter;
        self.postMessage({ type: 'ready' });
    }, (error) => fail(`converter.wasm: ${reason_of(error)}`));
}

self.onmessage = ({ data: { module, converter_url, again, file, size } }) => {
    if (module) {
        try {
            importScripts(converter_url);
        } catch (error) {
            fail(`converter.js: ${reason_of(error)}`);
            return;
        }
        converter_module = module;
        get_ready();
        return;
    }
    if (again) {
        get_ready();
        return;
    }
    convert(ready_converter, file, size).catch((error) => fail(`The converter stopped: ${reason_of(error)}`));
};
