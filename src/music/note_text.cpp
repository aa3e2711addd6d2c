#include "music/note_text.h"

#include "music/note_reader.h"

namespace {

// Keeps the notes and tempo changes in the track's lists.
struct note_list {
    track_music& music;

    void note(std::uint64_t start, std::uint64_t length, int pitch, int volume)
    {
        music.notes.push_back({start, length, pitch, volume});
    }
    void lengthen(std::uint64_t ticks) { music.notes.back().length += ticks; }
    void tempo(std::uint64_t start, int quarters_a_minute)
    {
        music.tempo_changes.push_back({start, quarters_a_minute});
    }
};

} // namespace

track_music read_note_text(std::string_view note_text)
{
    track_music music;
    // A note takes two bytes at the least; most take three or more.
    music.notes.reserve(note_text.size() / 3);
    note_list list{music};
    note_reading::reader(note_text, list, music).read();
    return music;
}
