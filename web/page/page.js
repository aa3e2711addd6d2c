'use strict';
// Each dropped or chosen listing goes to a worker of its own, which converts
// it with the program's conversion compiled to WebAssembly, then explains it.
// The page shows how far reading has come, then the converted file: a
// download under its name, its bytes made readable, and once explained, the
// channels found and why a channel is missing when one is.

// Conversions running at once: a handful of files chosen together all start,
// and a folder of hundreds does not start hundreds of workers; further files
// wait their turn. A worker that has converted its file and is explaining it
// holds no turn.
const most_workers_at_once = 8;
// The two header lines that open every converted file.
const header_line_count = 2;
// How long the page waits for each of its own files; a link that has not
// answered by then is said to have failed, and the next choice tries again.
const fetch_limit_ms = 10_000;
const no_answer = `no answer within ${fetch_limit_ms / 1000} s`;

const results = document.getElementById('results');
const template = document.getElementById('result-template');
const choose = document.getElementById('choose');
const file_input = document.getElementById('file-input');
const notice = document.getElementById('notice');
const announcer = document.getElementById('announcer');
const download_all_row = document.getElementById('download-all-row');
const download_all = document.getElementById('download-all');
const download_all_unavailable = document.getElementById('download-all-unavailable');
const waiting = [];
// Every converted file so far, for the archive of them all.
const converted_files = [];
let running = 0;
let items_made = 0;
// Whether the notice says the converter could not be loaded, which a later
// start that succeeds takes back.
let load_failure_said = false;

const opened_from_file = location.protocol === 'file:';
const serve_advice = 'Serve it with “node web/serve.mjs” and open the address it prints, '
    + 'or open it in another browser.';

// One plain sentence at the top for what stops the page as a whole.
function say(sentence) {
    notice.textContent = sentence;
    notice.hidden = false;
}

// Each result a line of its own in the log, so that results coming close
// together are all voiced, one after another.
function announce(text) {
    const line = document.createElement('p');
    line.textContent = text;
    announcer.append(line);
}

function reason_of(error) {
    return error instanceof Error ? error.message : String(error);
}

function missing_features() {
    return [
        ...(typeof Worker === 'function' ? [] : ['Web Workers']),
        ...(typeof WebAssembly === 'object' ? [] : ['WebAssembly']),
    ];
}

const unsupported = missing_features();
const unsupported_sentence = unsupported.length === 0 ? null
    : `This browser cannot convert listings here: it has no ${unsupported.join(' and no ')}. `
        + 'Open the page in a current browser, or use the chan2mml program.';
if (unsupported_sentence) {
    say(unsupported_sentence);
}

// Each try at the page's own files fetches each with an abort of its own
// and its time limit; once one fails, every request of the try still open
// is aborted, so that a link that stalls a request and keeps it open holds
// nothing of the next try. The try's number in each URL keeps a browser from
// queueing a new try's request behind an old one for the same URL; the
// service worker's cache answers whatever it asks.
let tries = 0;
function fetch_try(files) {
    tries += 1;
    const controllers = files.map(() => new AbortController());
    return Promise.all(files.map((file, index) => fetch_in_time(file, tries, controllers[index]))).catch((error) => {
        for (const controller of controllers) {
            controller.abort();
        }
        throw error;
    });
}

// One of the page's own files as a blob, or a failure naming it once the
// link has not answered in time.
async function fetch_in_time(file, attempt, controller) {
    let late = false;
    const timer = setTimeout(() => {
        late = true;
        controller.abort();
    }, fetch_limit_ms);
    try {
        const response = await fetch(`${file}?try=${attempt}`, { signal: controller.signal });
        if (!response.ok) {
            throw new Error(`${file}: ${response.status} ${response.statusText}`);
        }
        return await response.blob();
    } catch (error) {
        throw late ? new Error(`${file}: ${no_answer}`) : error;
    } finally {
        clearTimeout(timer);
    }
}

// A script fetched as a blob, as a URL to start or run it from.
const script_url = (blob) => URL.createObjectURL(new Blob([blob], { type: 'text/javascript' }));

// The converter, compiled once and handed to every worker, and the scripts
// workers run, fetched in one try. A failed try is made again for the next
// file.
let converter_files = null;
function converter() {
    converter_files ??= fetch_try(['converter.wasm', 'worker.js', 'converter.js'])
        .then(async ([wasm, worker_script, converter_script]) => ({
            module: await WebAssembly.compile(await wasm.arrayBuffer()),
            worker_url: script_url(worker_script),
            converter_url: script_url(converter_script),
        }))
        .catch((error) => {
            converter_files = null;
            throw error;
        });
    return converter_files;
}

