/*
 * Turns the reader's pieces into a two-step walk: a wanted marker line sets `waiting_channel_`,
 * and the next call returns the piece after it as that channel's note.
 */
#include "convert/marker_walk.h"

std::optional<marker_walk::piece> marker_walk::next(const line_stops* stops, bool exact)
{
    if (wanted_.empty() && waiting_channel_ == 0) {
        return std::nullopt;
    }
    // Nothing is skipped while a note waits, since the note is the very next piece, whatever it
    // holds.
    if (!exact && waiting_channel_ == 0) {
        if (stops != nullptr) {
            reader_.skip_to_stop(*stops);
        } else {
            reader_.skip_to_possible_marker(wanted_);
        }
    }
    const std::uint64_t line = reader_.counts_lines() ? reader_.line_number() : 0;
    const std::optional<std::string_view> bytes = reader_.read_piece();
    if (!bytes) {
        return std::nullopt;
    }
    piece read{*bytes, bytes->substr(0, bytes->find('\0')), 0, waiting_channel_, line};
    waiting_channel_ = 0;
    // A note text may itself be a marker line, of another channel.
    if (const std::optional<int> channel = marker_channel(read.text);
        channel && wanted_.contains(*channel)) {
        // From here on, another marker line of this channel counts as ordinary text.
        wanted_.remove(*channel);
        waiting_channel_ = *channel;
        read.marker = *channel;
    }
    return read;
}
