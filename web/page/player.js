'use strict';
// Plays a converted file's notes through Web Audio: a plain waveform for
// each track and a short envelope for each note. Nothing sounds before the
// Play button is pressed: the audio context is made only then. The notes,
// in the order they start, are handed to the audio thread a little ahead of
// the sound, a window at a time, so that a long piece is never scheduled at
// once.

const track_waveforms = ['square', 'triangle', 'sawtooth', 'sine'];
const attack_s = 0.005;
const release_s = 0.03;
// Sixteen tracks at the loudest stay within full scale.
const loudest_gain = 0.06;
const lookahead_s = 0.25;
const scheduling_interval_ms = 50;
// How many notes, at most, one turn of the scheduler hands over.
const most_notes_a_turn = 2000;

// Schedules notes from `from` on, those that start before `until` seconds
// into the piece, the piece starting at `start_at` of the context's time;
// gives the index of the first note left.
function schedule_notes(context, output, notes, from, until, start_at) {
    const count = notes.length / 5;
    let index = from;
    for (; index < count && index < from + most_notes_a_turn && notes[index * 5] < until; index += 1) {
        const at = index * 5;
        const begin = start_at + notes[at];
        const end = start_at + notes[at + 1];
        const peak = loudest_gain * notes[at + 3] / 15;
        const oscillator = context.createOscillator();
        oscillator.type = track_waveforms[(notes[at + 4] - 1) % track_waveforms.length];
        oscillator.frequency.value = 440 * 2 ** ((notes[at + 2] - 69) / 12);
        const envelope = context.createGain();
        envelope.gain.setValueAtTime(0, begin);
        envelope.gain.linearRampToValueAtTime(peak, begin + attack_s);
        envelope.gain.setValueAtTime(peak, Math.max(end, begin + attack_s));
        envelope.gain.linearRampToValueAtTime(0, Math.max(end, begin + attack_s) + release_s);
        oscillator.connect(envelope).connect(output);
        oscillator.start(begin);
        oscillator.stop(Math.max(end, begin + attack_s) + release_s);
    }
    return index;
}

// What plays now, if anything: one piece at a time in the page.
let current_play = null;

function stop_playing(words = 'stopped') {
    if (current_play === null) {
        return;
    }
    const { context, timer, frame, on_stop } = current_play;
    current_play = null;
    clearInterval(timer);
    cancelAnimationFrame(frame);
    context.close().catch(() => {});
    on_stop(words);
}

// Plays `notes`, `length` seconds of them; on_position hears the seconds
// played, and on_stop why it stopped.
function play_notes(notes, length, on_position, on_stop) {
    stop_playing();
    const context = new AudioContext();
    const playing = () => current_play?.context === context;
    current_play = { context, timer: 0, frame: 0, on_stop };
    context.resume().catch(() => {});
    const begin = () => {
        const start_at = context.currentTime + 0.1;
        let next = 0;
        const turn = () => {
            const played = context.currentTime - start_at;
            next = schedule_notes(context, context.destination, notes, next, played + lookahead_s, start_at);
            if (played > length + release_s) {
                stop_playing('played to its end');
            }
        };
        const follow = () => {
            on_position(Math.min(Math.max(context.currentTime - start_at, 0), length));
            if (playing()) {
                current_play.frame = requestAnimationFrame(follow);
            }
        };
        current_play.timer = setInterval(turn, scheduling_interval_ms);
        turn();
        follow();
    };
    // An engine may work out a waveform's table the first time a context
    // makes an oscillator of it, tens of milliseconds in WebKit: each is
    // made in a task of its own before any note is scheduled.
    const warm = (kinds) => {
        if (!playing()) {
            return;
        }
        if (kinds.length === 0) {
            begin();
            return;
        }
        context.createOscillator().type = kinds[0];
        setTimeout(() => warm(kinds.slice(1)), 0);
    };
    warm(track_waveforms);
}

const clock = (seconds) => `${Math.floor(seconds / 60)}:${String(Math.floor(seconds % 60)).padStart(2, '0')}`;
const reduced_motion = window.matchMedia('(prefers-reduced-motion: reduce)');

// The slips of the note text, listed under the explanation.
function show_slips(item, { kept, more }) {
    const shown = item.querySelector('.slips');
    if (kept.length === 0 && more.length === 0) {
        return;
    }
    const heading = document.createElement('p');
    heading.textContent = 'Slips in the note text:';
    const list = document.createElement('ul');
    for (const [channel, column, words] of kept) {
        const entry = document.createElement('li');
        entry.textContent = `Channel ${channel}, column ${column}: ${words}`;
        list.append(entry);
    }
    for (const [channel, count] of more) {
        const entry = document.createElement('li');
        entry.textContent = `Channel ${channel}: ${plural(count, 'more slip')}`;
        list.append(entry);
    }
    shown.replaceChildren(heading, list);
    shown.hidden = false;
}

// The music of a converted file: its piano roll, Play and Stop, the cursor
// and the time played, and its MIDI file to download.
function show_music(item, output_name, { notes, midi, slips }) {
    show_slips(item, slips);
    const shown = shown_name(output_name);
    const slip_count = slips.kept.length + slips.more.reduce((sum, [, count]) => sum + count, 0);
    if (slip_count > 0) {
        announce(`${shown}: ${plural(slip_count, 'slip')} in the note text`);
    }
    const section = item.querySelector('.music');
    const midi_name = `${output_name.slice(0, -'.mml'.length)}.mid`;
    const download = section.querySelector('.download-midi');
    download.href = URL.createObjectURL(new Blob([midi], { type: 'audio/midi' }));
    download.download = midi_name;
    download.textContent = 'Download .mid';
    const extent = notes_extent(notes);
    const canvas = section.querySelector('.piano-roll');
    const count = notes.length / 5;
    canvas.setAttribute('aria-label', `Piano roll of ${shown}: ${plural(count, 'note')} in `
        + `${plural(extent.channels.length, 'track')}, ${clock(extent.end)} long`);
    roll_legend(section.querySelector('.legend'), extent.channels);
    const play = section.querySelector('.play');
    const stop = section.querySelector('.stop');
    const cursor = section.querySelector('.cursor');
    const position = section.querySelector('.position');
    const roll = section.querySelector('.roll');
    position.textContent = `${clock(0)} of ${clock(extent.end)}`;
    play.disabled = count === 0 || typeof AudioContext !== 'function';
    let shown_second = -1;
    const on_position = (seconds) => {
        if (!reduced_motion.matches && extent.end > 0) {
            cursor.style.transform = `translateX(${(seconds / extent.end) * roll.clientWidth}px)`;
        }
        if (Math.floor(seconds) !== shown_second) {
            shown_second = Math.floor(seconds);
            position.textContent = `${clock(seconds)} of ${clock(extent.end)}`;
        }
    };
    const on_stop = (words) => {
        item.dataset.playing = 'false';
        cursor.hidden = true;
        stop.disabled = true;
        // Focus stays on the page's controls: Stop gives it to Play.
        if (document.activeElement === stop) {
            play.focus();
        }
        announce(`${shown}: ${words}`);
    };
    play.addEventListener('click', () => {
        play_notes(notes, extent.end, on_position, on_stop);
        item.dataset.playing = 'true';
        cursor.style.transform = 'translateX(0px)';
        cursor.hidden = false;
        stop.disabled = false;
        announce(`${shown}: playing`);
    });
    stop.addEventListener('click', () => stop_playing());
    section.notes = notes;
    section.hidden = false;
    draw_piano_roll(canvas, notes, extent);
}