// A worker with the converter instantiated, waiting for its file; a failure
// with its reason. Now and then a browser's worker never starts at all: a
// second one, started half-way through the time limit, stands in for it,
// and the first of them ready is taken.
function start_worker() {
    return converter().then(({ module, worker_url, converter_url }) => new Promise((resolve, reject) => {
        const workers = [];
        let done = false;
        const finish = (error, ready = null) => {
            if (done) {
                return;
            }
            done = true;
            clearTimeout(second);
            clearTimeout(timer);
            for (const worker of workers.filter((worker) => worker !== ready)) {
                worker.terminate();
            }
            if (ready) {
                resolve(ready);
            } else {
                reject(error);
            }
        };
        const start = () => {
            try {
                const worker = new Worker(worker_url);
                workers.push(worker);
                worker.onmessage = ({ data }) => {
                    if (data.type === 'ready') {
                        worker.onmessage = null;
                        worker.onerror = null;
                        finish(null, worker);
                    } else if (data.type === 'failed') {
                        finish(new Error(data.message));
                    }
                };
                worker.onerror = (event) => {
                    event.preventDefault();
                    finish(new Error(`worker.js: ${event.message || 'its script could not be run'}`));
                };
                worker.postMessage({ module, converter_url });
            } catch (error) {
                finish(error);
            }
        };
        const second = setTimeout(start, fetch_limit_ms / 2);
        const timer = setTimeout(() => finish(new Error(`its worker did not start within ${fetch_limit_ms / 1000} s`)),
            fetch_limit_ms);
        start();
    }));
}

// One worker is kept started ahead, so that a chosen file never waits for
// one to start. One that fails is forgotten: the next file starts another.
let spare_worker = null;
// Whether the spare has converted a file before, its code warm.
let spare_is_warm = false;
function keep_spare_worker() {
    if (spare_worker !== null || unsupported_sentence) {
        return;
    }
    const starting = start_worker();
    spare_worker = starting;
    spare_is_warm = false;
    starting.catch(() => {
        if (spare_worker === starting) {
            spare_worker = null;
        }
    });
}

function take_worker() {
    const taken = spare_worker ?? start_worker();
    spare_worker = null;
    spare_is_warm = false;
    taken.then(keep_spare_worker, () => {});
    return taken;
}

// A worker that has converted and explained its file is made ready for the
// next with a new instance of the converter: the module's code and the
// worker's own run warm, a first run's cost paid, while nothing of the last
// file's memory is kept. It takes the place of a spare that has run
// nothing; a worker that failed is never given back.
function give_back(worker) {
    if (spare_is_warm || unsupported_sentence) {
        worker.terminate();
        return;
    }
    const readying = new Promise((resolve, reject) => {
        const fail = (error) => {
            clearTimeout(timer);
            worker.terminate();
            reject(error);
        };
        const timer = setTimeout(() => fail(new Error('not ready in time')), fetch_limit_ms);
        worker.onmessage = ({ data }) => {
            if (data.type === 'ready') {
                clearTimeout(timer);
                worker.onmessage = null;
                worker.onerror = null;
                resolve(worker);
            } else {
                fail(new Error(data.message));
            }
        };
        worker.onerror = (event) => {
            event.preventDefault();
            fail(new Error(event.message));
        };
        worker.postMessage({ again: true });
    });
    const replaced = spare_worker;
    spare_worker = readying;
    spare_is_warm = true;
    replaced?.then((cold) => cold.terminate(), () => {});
    readying.catch(() => {
        if (spare_worker === readying) {
            spare_worker = null;
            keep_spare_worker();
        }
    });
}

function cannot_start_sentence(error) {
    return opened_from_file
        ? `Opened from a file, this browser does not let the page start its converter. ${serve_advice}`
        : `The converter could not be loaded (${reason_of(error)}). Choose the files again to try again.`;
}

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

// What a byte that is no printable ASCII shows as: an arrow for a tab, and
// otherwise the byte's value, CR by name; marks whose glyphs every font has.
function shown_byte(byte) {
    if (byte >= 0x20 && byte < 0x7f) {
        return String.fromCharCode(byte);
    }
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
        add(line >= header_line_count && column < 2 ? 'track' : printable ? 'plain' : 'mark', shown_byte(byte));
        column += 1;
    }
    flush();
    return fragment;
}

