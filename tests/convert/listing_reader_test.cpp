/*
 * Checks how listing_reader cuts a listing into pieces, the way text-mode reading into a buffer of
 * 65,536 bytes would. Pieces are collected until the reader has none left and compared for several
 * read sizes. Further tests check that a failed read can be told from the end of the data, and
 * that each refill lands at an address matching the file offset.
 */
#include "convert/listing_reader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/chunked_source.h"
#include "support/table_cases.h"

using namespace std::string_literals;

namespace {

using ::PrintTo;

std::vector<std::string> pieces_of(const std::string& listing, std::size_t chunk)
{
    listing_reader reader(chunked_source(listing, chunk));
    std::vector<std::string> pieces;
    // The loop tests whether there is a piece, not whether it has bytes, so an empty line is kept
    // and doesn't end it.
    while (const std::optional<std::string_view> piece = reader.read_text_line()) {
        pieces.emplace_back(*piece);
    }
    return pieces;
}

std::string run(std::size_t length, char byte = 'x')
{
    return std::string(length, byte);
}

struct pieces_case {
    std::string name;
    std::string listing;
    std::vector<std::string> pieces;
};

class ReadTextLine : public testing::TestWithParam<pieces_case> {};

TEST_P(ReadTextLine, CutsLikeALineBufferOf65536Bytes)
{
    // The same pieces whether the bytes arrive at once or in small reads.
    for (const std::size_t chunk : {1u << 20, 65536u, 4099u, 7u}) {
        EXPECT_EQ(pieces_of(GetParam().listing, chunk), GetParam().pieces) << "chunk " << chunk;
    }
}

// A piece holds at most 65,535 bytes, and a CR LF counts as one. So 65,534 bytes and a CR LF just
// fit, while 65,535 fill the piece and leave the line end to make an empty one. In CrAtPieceEnd
// the first CR fills the piece and the CR LF behind it gives the empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextLine,
    testing::Values(
        pieces_case{"Empty", "", {}}, pieces_case{"LineEnds", "a\r\nb\nc", {"a", "b", "c"}},
        pieces_case{"LoneLineFeed", "\n", {""}}, pieces_case{"CrCrLf", "a\r\r\n", {"a\r"}},
        pieces_case{"LoneCr", "a\rb\r", {"a\rb\r"}},
        pieces_case{"NulEndsText", "a\0b\nc"s, {"a", "c"}},
        pieces_case{"CtrlZEndsData", "a\nb\x1A\nc\n", {"a", "b"}},
        pieces_case{"CtrlZSplitsCrLf", "a\r\x1A\n", {"a\r"}},
        pieces_case{"JustUnderPiece", run(65534) + "\n", {run(65534)}},
        pieces_case{"FillsPiece", run(65535) + "\n", {run(65535), ""}},
        pieces_case{"FillsPieceCrLf", run(65535) + "\r\n", {run(65535), ""}},
        pieces_case{"CrLfEndsPiece", run(65534) + "\r\n", {run(65534)}},
        pieces_case{"CrAtPieceEnd", run(65534) + "\r\r\n", {run(65534) + "\r", ""}},
        pieces_case{"OverPiece", run(65536), {run(65535), "x"}},
        pieces_case{"TwoPieces", run(131070) + "\nz", {run(65535), run(65535), "", "z"}}),
    row_name{});

TEST(ReadTextLine, ReportsAFailedRead)
{
    listing_reader reader(chunked_source("a\nb", 1, true));
    EXPECT_EQ(reader.read_text_line(), "a");
    // The last bytes have no line end but are still handed out before the failure shows.
    EXPECT_EQ(reader.read_text_line(), "b");
    EXPECT_EQ(reader.read_text_line(), std::nullopt);
    EXPECT_TRUE(reader.failed());
}

TEST(ListingReader, ReadsIntoTheBufferAtTheFileOffsetWithinAPage)
{
    // The kernel copies from the page cache several times slower when the
    // two offsets within a page differ. Lines of 4,000 bytes and reads of odd
    // sizes shift the bytes that each refill keeps.
    std::string listing;
    for (int line = 0; line < 300; ++line) {
        listing += std::string(3998, 'a' + line % 26) + "\r\n";
    }
    for (const bool skipping : {false, true}) {
        const listing_source chunks = chunked_source(listing, 10007);
        std::size_t given = 0;
        bool aligned = true;
        listing_reader reader([&](std::span<char> buffer) {
            // The count of bytes given so far is the file offset of this read, so it is compared
            // before the read adds to it.
            aligned =
                aligned && reinterpret_cast<std::uintptr_t>(buffer.data()) % 4096 == given % 4096;
            const std::ptrdiff_t count = chunks(buffer);
            // A negative count stands for a failed read and must not reach the unsigned sum.
            given += static_cast<std::size_t>(std::max<std::ptrdiff_t>(count, 0));
            return count;
        });
        do {
            if (skipping) {
                // The full set is passed each time, so the skipping never ends for want of
                // channels.
                reader.skip_to_possible_marker(channel_set::all());
            }
        } while (reader.read_text_line());
        // All 1,200,000 bytes were asked for, so the alignment was checked over the whole listing.
        EXPECT_EQ(given, listing.size());
        EXPECT_TRUE(aligned) << (skipping ? "skipping" : "reading every piece");
    }
}

} // namespace
