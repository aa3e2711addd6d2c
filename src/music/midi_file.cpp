#include "music/midi_file.h"

#include <algorithm>
#include <cstdint>

#include "music/converted_tracks.h"

namespace {

// A delta time holds at most four bytes of seven bits each.
constexpr std::uint64_t longest_delta = 0x0FFFFFFF;
constexpr std::uint64_t microseconds_a_minute = 60'000'000;

void append_number(std::string& bytes, std::uint64_t value, int count)
{
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void append_variable(std::string& bytes, std::uint64_t value)
{
    char groups[4];
    int count = 0;
    do {
        groups[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        bytes.push_back(static_cast<char>(groups[--count] | 0x80));
    }
    bytes.push_back(groups[0]);
}

// The events of one track, each at its tick, none before the one before it.
class track_events {
public:
    void event(std::uint64_t tick, std::string_view data)
    {
        std::uint64_t delta = tick - now_;
        // A wait longer than one delta holds is carried by empty text events.
        while (delta > longest_delta) {
            append_variable(bytes_, longest_delta);
            bytes_.append("\xFF\x01\x00", 3);
            delta -= longest_delta;
        }
        append_variable(bytes_, delta);
        bytes_.append(data);
        now_ = tick;
    }

    void meta(std::uint64_t tick, char type, std::string_view data)
    {
        std::string event = {'\xFF', type};
        append_variable(event, data.size());
        event.append(data);
        this->event(tick, event);
    }

    // The chunk, ended at `end` or at its last event, whichever is later.
    std::string chunk(std::uint64_t end)
    {
        meta(std::max(end, now_), '\x2F', {});
        std::string chunk = "MTrk";
        append_number(chunk, bytes_.size(), 4);
        return chunk + bytes_;
    }

private:
    std::string bytes_;
    std::uint64_t now_ = 0;
};

std::string tempo_track(const std::vector<channel_music>& channels, std::uint64_t end)
{
    std::vector<tempo_change> changes = {{0, default_tempo}};
    for (const channel_music& channel : channels) {
        changes.insert(changes.end(), channel.music.tempo_changes.begin(),
                       channel.music.tempo_changes.end());
    }
    // At one tick the last change given wins, as a player keeps the last.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const tempo_change& first, const tempo_change& second) {
                         return first.start < second.start;
                     });
    track_events events;
    for (const tempo_change& change : changes) {
        std::string microseconds;
        append_number(microseconds,
                      microseconds_a_minute / static_cast<std::uint64_t>(change.quarters_a_minute),
                      3);
        events.meta(change.start, '\x51', microseconds);
    }
    return events.chunk(end);
}

std::string channel_track(const channel_music& channel)
{
    const char status_channel = static_cast<char>(channel.channel - 1);
    track_events events;
    events.meta(0, '\x03', std::string(1, static_cast<char>('A' + channel.channel - 1)));
    for (const sounded_note& note : channel.music.notes) {
        if (note.volume == 0) {
            continue;
        }
        const char key = static_cast<char>(note.pitch);
        const char velocity =
            static_cast<char>((note.volume * 127 + loudest_volume / 2) / loudest_volume);
        events.event(note.start,
                     std::string{static_cast<char>('\x90' | status_channel), key, velocity});
        events.event(note.start + note.length,
                     std::string{static_cast<char>('\x80' | status_channel), key, '\x40'});
    }
    return events.chunk(channel.music.end);
}

} // namespace

std::string midi_file_bytes(const std::vector<channel_music>& channels)
{
    std::uint64_t end = 0;
    for (const channel_music& channel : channels) {
        end = std::max(end, channel.music.end);
    }
    std::string bytes = "MThd";
    append_number(bytes, 6, 4);
    append_number(bytes, 1, 2);
    append_number(bytes, channels.size() + 1, 2);
    append_number(bytes, ticks_per_quarter, 2);
    bytes += tempo_track(channels, end);
    for (const channel_music& channel : channels) {
        bytes += channel_track(channel);
    }
    return bytes;
}

std::string midi_file_of_converted(std::string_view converted)
{
    std::vector<channel_music> channels;
    for (const converted_track& track : converted_tracks(converted)) {
        channels.push_back({track.channel, read_note_text(track.note_text)});
    }
    return midi_file_bytes(channels);
}