// A name as the page shows it, in every text that holds one: each character
// that could hide part of it or make it read as another name, as its code
// point, such as ⟨202E⟩, the way the view shows bytes. These are the C0
// and C1 controls and DEL; the bidirectional controls and marks (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069); the line and
// paragraph separators; and a lone surrogate, which a name's bytes that are
// no UTF-8 can become.
const hidden_in_names = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028\u2029\u202a-\u202e\u2066-\u2069\ud800-\udfff]/gu;
function shown_name(name) {
    return name.replace(hidden_in_names,
        (hidden) => {
            const code = hidden.codePointAt(0);
            return `\u27e8${code.toString(16).toUpperCase().padStart(code < 0x100 ? 2 : 4, '0')}\u27e9`;
        });
}

// The shown name isolated from the text around it.
function name_element(name) {
    const isolated = document.createElement('bdi');
    isolated.textContent = shown_name(name);
    return isolated;
}

function add_result(file) {
    const item = template.content.firstElementChild.cloneNode(true);
    items_made += 1;
    const view = item.querySelector('.view');
    view.id = `view-${items_made}`;
    item.querySelector('.listing-name').append(name_element(file.name));
    item.querySelector('.reading progress').setAttribute('aria-label', `Reading ${shown_name(file.name)}`);
    item.querySelector('.explaining progress').setAttribute('aria-label', `Telling which channels ${shown_name(file.name)} has`);
    results.append(item);
    return item;
}

function show_progress(item, read, size) {
    item.dataset.state = 'reading';
    item.dataset.read = read;
    const progress = item.querySelector('.reading progress');
    progress.max = Math.max(size, 1);
    progress.value = read;
    item.querySelector('.progress-text').textContent = `${size_text(read)} of ${size_text(size)} read`;
}

// The explanation's own reading, under the converted file.
function show_explaining(item, read, size) {
    const reading = item.querySelector('.explaining');
    const progress = reading.querySelector('progress');
    progress.max = Math.max(size, 1);
    progress.value = read;
    reading.querySelector('.explaining-text').textContent =
        `Telling which channels it has: ${size_text(read)} of ${size_text(size)} read`;
    reading.hidden = false;
}

function set_toggle(toggle, view, output_name) {
    toggle.replaceChildren(`${view.hidden ? 'Show' : 'Hide'} text of `, name_element(output_name));
    toggle.setAttribute('aria-expanded', String(!view.hidden));
}

// A name not yet in the archive: "song.txt.mml", then "song.txt (2).mml".
// No entry names a folder or the one above it, whatever unpacks it: each
// "/" and "\", and each dot of two or more in a row, becomes "_".
function unique_name(name, taken) {
    const entry = name.replace(/[/\\]/g, '_').replace(/\.{2,}/g, (dots) => '_'.repeat(dots.length));
    let unique = entry;
    for (let copy = 2; taken.has(unique); copy += 1) {
        unique = entry.replace(/(\.mml)$/, ` (${copy})$1`);
    }
    taken.add(unique);
    return unique;
}

// The zip library, loaded only once there are two files to put in one
// archive, and apart from the page's own scripts, so that converting never
// waits for it. A failed load is tried again for the next converted file.
let zip_library = null;
function load_zip_library() {
    zip_library ??= (self.fflate ? Promise.resolve(self.fflate) : fetch_try(['fflate.js'])
        .then(([library]) => new Promise((resolve, reject) => {
            const script = document.createElement('script');
            script.onload = () => resolve(self.fflate);
            script.onerror = () => reject(new Error('fflate.js could not be run'));
            script.src = script_url(library);
            document.head.append(script);
        })))
        .catch((error) => {
            zip_library = null;
            throw error;
        });
    return zip_library;
}

async function update_download_all() {
    if (converted_files.length < 2) {
        return;
    }
    download_all_row.hidden = false;
    let zip;
    try {
        zip = (await load_zip_library()).zipSync;
    } catch (error) {
        download_all.hidden = true;
        download_all_unavailable.textContent = `“Download all” is unavailable: the zip library could not be loaded `
            + `(${reason_of(error)}). Each file's own download works, and the next file converted tries again.`;
        download_all_unavailable.hidden = false;
        return;
    }
    const taken = new Set();
    const entries = {};
    for (const { name, bytes } of converted_files) {
        entries[unique_name(name, taken)] = bytes;
    }
    if (download_all.href) {
        URL.revokeObjectURL(download_all.href);
    }
    download_all.href = URL.createObjectURL(new Blob([zip(entries)], { type: 'application/zip' }));
    download_all.dataset.entries = Object.keys(entries).length;
    download_all.hidden = false;
    download_all_unavailable.hidden = true;
}

