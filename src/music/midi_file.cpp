#include "music/midi_file.h"

#include <algorithm>
#include <cstdint>

#include "music/converted_tracks.h"
#include "music/note_reader.h"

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

// The events of one track, each at its tick, none before the one before it,
// appended to a file as a chunk whose length is filled in at its end. The
// file is grown ahead and written through a cursor: a track of many notes
// is most of the run's work.
class track_events {
public:
    explicit track_events(std::string& file, std::size_t expected_size) : file_(file)
    {
        file_.append("MTrk");
        length_at_ = file_.size();
        file_.append(4, '\0');
        used_ = file_.size();
        file_.resize(used_ + expected_size);
    }

    // A channel event: its status byte is left out where it repeats the one
    // before (running status).
    void channel_event(std::uint64_t tick, char status, char first, char second)
    {
        carry_long_wait(tick);
        char* out = room(8);
        out = put_delta(out, tick - now_);
        now_ = tick;
        if (status != running_status_) {
            *out++ = status;
            running_status_ = status;
        }
        *out++ = first;
        *out++ = second;
        used_ = static_cast<std::size_t>(out - file_.data());
    }

    // A meta event of at most 127 bytes of data.
    void meta(std::uint64_t tick, char type, std::string_view data)
    {
        carry_long_wait(tick);
        char* out = room(7 + data.size());
        out = put_delta(out, tick - now_);
        now_ = tick;
        *out++ = '\xFF';
        *out++ = type;
        *out++ = static_cast<char>(data.size());
        out = std::copy(data.begin(), data.end(), out);
        used_ = static_cast<std::size_t>(out - file_.data());
        // A meta event ends running status.
        running_status_ = 0;
    }

    // Ends the chunk at `end` or at its last event, whichever is later.
    void end(std::uint64_t end)
    {
        meta(std::max(end, now_), '\x2F', {});
        file_.resize(used_);
        std::string length;
        append_number(length, used_ - length_at_ - 4, 4);
        file_.replace(length_at_, 4, length);
    }

private:
    // Where `count` more bytes go.
    char* room(std::size_t count)
    {
        if (file_.size() - used_ < count) {
            file_.resize(2 * file_.size() + count);
        }
        return file_.data() + used_;
    }

    // A delta time, seven bits a byte, the highest first.
    static char* put_delta(char* out, std::uint64_t delta)
    {
        int shift = 21;
        while (shift > 0 && (delta >> shift) == 0) {
            shift -= 7;
        }
        for (; shift > 0; shift -= 7) {
            *out++ = static_cast<char>(((delta >> shift) & 0x7F) | 0x80);
        }
        *out++ = static_cast<char>(delta & 0x7F);
        return out;
    }

    // A wait longer than one delta holds is carried by empty text events.
    void carry_long_wait(std::uint64_t tick)
    {
        while (tick - now_ > longest_delta) {
            meta(now_ + longest_delta, '\x01', {});
        }
    }

    std::string& file_;
    std::size_t length_at_;
    std::size_t used_;
    std::uint64_t now_ = 0;
    char running_status_ = 0;
};

void append_header(std::string& file, std::size_t tracks)
{
    file.append("MThd");
    append_number(file, 6, 4);
    append_number(file, 1, 2);
    append_number(file, tracks + 1, 2);
    append_number(file, ticks_per_quarter, 2);
}

void append_tempo_track(std::string& file, std::vector<tempo_change> changes, std::uint64_t end)
{
    changes.insert(changes.begin(), {0, default_tempo});
    // At one tick the last change given wins, as a player keeps the last.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const tempo_change& first, const tempo_change& second) {
                         return first.start < second.start;
                     });
    track_events events(file, changes.size() * 8 + 8);
    for (const tempo_change& change : changes) {
        std::string microseconds;
        append_number(microseconds,
                      microseconds_a_minute / static_cast<std::uint64_t>(change.quarters_a_minute),
                      3);
        events.meta(change.start, '\x51', microseconds);
    }
    events.end(end);
}

// Writes one channel's notes as a MIDI track as they come. A note ends as a
// note-on of velocity 0, so that running status carries every event after
// the first; its end is written once the next note starts, or the track
// ends, since a tie may still lengthen it.
class channel_writer {
public:
    channel_writer(std::string& file, int channel, std::size_t expected_notes,
                   std::vector<tempo_change>& tempo_changes)
        : events_(file, expected_notes * 8 + 16), status_(static_cast<char>(0x90 | (channel - 1))),
          tempo_changes_(tempo_changes)
    {
        events_.meta(0, '\x03', std::string(1, static_cast<char>('A' + channel - 1)));
    }

    void note(std::uint64_t start, std::uint64_t length, int pitch, int volume)
    {
        end_note();
        if (volume == 0) {
            return;
        }
        key_ = static_cast<char>(pitch);
        events_.channel_event(
            start, status_, key_,
            static_cast<char>((volume * 127 + loudest_volume / 2) / loudest_volume));
        note_end_ = start + length;
        sounding_ = true;
    }

    void lengthen(std::uint64_t ticks) { note_end_ += ticks; }

    void tempo(std::uint64_t start, int quarters_a_minute)
    {
        tempo_changes_.push_back({start, quarters_a_minute});
    }

    void end(std::uint64_t end)
    {
        end_note();
        events_.end(end);
    }

private:
    void end_note()
    {
        if (sounding_) {
            events_.channel_event(note_end_, status_, key_, '\0');
            sounding_ = false;
        }
    }

    track_events events_;
    const char status_;
    std::vector<tempo_change>& tempo_changes_;
    char key_ = 0;
    std::uint64_t note_end_ = 0;
    bool sounding_ = false;
};

} // namespace

std::string midi_file_bytes(const std::vector<channel_music>& channels)
{
    std::uint64_t end = 0;
    std::vector<tempo_change> changes;
    for (const channel_music& channel : channels) {
        end = std::max(end, channel.music.end);
        changes.insert(changes.end(), channel.music.tempo_changes.begin(),
                       channel.music.tempo_changes.end());
    }
    std::string file;
    append_header(file, channels.size());
    append_tempo_track(file, changes, end);
    std::vector<tempo_change> written;
    for (const channel_music& channel : channels) {
        channel_writer writer(file, channel.channel, channel.music.notes.size(), written);
        for (const sounded_note& note : channel.music.notes) {
            writer.note(note.start, note.length, note.pitch, note.volume);
        }
        writer.end(channel.music.end);
    }
    return file;
}

std::string midi_file_of_converted(std::string_view converted)
{
    // Each track is written as it is read, with no list of its notes; the
    // tempo track, which comes first, is put before them at the end.
    const std::vector<converted_track> tracks = converted_tracks(converted);
    std::uint64_t end = 0;
    std::vector<tempo_change> changes;
    std::string channel_tracks;
    channel_tracks.reserve(converted.size() * 3);
    for (const converted_track& track : tracks) {
        track_music read;
        channel_writer writer(channel_tracks, track.channel, track.note_text.size() / 3, changes);
        note_reading::reader(track.note_text, writer, read).read();
        writer.end(read.end);
        end = std::max(end, read.end);
    }
    std::string head;
    append_header(head, tracks.size());
    append_tempo_track(head, changes, end);
    return channel_tracks.insert(0, head);
}
