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

    // Passes over whole pieces that cannot be marker lines of the `wanted`
    // channels, stopping at the start of the next piece that may be one, or
    // at the end of the data. Reading every piece with read_text_line finds
    // the same marker lines; this only gets there faster.
    void skip_to_possible_marker(channel_set wanted);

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
