'use strict';
// Converts one listing, then is ended by the page. The file is read
// synchronously in slices handed to the converter as it asks for bytes, so
// memory stays small whatever its size, and reading stops soon after all
// sixteen channels are found.

importScripts('converter.js');

const converter_ready = create_converter();
// Each slice read from the file is twice the one before, from what the
// converter first asks for up to this: few reads for a large listing, and
// little read ahead for a small one.
const largest_slice = 16 << 20;
// How often, at most, the page hears how far reading has come.
const progress_interval_ms = 50;

self.onmessage = async ({ data: { file } }) => {
    const converter = await converter_ready;
    const reader = new FileReaderSync();
    let slice = new Uint8Array(0);
    let slice_offset = 0;
    let slice_size = 0;
    let read = 0;
    let last_progress = performance.now();
    converter.readListingBytes = (size) => {
        if (slice_offset === slice.length) {
            slice_size = Math.min(Math.max(size, slice_size * 2), largest_slice);
            try {
                slice = new Uint8Array(reader.readAsArrayBuffer(file.slice(read, read + slice_size)));
            } catch {
                return null;
            }
            slice_offset = 0;
            read += slice.length;
            const now = performance.now();
            if (now - last_progress >= progress_interval_ms) {
                last_progress = now;
                self.postMessage({ type: 'progress', read });
            }
        }
        const bytes = slice.subarray(slice_offset, slice_offset + size);
        slice_offset += bytes.length;
        return bytes;
    };

    const name = (function_name) => converter.ccall(function_name, 'string', ['string'], [file.name]);
    if (!converter._convert_file()) {
        self.postMessage({ type: 'failed', message: `Can't read file ${name('listing_name')}` });
        return;
    }
    const start = converter._converted_bytes();
    const bytes = converter.HEAPU8.slice(start, start + converter._converted_size());
    self.postMessage({ type: 'converted', bytes, output_name: name('output_name'), read },
        [bytes.buffer]);
};