// How many channel lines the converted file holds: each line after its
// header. The summary tells of the file downloaded, even where the listing
// changed before it was read again for the explanation.
function channel_lines(bytes) {
    let lines = 0;
    for (let index = 1; index < bytes.length; index += 1) {
        if (bytes[index] === 0x0a && bytes[index - 1] === 0x0d) {
            lines += 1;
        }
    }
    return Math.max(lines - header_line_count, 0);
}

// How much of a file was read once all sixteen channels were found: in
// bytes where the sizes would round to the same text.
function read_text(read, size) {
    return size_text(read) === size_text(size)
        ? `read ${read.toLocaleString('en-US')} of ${size.toLocaleString('en-US')} bytes`
        : `read ${size_text(read)} of ${size_text(size)}`;
}

// The download is made first, and the file timed from its choice to it.
function show_converted(item, file, { bytes, output_name, read }, chosen) {
    const link = item.querySelector('.download');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = output_name;
    link.replaceChildren('Download ', name_element(output_name));
    item.dataset.milliseconds = Math.round(performance.now() - chosen);
    const channels = channel_lines(bytes);
    const summary = item.querySelector('.summary');
    summary.textContent = `${channels === 0 ? 'no marker lines found' : plural(channels, 'channel line')}, `
        + `${size_text(bytes.length)}${read < file.size ? `, ${read_text(read, file.size)}` : ''}`;
    summary.classList.toggle('warning', channels === 0);
    const view = item.querySelector('.view');
    view.append(view_of(bytes));
    view.hidden = false;
    const toggle = item.querySelector('.toggle-view');
    toggle.setAttribute('aria-controls', view.id);
    set_toggle(toggle, view, output_name);
    toggle.addEventListener('click', () => {
        view.hidden = !view.hidden;
        set_toggle(toggle, view, output_name);
    });
    item.querySelector('.outcome').hidden = false;
    item.querySelector('.reading').hidden = true;
    item.dataset.read = read;
    item.dataset.state = 'converted';
    converted_files.push({ name: output_name, bytes });
    update_download_all();
}

const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;

// A line the explanation tells, as the page shows it: its line first, the
// words as the converter gives them.
const told_text = ({ line, words }) => (line > 0 ? `Line ${line}: ${words}` : words);

const found_summary = (found) => (found.length === 0 ? 'no marker lines found' : plural(found.length, 'channel line'));

// What is announced with the result: "song.txt: converted; 1 channel line;
// Line 3: channel 2 missing: ...".
function announcement(name, explanation) {
    if (explanation === null) {
        return `${shown_name(name)}: converted; why channels are missing could not be told`;
    }
    const { found, told } = explanation;
    const amiss = told.filter((line) => !line.found).map(told_text);
    return `${shown_name(name)}: converted; ${[found_summary(found), ...amiss].join('; ')}`;
}

function show_explanation(item, file, explanation) {
    item.querySelector('.explaining').hidden = true;
    const shown = item.querySelector('.explanation');
    if (explanation === null) {
        const p = document.createElement('p');
        p.textContent = 'The file could not be read again to tell why channels are missing.';
        shown.append(p);
    } else {
        const { told, trouble } = explanation;
        // The summary's count is of the file downloaded (show_converted);
        // the explanation tells whether anything is amiss, and lists what
        // --check tells: each channel found on its line, then what is amiss.
        item.querySelector('.summary').classList.toggle('warning', trouble);
        if (told.length > 0) {
            const list = document.createElement('ul');
            for (const line of told) {
                const entry = document.createElement('li');
                entry.textContent = told_text(line);
                list.append(entry);
            }
            shown.append(list);
        }
    }
    shown.hidden = shown.childElementCount === 0;
    item.dataset.explained = 'true';
    announce(announcement(file.name, explanation));
}

// A failure's sentence, with the name it is about and the reason line under
// it where there are those.
function show_failure(item, message, { name = null, reason = null } = {}) {
    const line = name === null ? message : `${message} ${shown_name(name)}`;
    const failure = item.querySelector('.failure');
    failure.replaceChildren(line);
    if (reason !== null) {
        const reason_line = document.createElement('span');
        reason_line.className = 'reason';
        reason_line.textContent = reason;
        failure.append(document.createElement('br'), reason_line);
    }
    failure.hidden = false;
    item.querySelector('.reading').hidden = true;
    item.dataset.state = 'failed';
    announce(`${item.querySelector('.listing-name').textContent} failed: ${line}${reason === null ? '' : `: ${reason}`}`);
}

