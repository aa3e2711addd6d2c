// A note text read as music, and its MIDI file read back event by event.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "music/midi_file.h"
#include "music/note_text.h"

namespace {

// What read_note_text promises: notes in time order that never overlap, none of zero length,
// pitches within 0 to 127, and slips that each carry words and a 1-based column inside the text.
// An empty text can thus have no slip.
bool holds(const track_music& music, std::size_t size)
{
    std::uint64_t free_from = 0;
    for (const sounded_note& note : music.notes) {
        if (note.start < free_from || note.length == 0 || note.pitch < 0 || note.pitch > 127 ||
            note.volume < 0 || note.volume > loudest_volume) {
            return false;
        }
        // A note at 0 of length 48 lets the next start at 48, but not at 47.
        free_from = note.start + note.length;
    }
    for (const slip& slipped : music.slips) {
        if (slipped.column < 1 || slipped.column > size || slipped.words.empty()) {
            return false;
        }
    }
    // The end may lie past the last note, since a rest can follow it. The list of slips is capped
    // at kept_slips while slip_count goes on counting.
    return free_from <= music.end && music.slips.size() <= kept_slips &&
        music.slip_count >= music.slips.size();
}

struct channel_event {
    std::uint64_t tick;
    int key;
    int velocity;
};

// The note events of the second track of `file`, its end, and whether the
// file is well formed; a plain reading of the format, byte by byte.
struct read_back {
    std::vector<channel_event> events;
    std::uint64_t end = 0;
    bool well_formed = false;
};

// Each early return leaves well_formed false, so the caller must test it before it uses the events
// or the end.
read_back read_second_track(std::string_view file)
{
    read_back read;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(file[at]); };
    const auto number = [&](std::size_t at, int count) {
        std::uint64_t value = 0;
        for (int index = 0; index < count; ++index) {
            // Numbers are stored high byte first: 01 E0 gives 1 * 256 + 224 = 480.
            value = value << 8 | byte(at + static_cast<std::size_t>(index));
        }
        return value;
    };
    // Only a format 1 file of exactly two tracks is taken.
    if (file.size() < 14 || file.substr(0, 4) != "MThd" || number(8, 2) != 1 ||
        number(10, 2) != 2) {
        return read;
    }
    std::size_t at = 14;
    for (int track = 0; track < 2; ++track) {
        if (file.size() < at + 8 || file.substr(at, 4) != "MTrk") {
            return read;
        }
        const std::size_t chunk_end = at + 8 + number(at + 4, 4);
        if (chunk_end > file.size()) {
            return read;
        }
        at += 8;
        std::uint64_t tick = 0;
        int running = 0;
        bool ended = false;
        while (at < chunk_end && !ended) {
            std::uint64_t delta = 0;
            int count = 0;
            do {
                // Seven bits a byte, the high bit marking that more follow: 81 48 gives 1 * 128 +
                // 72 = 200.
                delta = delta << 7 | (byte(at) & 0x7F);
                ++count;
            } while (byte(at++) & 0x80 && count < 4);
            tick += delta;
            // A meta event is FF, a type, a length and that many bytes. Type 2F ends the track.
            // Clearing the running status makes the next note event bring its own status byte.
            if (byte(at) == 0xFF) {
                ended = byte(at + 1) == 0x2F;
                at += 3 + byte(at + 2);
                running = 0;
                continue;
            }
            // A byte below 80 is already the key, and the last status byte still holds.
            if (byte(at) & 0x80) {
                running = byte(at++);
            }
            // Note-on is the only channel event accepted, so a note must end as a note-on of
            // velocity 0.
            if ((running & 0xF0) != 0x90 || at + 2 > chunk_end) {
                return read;
            }
            if (track == 1) {
                read.events.push_back({tick, byte(at), byte(at + 1)});
            }
            at += 2;
        }
        if (!ended || at != chunk_end) {
            return read;
        }
        // The second track overwrites the end of the first.
        read.end = tick;
    }
    read.well_formed = at == file.size();
    return read;
}

// Walks notes and events side by side: each audible note must own the next two events, its on and
// its off.
bool midi_holds(const track_music& music)
{
    const read_back read = read_second_track(midi_file_bytes({{1, music}}));
    if (!read.well_formed) {
        return false;
    }
    std::size_t next = 0;
    for (const sounded_note& note : music.notes) {
        // A silent note has no events, but its time still shows in the ticks of later ones.
        if (note.volume == 0) {
            continue;
        }
        if (next + 2 > read.events.size()) {
            return false;
        }
        const channel_event& on = read.events[next++];
        const channel_event& off = read.events[next++];
        if (on.tick != note.start || on.key != note.pitch || on.velocity == 0 ||
            off.tick != note.start + note.length || off.key != note.pitch || off.velocity != 0) {
            return false;
        }
    }
    // No event may be left over, and a rest after the last note must survive in the track's end.
    return next == read.events.size() && read.end == music.end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const track_music music = read_note_text(text);
    if (!holds(music, size) || !midi_holds(music)) {
        std::abort();
    }
    // The MIDI file written as the text is read is the one of its notes.
    if (text.find('\n') == std::string_view::npos) {
        // A line feed inside the text would end the A line early and change its music.
        const std::string converted = "Converted MML\r\n180\r\nA " + std::string(text) + "\r\n";
        if (midi_file_of_converted(converted) != midi_file_bytes({{1, music}})) {
            std::abort();
        }
    }
    return 0;
}
