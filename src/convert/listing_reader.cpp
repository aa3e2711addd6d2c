#include "convert/listing_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "convert/listing_format.h"

namespace {

constexpr std::size_t page_size = 4096;
constexpr std::size_t buffer_size = 256 * 1024 + page_size;

const char* find_byte(const char* from, const char* to, char byte)
{
    return from < to ? static_cast<const char*>(std::memchr(from, byte, to - from)) : nullptr;
}

// Searches forwards in blocks taken from the end, each twice the one before:
// memchr is fast over long stretches without the byte, with short lines the
// last short block already holds the answer, and a long line takes few calls.
std::size_t find_last_line_feed(std::string_view bytes)
{
    for (std::size_t block_end = bytes.size(), block_size = 256; block_end > 0; block_size *= 2) {
        const std::size_t block_start = block_end - std::min(block_end, block_size);
        const char* last = nullptr;
        for (const char* found =
                 find_byte(bytes.data() + block_start, bytes.data() + block_end, '\n');
             found != nullptr; found = find_byte(found + 1, bytes.data() + block_end, '\n')) {
            last = found;
        }
        if (last != nullptr) {
            return static_cast<std::size_t>(last - bytes.data());
        }
        block_end = block_start;
    }
    return std::string_view::npos;
}

char* page_aligned(char* block)
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return block + (page_size - address % page_size) % page_size;
}

} // namespace

listing_reader::listing_reader(listing_source source, search_path path)
    : source_(std::move(source)), path_(path), allocation_(new char[buffer_size + page_size]),
      data_(page_aligned(allocation_.get()))
{
    // The first piece's length counts after a byte-order mark.
    refill(byte_order_mark_bytes.size());
    if (held().starts_with(byte_order_mark_bytes)) {
        begin_ += byte_order_mark_bytes.size();
    }
}

void listing_reader::refill(std::size_t wanted)
{
    // The kernel copies from the page cache fastest when the buffer and the
    // file share their offset within a page, so the bytes kept move to where
    // that holds for the read that follows them. Past a Ctrl-Z the bytes
    // held are kept too, for read_past_mark.
    const std::size_t kept = held_end_ - begin_;
    const std::size_t front = static_cast<std::size_t>((bytes_read_ - kept) % page_size);
    if (counts_lines_) {
        line_number();
    }
    std::memmove(data_ + front, data_ + begin_, kept);
    checked_to_ = front + (std::max(checked_to_, begin_) - begin_);
    searched_to_ = front + (std::max(searched_to_, begin_) - begin_);
    end_ = front + (end_ - begin_);
    held_end_ = front + kept;
    begin_ = front;
    counted_to_ = front;
    while (!at_end_ && end_ - begin_ < wanted) {
        const std::ptrdiff_t count = source_(std::span<char>(data_ + end_, buffer_size - end_));
        if (count <= 0) {
            failed_ = count < 0;
            at_end_ = true;
            source_ended_ = true;
            break;
        }
        bytes_read_ += static_cast<std::uint64_t>(count);
        end_ += static_cast<std::size_t>(count);
        held_end_ = end_;
        // A pipe gives what its writer has written so far: a line end among
        // it settles the piece before it, and the writer may wait to hear so
        // before it writes more. A file's reads fill the buffer and stop here
        // by size.
        if (end_ - begin_ < wanted &&
            std::memchr(data_ + end_ - static_cast<std::size_t>(count), '\n',
                        static_cast<std::size_t>(count)) != nullptr) {
            break;
        }
    }
}

std::uint64_t listing_reader::line_number()
{
    line_feeds_ +=
        count_line_feeds(std::string_view(data_ + counted_to_, begin_ - counted_to_), path_);
    counted_to_ = begin_;
    return line_feeds_ + 1;
}

void listing_reader::read_past_mark()
{
    line_number();
    begin_ = end_ + 1;
    end_ = held_end_;
    at_end_ = source_ended_;
    checked_to_ = begin_;
    searched_to_ = begin_;
}

void listing_reader::cut_at_end_mark(std::size_t limit)
{
    if (const char* const mark =
            find_byte(data_ + std::max(checked_to_, begin_), data_ + limit, end_of_data)) {
        end_ = static_cast<std::size_t>(mark - data_);
        at_end_ = true;
    }
    checked_to_ = std::min(limit, end_);
}

std::optional<std::string_view> listing_reader::read_text_line()
{
    const std::optional<std::string_view> piece = read_piece();
    if (!piece) {
        return std::nullopt;
    }
    return piece->substr(0, piece->find('\0'));
}

std::optional<std::string_view> listing_reader::read_piece()
{
    // One byte past the longest piece tells whether a CR at its end is part
    // of a CR LF, and whether an LF closes a line that just fills a piece.
    const std::size_t window_size = longest_piece + 1;
    if (end_ - begin_ < window_size && !at_end_ &&
        find_byte(data_ + begin_, data_ + end_, '\n') == nullptr) {
        refill(window_size);
    }
    cut_at_end_mark(std::min(end_, begin_ + window_size));
    const std::size_t held = end_ - begin_;
    if (held == 0) {
        return std::nullopt;
    }
    const char* const start = data_ + begin_;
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
    return std::string_view(start, text_length);
}

namespace {

// The conversion's stops: the marker lines of the wanted channels.
class marker_stops final : public line_stops {
public:
    marker_stops(channel_set wanted, search_path path) : wanted_(wanted), path_(path) {}

    bool may_stop_at(std::string_view held) const override
    {
        return may_be_wanted_marker(held, wanted_);
    }
    std::size_t find_stop(std::string_view stretch, std::size_t from) const override
    {
        const std::size_t found = find_possible_marker(stretch.substr(from), wanted_, path_);
        return found == std::string_view::npos ? found : from + found;
    }

private:
    channel_set wanted_;
    search_path path_;
};

} // namespace

void listing_reader::skip_to_possible_marker(channel_set wanted)
{
    skip_to_stop(marker_stops(wanted, path_));
}

void listing_reader::skip_to_stop(const line_stops& stops)
{
    // begin_ is always a piece start. So is every line start, and a line runs
    // on in whole pieces until its LF: within one piece's length from a piece
    // start, the only other piece starts are line starts.
    for (;;) {
        if (!at_end_ && end_ - begin_ < marker_lookahead) {
            refill(end_ - begin_ + 1);
        }
        const std::string_view held = this->held();
        if (held.empty() || stops.may_stop_at(held)) {
            return;
        }
        const std::string_view stretch = held.substr(0, longest_piece);
        // The byte before searched_to_ may still be the LF in front of a line
        // start not yet searched.
        const std::size_t from =
            std::min(stretch.size(), std::max(searched_to_, begin_ + 1) - begin_ - 1);
        if (const std::size_t found = stops.find_stop(stretch, from);
            found != std::string_view::npos) {
            begin_ += found;
            if (begin_ < end_ && data_[begin_] == end_of_data) {
                end_ = begin_;
                at_end_ = true;
            }
        } else if (const std::size_t last_line_feed = find_last_line_feed(stretch.substr(from));
                   last_line_feed != std::string_view::npos) {
            searched_to_ = begin_ + stretch.size();
            begin_ += from + last_line_feed + 1;
        } else if (stretch.size() == longest_piece || at_end_) {
            // A piece with no LF in it: the next one starts right behind it.
            begin_ += stretch.size();
        } else {
            // A long line runs on past the bytes held.
            searched_to_ = end_;
            refill(held.size() + 1);
        }
    }
}
