"""The MIDI files that `chan2mml --midi` writes, read back by mido, a MIDI
library of another project, note for note against the reader's table of the
converted file (music_table); and rendered by fluidsynth into a WAV file
that must sound and last as long as the music.

usage: midi_read_back.py CHAN2MML MUSIC_TABLE SOUNDFONT LISTING..."""

import array
import os
import shutil
import subprocess
import sys
import tempfile
import wave

SKIPPED = 77

try:
    import mido
except ImportError:
    print("skipped: mido is missing (apt-get install python3-mido)")
    sys.exit(SKIPPED)

TICKS_PER_QUARTER = 480
DEFAULT_TEMPO = 120


def reader_table(music_table, converted):
    lines = subprocess.run([music_table, converted], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    tempos, notes, ends = [], [], {}
    for line in lines:
        kind, *numbers = line.split()
        numbers = [int(number) for number in numbers]
        if kind == "tempo":
            tempos.append(tuple(numbers))
        elif kind == "note":
            notes.append(tuple(numbers))
        else:
            ends[numbers[0]] = numbers[1]
    return tempos, notes, ends


def midi_notes(track):
    """(channel, start, length, pitch, velocity) of a track, and its end."""
    now, sounding, notes = 0, {}, []
    for message in track:
        now += message.time
        if message.type == "note_on" and message.velocity > 0:
            sounding[message.note] = (now, message.velocity, message.channel)
        elif message.type in ("note_off", "note_on"):
            start, velocity, channel = sounding.pop(message.note)
            notes.append((channel + 1, start, now - start, message.note, velocity))
    assert not sounding, f"notes never ended: {sounding}"
    return sorted(notes), now


def seconds_of(tick, tempo_map):
    """The time of `tick` by a tempo map of (start, quarters a minute)."""
    seconds, at, tempo = 0.0, 0, DEFAULT_TEMPO
    for start, quarters in tempo_map:
        if start >= tick:
            break
        seconds += (start - at) / TICKS_PER_QUARTER * 60 / tempo
        at, tempo = start, quarters
    return seconds + (tick - at) / TICKS_PER_QUARTER * 60 / tempo


def check_listing(chan2mml, music_table, listing, folder):
    name = os.path.basename(listing).lower()
    shutil.copy(listing, os.path.join(folder, name))
    subprocess.run([chan2mml, "--midi", name], check=True, cwd=folder)
    converted = os.path.join(folder, name + ".mml")
    tempos, notes, ends = reader_table(music_table, converted)
    midi = mido.MidiFile(os.path.join(folder, name + ".mid"))
    channels = sorted(ends)
    assert midi.type == 1 and midi.ticks_per_beat == TICKS_PER_QUARTER, name
    assert len(midi.tracks) == 1 + len(channels), name

    # The tempo track: 120 at the start, then every track's changes in time.
    now, tempo_track = 0, []
    for message in midi.tracks[0]:
        now += message.time
        if message.type == "set_tempo":
            tempo_track.append((now, message.tempo))
    expected = [(0, 60_000_000 // DEFAULT_TEMPO)] + [
        (start, 60_000_000 // quarters) for start, quarters in sorted(tempos, key=lambda t: t[0])]
    assert tempo_track == expected, f"{name}: tempos {tempo_track} != {expected}"

    written = []
    for channel, track in zip(channels, midi.tracks[1:]):
        assert track.name == "ABCDEFGHIJKLMNOP"[channel - 1], f"{name}: {track.name}"
        track_notes, end = midi_notes(track)
        assert all(note[0] == channel for note in track_notes), name
        assert end == ends[channel], f"{name}: track {track.name} ends at {end}"
        written += track_notes
    wanted = [(channel, start, length, pitch, (volume * 127 + 7) // 15)
              for channel, start, length, pitch, volume in notes if volume > 0]
    assert sorted(written) == sorted(wanted), f"{name}: notes differ"
    tempo_map = sorted(tempos, key=lambda t: t[0])
    return len(wanted), seconds_of(max(ends.values(), default=0), tempo_map)


def audible_seconds(wav_file):
    """How long the rendering sounds: up to its last sample above 1 % of
    its loudest, and that loudest sample."""
    with wave.open(wav_file) as rendered:
        frames = rendered.getnframes()
        channels = rendered.getnchannels()
        assert rendered.getsampwidth() == 2
        samples = array.array("h", rendered.readframes(frames))
        rate = rendered.getframerate()
    if sys.byteorder == "big":
        samples.byteswap()
    loudest = max((abs(sample) for sample in samples), default=0)
    last = max((index for index, sample in enumerate(samples) if abs(sample) > loudest / 100),
               default=0)
    return (last // channels) / rate, loudest


def main():
    chan2mml, music_table, soundfont, *listings = sys.argv[1:]
    if not shutil.which("fluidsynth") or not os.path.exists(soundfont):
        print(f"skipped: fluidsynth or {soundfont} is missing"
              " (apt-get install fluidsynth timgm6mb-soundfont)")
        return SKIPPED
    passed = failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for listing in listings:
            try:
                notes, seconds = check_listing(chan2mml, music_table, listing, folder)
                if notes > 0 and 20 <= seconds <= 120:
                    # Long enough that a note's release, a few tenths of a
                    # second, stays within the 2 %, and short enough to
                    # render in a few seconds.
                    midi_file = os.path.join(folder, os.path.basename(listing).lower() + ".mid")
                    wav_file = midi_file + ".wav"
                    subprocess.run(["fluidsynth", "-ni", "-g", "1", "-R", "0", "-C", "0", "-F",
                                    wav_file, "-r", "44100", "-T", "wav", soundfont, midi_file],
                                   check=True, capture_output=True)
                    sounded, loudest = audible_seconds(wav_file)
                    assert loudest > 1000, f"{listing}: silent (loudest sample {loudest})"
                    assert abs(sounded - seconds) <= 0.02 * seconds, \
                        f"{listing}: sounds {sounded:.3f} s, the music lasts {seconds:.3f} s"
                    print(f"{listing}: rendered, {sounded:.3f} s for {seconds:.3f} s")
                passed += 1
            except (AssertionError, subprocess.CalledProcessError) as error:
                print(f"FAILED {listing}: {error}")
                failed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
