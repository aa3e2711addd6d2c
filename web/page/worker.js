'use strict';
// Converts one listing, then is ended by the page. The file is read as a
// stream into one reused buffer, piece by piece as the converter asks for
// bytes, so memory stays small whatever its size, and reading stops once
// all sixteen channels are found.

importScripts('converter.js');

const converter_ready = create_converter();
// How often, at most, the page hears how far reading has come.
const progress_interval_ms = 50;

self.onmessage = async ({ data: { file } }) => {
    const converter = await converter_ready;
    // Each read hands the buffer over and gives it back filled, so no copy
    // of the file's bytes is left to the garbage collector.
    const stream = file.stream().getReader({ mode: 'byob' });
    let buffer = new ArrayBuffer(0);
    let read = 0;
    let last_progress = performance.now();
    converter.readListingBytes = async (size) => {
        if (buffer.byteLength < size) {
            buffer = new ArrayBuffer(size);
        }
        let piece;
        try {
            piece = await stream.read(new Uint8Array(buffer, 0, size));
        } catch {
            return null;
        }
        if (piece.done) {
            return new Uint8Array(0);
        }
        buffer = piece.value.buffer;
        read += piece.value.length;
        const now = performance.now();
        if (now - last_progress >= progress_interval_ms) {
            last_progress = now;
            self.postMessage({ type: 'progress', read });
        }
        return piece.value;
    };

    const name = (function_name) => converter.ccall(function_name, 'string', ['string'], [file.name]);
    const converted = await converter.ccall('convert_file', 'boolean', [], [], { async: true });
    stream.cancel().catch(() => {});
    if (!converted) {
        self.postMessage({ type: 'failed', message: `Can't read file ${name('listing_name')}` });
        return;
    }
    const start = converter._converted_bytes();
    const bytes = converter.HEAPU8.slice(start, start + converter._converted_size());
    self.postMessage({ type: 'converted', bytes, output_name: name('output_name'), read },
        [bytes.buffer]);
};