// Runs one file's worker to its end; resolves whatever happens in it.
// `release` gives up the file's turn, once its conversion is over.
async function convert_in_worker(job, release) {
    const { file, item } = job;
    show_progress(item, 0, file.size);
    if (unsupported_sentence) {
        show_failure(item, unsupported_sentence);
        return;
    }
    let worker;
    try {
        worker = await take_worker();
    } catch (error) {
        // The files still waiting would meet the same link: they fail with
        // this one, and the next choice tries again.
        const sentence = cannot_start_sentence(error);
        say(sentence);
        load_failure_said = true;
        show_failure(item, sentence);
        while (waiting.length > 0) {
            const next = waiting.shift();
            show_failure(next.item, sentence);
            next.item.dataset.finished = 'true';
        }
        return;
    }
    if (load_failure_said) {
        notice.hidden = true;
        load_failure_said = false;
    }
    await run_worker(file, item, worker, job.chosen, release);
}

// One worker's run; the converted file is timed from the file's choice.
function run_worker(file, item, worker, chosen, release) {
    return new Promise((resolve) => {
        const started = performance.now();
        let settled = false;
        const settle = (show, done_well = false) => {
            if (settled) {
                return;
            }
            settled = true;
            if (done_well) {
                give_back(worker);
            } else {
                worker.terminate();
            }
            show();
            resolve();
        };
        worker.onmessage = ({ data }) => {
            if (data.type === 'progress') {
                show_progress(item, data.read, file.size);
            } else if (data.type === 'converted') {
                show_converted(item, file, data, chosen);
                show_explaining(item, 0, file.size);
                release();
            } else if (data.type === 'music') {
                show_music(item, data.output_name, data.music);
            } else if (data.type === 'explaining') {
                show_explaining(item, data.read, file.size);
            } else if (data.type === 'explained') {
                settle(() => {
                    item.dataset.explained_milliseconds = Math.round(performance.now() - started);
                    show_explanation(item, file, data.explanation);
                }, data.explanation !== null);
            } else if (data.type === 'failed') {
                // Once converted, only the explanation is lost.
                settle(() => (item.dataset.state === 'converted' ? show_explanation(item, file, null)
                    : show_failure(item, data.message, data)));
            }
        };
        worker.onerror = (event) => {
            event.preventDefault();
            settle(() => (item.dataset.state === 'converted' ? show_explanation(item, file, null)
                : show_failure(item, `The converter stopped: ${event.message || 'its script could not be loaded'}`)));
        };
        worker.onmessageerror = () => settle(() => show_failure(item, 'The converter sent a result the page could not read.'));
        worker.postMessage({ file, size: file.size });
    });
}

function start_waiting() {
    while (running < most_workers_at_once && waiting.length > 0) {
        const job = waiting.shift();
        running += 1;
        let released = false;
        const release = () => {
            if (!released) {
                released = true;
                running -= 1;
                start_waiting();
            }
        };
        convert_in_worker(job, release).catch((error) => show_failure(job.item, reason_of(error))).finally(() => {
            job.item.dataset.finished = 'true';
            release();
        });
    }
}

function convert_files(files) {
    for (const file of files) {
        waiting.push({ file, item: add_result(file), chosen: performance.now() });
    }
    start_waiting();
}

choose.addEventListener('click', () => file_input.click());
file_input.addEventListener('change', () => {
    const files = [...file_input.files];
    file_input.value = '';
    convert_files(files);
});

document.getElementById('try-example').addEventListener('click', async () => {
    try {
        const [example] = await fetch_try(['song.txt']);
        convert_files([new File([example], 'song.txt')]);
    } catch (error) {
        say(opened_from_file ? `Opened from a file, this browser does not let the page read its example. ${serve_advice}`
            : `The example could not be loaded (${reason_of(error)}).`);
    }
});

// The whole page takes a drop, so that a listing dropped beside the box is
// converted rather than opened by the browser.
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    choose.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) {
        choose.classList.remove('dragging');
    }
});
document.addEventListener('drop', (event) => {
    event.preventDefault();
    choose.classList.remove('dragging');
    convert_files(event.dataTransfer.files);
});

if ('serviceWorker' in navigator && !opened_from_file) {
    navigator.serviceWorker.register('service-worker.js').catch(() => {
        // A browser that keeps no service workers: the page works, only not offline.
    });
}

keep_spare_worker();
