'use strict';
// A converted file's piano roll: time across, pitch up, one colour a track.
// The notes come from the worker as five numbers each (start and end in
// seconds, pitch, volume, channel). Sixteen tracks of long note texts hold
// hundreds of thousands of notes, so they are drawn a few milliseconds at a
// time, the page answering between.

// Sixteen colours told apart on the panel's light and dark grounds alike.
const track_colours = ['#d62728', '#1f77b4', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2', '#7f7f7f',
    '#bcbd22', '#17becf', '#ad494a', '#3182bd', '#31a354', '#e6550d', '#756bb1', '#636363'];
const track_letter = (channel) => String.fromCharCode(64 + channel);
// The canvas's own size; the page scales it to the width it has, so that
// drawing never waits for the page's layout.
const roll_width = 960;
const roll_height = 160;
const drawing_slice_ms = 6;

function notes_extent(notes) {
    let low = 127;
    let high = 0;
    let end = 0;
    const channels = new Set();
    for (let index = 0; index < notes.length; index += 5) {
        end = Math.max(end, notes[index + 1]);
        low = Math.min(low, notes[index + 2]);
        high = Math.max(high, notes[index + 2]);
        channels.add(notes[index + 4]);
    }
    return { low, high, end, channels: [...channels].sort((a, b) => a - b) };
}

// Draws `notes` on `canvas`; its data-notes counts the notes drawn once all
// are. The extent is taken in a pass of its own first, which is quick.
function draw_piano_roll(canvas, notes, extent) {
    const scale = window.devicePixelRatio || 1;
    canvas.width = Math.round(roll_width * scale);
    canvas.height = Math.round(roll_height * scale);
    const context = canvas.getContext('2d');
    const rows = Math.max(extent.high - extent.low + 1, 12);
    const row = canvas.height / rows;
    const across = extent.end > 0 ? canvas.width / extent.end : 0;
    const count = notes.length / 5;
    let index = 0;
    const slice = () => {
        const until = performance.now() + drawing_slice_ms;
        while (index < count && performance.now() < until) {
            const stop = Math.min(index + 500, count);
            for (; index < stop; index += 1) {
                const at = index * 5;
                context.fillStyle = track_colours[notes[at + 4] - 1];
                context.fillRect(notes[at] * across, (extent.low + rows - 1 - notes[at + 2]) * row,
                    Math.max((notes[at + 1] - notes[at]) * across, 1), Math.max(row, 1));
            }
        }
        if (index < count) {
            setTimeout(slice, 0);
        } else {
            canvas.dataset.notes = count;
        }
    };
    slice();
}

// The colour of each track, beside its letter.
function roll_legend(legend, channels) {
    legend.replaceChildren(...channels.map((channel) => {
        const entry = document.createElement('span');
        entry.className = 'track';
        const swatch = document.createElement('span');
        swatch.className = 'swatch';
        swatch.style.background = track_colours[channel - 1];
        entry.append(swatch, `Track ${track_letter(channel)}`);
        return entry;
    }));
}
