'use strict';
// Converts one listing, then is ended by the page. The file is read in the
// pieces the converter asks for, synchronously, so memory stays small
// whatever its size, and reading stops once all sixteen channels are found.

importScripts('converter.js');

const converter_ready = create_converter();
// How often, at most, the page hears how far reading has come.
const progress_interval_ms = 50;

self.onmessage = async ({ data: { file } }) => {
    const converter = await converter_ready;
    const reader = new FileReaderSync();
    let read = 0;
    let last_progress = performance.now();
    converter.readListingBytes = (size) => {
        let bytes;
        try {
            bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(read, read + size)));
        } catch {
            return null;
        }
        read += bytes.length;
        const now = performance.now();
        if (now - last_progress >= progress_interval_ms) {
            last_progress = now;
            self.postMessage({ type: 'progress', read });
        }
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
