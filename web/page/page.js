'use strict';
// Each dropped or chosen listing goes to a worker of its own, which converts
// it with the program's conversion compiled to WebAssembly. The page shows
// how far reading has come, then the converted file: a download under its
// name, and its bytes made readable.

// Conversions running at once; further files wait their turn.
const most_workers_at_once = 4;
// The two header lines that open every converted file.
const header_line_count = 2;

const results = document.getElementById('results');
const template = document.getElementById('result-template');
const drop_zone = document.getElementById('drop-zone');
const file_input = document.getElementById('file-input');
const waiting = [];
let running = 0;

function size_text(bytes) {
    if (bytes < 1024) {
        return `${bytes} bytes`;
    }
    const units = ['KiB', 'MiB', 'GiB'];
    let value = bytes / 1024;
    let unit = 0;
    while (value >= 1024 && unit < units.length - 1) {
        value /= 1024;
        unit += 1;
    }
    return `${value.toFixed(1)} ${units[unit]}`;
}

// What the view shows for a byte that is no printable ASCII: an arrow for a
// tab, and otherwise the byte's value, CR by name; marks whose glyphs every
// font has.
function mark_for(byte) {
    if (byte === 0x09) {
        return '\u2192';
    }
    const name = byte === 0x0d ? 'CR' : byte.toString(16).toUpperCase().padStart(2, '0');
    return `\u27e8${name}\u27e9`;
}

// The converted file as nodes: CR LF ends a line, the track letters stand
// out, and every other byte outside printable ASCII becomes a visible mark.
function view_of(bytes) {
    const fragment = document.createDocumentFragment();
    let kind = 'plain';
    let text = '';
    const flush = () => {
        if (text === '') {
            return;
        }
        if (kind === 'plain') {
            fragment.append(text);
        } else {
            const span = document.createElement('span');
            span.className = kind;
            span.textContent = text;
            fragment.append(span);
        }
        text = '';
    };
    const add = (next_kind, next_text) => {
        if (next_kind !== kind) {
            flush();
            kind = next_kind;
        }
        text += next_text;
    };
    let line = 0;
    let column = 0;
    for (let index = 0; index < bytes.length; index += 1) {
        const byte = bytes[index];
        if (byte === 0x0d && bytes[index + 1] === 0x0a) {
            add('plain', '\n');
            index += 1;
            line += 1;
            column = 0;
            continue;
        }
        const printable = byte >= 0x20 && byte < 0x7f;
        const kind_here = line >= header_line_count && column < 2 ? 'track'
            : printable ? 'plain' : 'mark';
        add(kind_here, printable ? String.fromCharCode(byte) : mark_for(byte));
        column += 1;
    }
    flush();
    return fragment;
}

function count_line_ends(bytes) {
    let count = 0;
    for (const byte of bytes) {
        count += byte === 0x0a ? 1 : 0;
    }
    return count;
}

function add_result(file) {
    const item = template.content.firstElementChild.cloneNode(true);
    item.querySelector('.listing-name').textContent = file.name;
    const view = item.querySelector('.view');
    const toggle = item.querySelector('.toggle-view');
    toggle.addEventListener('click', () => {
        view.hidden = !view.hidden;
        toggle.textContent = view.hidden ? 'Show text' : 'Hide text';
    });
    results.append(item);
    return item;
}

function show_progress(item, read, size) {
    item.dataset.state = 'reading';
    item.dataset.read = read;
    const progress = item.querySelector('progress');
    progress.max = Math.max(size, 1);
    progress.value = read;
    item.querySelector('.progress-text').textContent = `${size_text(read)} of ${size_text(size)} read`;
}

function show_converted(item, file, { bytes, output_name, read }, milliseconds) {
    const link = item.querySelector('.download');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = output_name;
    link.textContent = output_name;
    const channel_lines = count_line_ends(bytes) - header_line_count;
    const found = channel_lines === 0 ? 'no marker lines found'
        : `${channel_lines} channel line${channel_lines === 1 ? '' : 's'}`;
    const stopped = read < file.size ? `, read ${size_text(read)} of ${size_text(file.size)}` : '';
    item.querySelector('.summary').textContent = `${found}, ${size_text(bytes.length)}${stopped}`;
    item.querySelector('.view').append(view_of(bytes));
    item.querySelector('.view').hidden = false;
    item.querySelector('.outcome').hidden = false;
    item.querySelector('.reading').hidden = true;
    item.dataset.read = read;
    item.dataset.milliseconds = Math.round(milliseconds);
    item.dataset.state = 'converted';
}

function show_failure(item, message) {
    const failure = item.querySelector('.failure');
    failure.textContent = message;
    failure.hidden = false;
    item.querySelector('.reading').hidden = true;
    item.dataset.state = 'failed';
}

function start_waiting() {
    while (running < most_workers_at_once && waiting.length > 0) {
        const { file, item } = waiting.shift();
        running += 1;
        const worker = new Worker('worker.js');
        const started = performance.now();
        const finish = () => {
            worker.terminate();
            running -= 1;
            start_waiting();
        };
        worker.onmessage = ({ data }) => {
            if (data.type === 'progress') {
                show_progress(item, data.read, file.size);
            } else if (data.type === 'converted') {
                show_converted(item, file, data, performance.now() - started);
                finish();
            } else {
                show_failure(item, data.message);
                finish();
            }
        };
        worker.onerror = (event) => {
            event.preventDefault();
            show_failure(item, `The converter stopped: ${event.message}`);
            finish();
        };
        show_progress(item, 0, file.size);
        worker.postMessage({ file });
    }
}

function convert_files(files) {
    for (const file of files) {
        waiting.push({ file, item: add_result(file) });
    }
    start_waiting();
}

file_input.addEventListener('change', () => {
    const files = [...file_input.files];
    file_input.value = '';
    convert_files(files);
});

// The whole page takes a drop, so that a listing dropped beside the zone is
// converted rather than opened by the browser.
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop_zone.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) {
        drop_zone.classList.remove('dragging');
    }
});
document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop_zone.classList.remove('dragging');
    convert_files(event.dataTransfer.files);
});

if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('service-worker.js').catch(() => {
        // Opened from a file, say: the page still works, only not offline.
    });
}
