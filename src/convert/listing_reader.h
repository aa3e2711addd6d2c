#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "convert/channel_markers.h"
#include "convert/listing_format.h"
#include "convert/marker_search.h"

// Fills `buffer` with raw listing bytes: returns how many were read, 0 at the
// end of the file, or -1 when reading failed.
using listing_source = std::function<std::ptrdiff_t(std::span<char> buffer)>;

// Where a skip over the listing stops besides the line start it stands at:
// the conversion stops only where a wanted marker line may stand, the
// explanation also where a line may nearly be one.
class line_stops {
public:
    // Whether the piece that starts `held` (all of it held, or its first
    // bytes) may be one to stop at.
    virtual bool may_stop_at(std::string_view held) const = 0;
    // The first line start in `stretch` past `from` (a position just past an
    // LF) that may be one to stop at, or the first Ctrl-Z at or past `from`,
    // whichever comes first; npos when there is neither. The bytes before
    // `from` were searched before.
    virtual std::size_t find_stop(std::string_view stretch, std::size_t from) const = 0;

protected:
    ~line_stops() = default;
};

// Cuts a channel listing into line pieces in a single pass, front to back.
// CR LF reads as LF; the data ends at the end of the file or at the first
// Ctrl-Z (0x1A) byte. A byte-order mark at the very start is passed over.
// Memory stays fixed whatever the size of the listing.
class listing_reader {
public:
    explicit listing_reader(listing_source source, search_path path = fastest_search_path());

    // The text of the next piece, without its line end and cut at its first
    // NUL; nothing at the end of the data. The view lasts until the next call.
    std::optional<std::string_view> read_text_line();

    // The same piece with every byte of its text, NULs and what follows
    // them included.
    std::optional<std::string_view> read_piece();

    // Passes over whole pieces that cannot be marker lines of the `wanted`
    // channels, stopping at the start of the next piece that may be one, or
    // at the end of the data. Reading every piece with read_text_line finds
    // the same marker lines; this only gets there faster.
    void skip_to_possible_marker(channel_set wanted);

    // Passes over whole pieces as `stops` tells, as skip_to_possible_marker
    // does for its marker lines.
    void skip_to_stop(const line_stops& stops);

    // From here on counts the LFs read past, for line_number.
    void count_lines() { counts_lines_ = true; }
    bool counts_lines() const { return counts_lines_; }

    // The line that the next piece is part of, counted from 1 by LF;
    // count_lines must have been called before the first piece was read or
    // passed over.
    std::uint64_t line_number();

    // True when the data ended at a Ctrl-Z rather than at the end of the
    // file, once read_text_line has given nothing.
    bool ended_at_mark() const { return at_end_ && end_ < held_end_; }

    // Where the data ended at a Ctrl-Z, goes on reading from the byte after
    // it as if the data started there, for what stands past it.
    void read_past_mark();

    // The file offset of the next piece's first byte.
    std::uint64_t offset() const { return bytes_read_ - (held_end_ - begin_); }

    // True when a read failed; the data then ended early.
    bool failed() const { return failed_; }

private:
    std::string_view held() const { return {data_ + begin_, end_ - begin_}; }

    // Moves the bytes held to the front of the buffer, then reads until at
    // least `wanted` bytes are held, a read brings an LF, or the data ends.
    void refill(std::size_t wanted);

    // Ends the data at the first Ctrl-Z among the bytes held below `limit`.
    void cut_at_end_mark(std::size_t limit);

    listing_source source_;
    search_path path_;
    // Left uninitialised: only bytes below end_ are ever read, and a small
    // listing then touches only the pages it fills.
    std::unique_ptr<char[]> allocation_;
    // The page-aligned start of the buffer inside allocation_.
    char* data_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    // The end of the bytes held, which end_ stays below once a Ctrl-Z cut
    // the data there.
    std::size_t held_end_ = 0;
    // Where the LFs before begin_ stop being counted in line_feeds_.
    std::size_t counted_to_ = 0;
    std::uint64_t line_feeds_ = 0;
    bool counts_lines_ = false;
    // Whether the source has ended, which at_end_ also is at a Ctrl-Z.
    bool source_ended_ = false;
    // The bytes held below this hold no Ctrl-Z. Only what is read piece by
    // piece is checked here; the search finds a Ctrl-Z on its own.
    std::size_t checked_to_ = 0;
    // Line starts and Ctrl-Zs below this, from begin_ on, were searched for
    // and none may be a marker; no LF stands between begin_ and the byte
    // before this. A long line is so searched once, not again from its
    // start each time more of it is read.
    std::size_t searched_to_ = 0;
    // How many bytes the source has given, which is the file position of
    // the byte at end_.
    std::uint64_t bytes_read_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
};
