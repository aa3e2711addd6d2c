// The converted file read as music, for the page's piano roll, its player
// and its MIDI download. The worker copies the converted bytes into the
// buffer music_input() gives and calls read_music(); the notes, the MIDI
// file and the slips are then the page's to copy out.
#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "json_text.h"
#include "music/converted_tracks.h"
#include "music/midi_file.h"
#include "music/note_text.h"

namespace {

std::string input;
std::string midi;
std::string slips;
// Five numbers a sounding note: its start and end in seconds, its pitch, its
// volume and its channel; in the order they start, as the player takes them.
std::vector<double> notes;

struct timed_note {
    double start;
    double end;
    int pitch;
    int volume;
    int channel;
};

// Seconds from ticks under the tempo changes of every track, as a MIDI
// player takes them from the file's tempo track: 120 at the start, and at
// one tick the change of the later track.
class tempo_map {
public:
    explicit tempo_map(std::vector<tempo_change> changes)
    {
        changes.insert(changes.begin(), {0, default_tempo});
        std::stable_sort(changes.begin(), changes.end(),
                         [](const tempo_change& first, const tempo_change& second) {
                             return first.start < second.start;
                         });
        double seconds = 0;
        for (const tempo_change& change : changes) {
            if (!steps_.empty()) {
                seconds = seconds_between(steps_.back(), change.start);
                if (steps_.back().start == change.start) {
                    steps_.pop_back();
                }
            }
            // The file holds whole microseconds a quarter.
            steps_.push_back({change.start, seconds,
                              static_cast<double>(60'000'000 / change.quarters_a_minute) / 1e6});
        }
    }

    // Ticks asked for in order cost one step each, ahead or back.
    double seconds(std::uint64_t ticks)
    {
        while (next_ < steps_.size() && steps_[next_].start <= ticks) {
            ++next_;
        }
        while (next_ > 1 && steps_[next_ - 1].start > ticks) {
            --next_;
        }
        return seconds_between(steps_[next_ - 1], ticks);
    }

private:
    struct step {
        std::uint64_t start;
        double seconds;
        double seconds_a_quarter;
    };

    static double seconds_between(const step& from, std::uint64_t ticks)
    {
        return from.seconds +
            static_cast<double>(ticks - from.start) * from.seconds_a_quarter /
            static_cast<double>(ticks_per_quarter);
    }

    std::vector<step> steps_;
    std::size_t next_ = 0;
};

} // namespace

extern "C" {

// Room for `size` bytes of a converted file.
EMSCRIPTEN_KEEPALIVE char* music_input(std::size_t size)
{
    input.assign(size, '\0');
    return input.data();
}

// Reads the converted file in music_input()'s buffer.
//   slips  [channel, column, words] for each slip kept with its words, and
//          a count of the rest: {"kept":[...],"more":[[channel, count]...]}
EMSCRIPTEN_KEEPALIVE void read_music()
{
    std::vector<channel_music> channels;
    for (const converted_track& track : converted_tracks(input)) {
        channels.push_back({track.channel, read_note_text(track.note_text)});
    }
    midi = midi_file_bytes(channels);
    std::vector<tempo_change> changes;
    for (const channel_music& channel : channels) {
        changes.insert(changes.end(), channel.music.tempo_changes.begin(),
                       channel.music.tempo_changes.end());
    }
    tempo_map map(changes);
    std::vector<timed_note> timed;
    std::string kept;
    std::string more;
    for (const channel_music& channel : channels) {
        for (const sounded_note& note : channel.music.notes) {
            if (note.volume > 0) {
                timed.push_back({map.seconds(note.start), map.seconds(note.start + note.length),
                                 note.pitch, note.volume, channel.channel});
            }
        }
        for (const slip& slip : channel.music.slips) {
            kept += (kept.empty() ? "[" : ",[") + std::to_string(channel.channel) + ',' +
                std::to_string(slip.column) + ',' + quoted(slip.words) + ']';
        }
        if (channel.music.slip_count > channel.music.slips.size()) {
            more += (more.empty() ? "[" : ",[") + std::to_string(channel.channel) + ',' +
                std::to_string(channel.music.slip_count - channel.music.slips.size()) + ']';
        }
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const timed_note& first, const timed_note& second) {
                         return first.start < second.start;
                     });
    notes.clear();
    notes.reserve(timed.size() * 5);
    for (const timed_note& note : timed) {
        notes.insert(notes.end(),
                     {note.start, note.end, static_cast<double>(note.pitch),
                      static_cast<double>(note.volume), static_cast<double>(note.channel)});
    }
    slips = "{\"kept\":[" + kept + "],\"more\":[" + more + "]}";
    input = std::string();
}

EMSCRIPTEN_KEEPALIVE const double* music_notes()
{
    return notes.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t music_note_count()
{
    return notes.size() / 5;
}

EMSCRIPTEN_KEEPALIVE const char* music_midi()
{
    return midi.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t music_midi_size()
{
    return midi.size();
}

EMSCRIPTEN_KEEPALIVE const char* music_slips()
{
    return slips.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t music_slips_size()
{
    return slips.size();
}

} // extern "C"
