#include "convert/listing_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t buffer_size = 256 * 1024;
constexpr char end_of_data = 0x1A;

// Every marker line starts with this; its ':' is what the fast scan looks for.
constexpr std::string_view marker_word = "Channel";
constexpr std::size_t colon_offset = marker_word.size();

const char* find_byte(const char* from, const char* to, char byte)
{
    return from < to ? static_cast<const char*>(std::memchr(from, byte, to - from)) : nullptr;
}

// Searches forwards in short blocks taken from the end: memchr is fast over
// long stretches without the byte, and with short lines the last block
// already holds the answer.
const char* find_last_byte(const char* from, const char* to, char byte)
{
    constexpr std::ptrdiff_t block_size = 256;
    for (const char* block_end = to; block_end > from;) {
        const char* const block_start = block_end - from > block_size ? block_end - block_size : from;
        const char* last = nullptr;
        for (const char* found = find_byte(block_start, block_end, byte); found != nullptr;
             found = find_byte(found + 1, block_end, byte)) {
            last = found;
        }
        if (last != nullptr) {
            return last;
        }
        block_end = block_start;
    }
    return nullptr;
}

} // namespace

listing_reader::listing_reader(listing_source source)
    : source_(std::move(source)), buffer_(new char[buffer_size])
{
}

void listing_reader::refill(std::size_t keep_from, std::size_t wanted)
{
    char* const data = buffer_.get();
    std::memmove(data, data + keep_from, end_ - keep_from);
    end_ -= keep_from;
    begin_ -= std::min(begin_, keep_from);
    while (!at_end_ && end_ < wanted) {
        const std::ptrdiff_t count = source_(std::span<char>(data + end_, buffer_size - end_));
        if (count <= 0) {
            failed_ = count < 0;
            at_end_ = true;
            break;
        }
        const char* const cut = find_byte(data + end_, data + end_ + count, end_of_data);
        if (cut != nullptr) {
            end_ = static_cast<std::size_t>(cut - data);
            at_end_ = true;
            break;
        }
        end_ += static_cast<std::size_t>(count);
    }
}

std::optional<std::string_view> listing_reader::read_text_line()
{
    // One byte past the longest piece tells whether a CR at its end is part
    // of a CR LF, and whether an LF closes a line that just fills a piece.
    const std::size_t window_size = longest_piece + 1;
    if (end_ - begin_ < window_size && !at_end_) {
        refill(begin_, window_size);
    }
    const std::size_t held = end_ - begin_;
    if (held == 0) {
        return std::nullopt;
    }
    const char* const start = buffer_.get() + begin_;
    std::size_t text_length = std::min(held, longest_piece);
    std::size_t consumed = text_length;
    if (const char* const line_feed = find_byte(start, start + std::min(held, window_size), '\n')) {
        const auto before_line_feed = static_cast<std::size_t>(line_feed - start);
        if (before_line_feed > 0 && line_feed[-1] == '\r') {
            text_length = before_line_feed - 1;
            consumed = before_line_feed + 1;
        } else if (before_line_feed < longest_piece) {
            text_length = before_line_feed;
            consumed = before_line_feed + 1;
        }
        // Otherwise the text fills the piece and the LF comes next, alone.
    }
    begin_ += consumed;
    const std::string_view text(start, text_length);
    return text.substr(0, text.find('\0'));
}

void listing_reader::skip_to_possible_marker()
{
    // `piece_start` is a known piece start with no LF in [piece_start, scanned):
    // the pieces from there on start every longest_piece bytes until the next
    // LF, because no CR LF lies among those bytes to shorten one.
    std::size_t piece_start = begin_;
    std::size_t scanned = begin_;
    std::size_t colon_from = begin_ + colon_offset;
    const auto note_line_feeds_up_to = [&](std::size_t position) {
        const char* const data = buffer_.get();
        if (const char* line_feed = find_last_byte(data + scanned, data + position, '\n')) {
            piece_start = static_cast<std::size_t>(line_feed - data) + 1;
        }
        scanned = std::max(scanned, position);
    };

    for (;;) {
        const char* const data = buffer_.get();
        const char* const colon = find_byte(data + colon_from, data + end_, ':');
        if (colon == nullptr) {
            if (at_end_) {
                begin_ = end_;
                return;
            }
            // Keep the piece that holds the last few bytes, so that a marker
            // word cut by the refill is still seen whole.
            const std::size_t keep_limit =
                std::max(piece_start, end_ - std::min(end_, colon_offset));
            note_line_feeds_up_to(keep_limit);
            const std::size_t keep_from =
                piece_start + (keep_limit - piece_start) / longest_piece * longest_piece;
            colon_from = std::max(colon_from, end_) - keep_from;
            scanned -= keep_from;
            piece_start = 0;
            refill(keep_from, end_ - keep_from + 1);
            continue;
        }
        const auto colon_position = static_cast<std::size_t>(colon - data);
        colon_from = colon_position + 1;
        const std::size_t candidate = colon_position - colon_offset;
        if (std::string_view(data + candidate, colon_offset) != marker_word) {
            continue;
        }
        note_line_feeds_up_to(candidate);
        if ((candidate - piece_start) % longest_piece == 0) {
            begin_ = candidate;
            return;
        }
    }
}
