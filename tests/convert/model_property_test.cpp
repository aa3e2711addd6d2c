/*
 * Draws random listings and compares two results with a plain model that serves as the reference:
 * the converted text, and the line number of each channel's marker. The generator starts from a
 * fixed seed and hands one listing per round to a test, which runs it through each search path
 * that search_paths_here returns. The same bytes also arrive in chunks of varying size, so a
 * result must not depend on where a chunk ends. The last test takes three handwritten listings
 * instead and puts one odd byte at each offset in turn.
 */
#include <array>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/conversion.h"
#include "convert/explanation.h"
#include "support/chunked_source.h"
#include "support/naive_model.h"

using namespace std::string_literals;

namespace {

// Listings built to hit the reader's edges: every marker and its near
// misses, odd line ends, NUL and Ctrl-Z, tie and sharp runs, high bytes, and
// lines around the 65,535-byte piece length with markers on and beside the
// piece boundaries.
class listing_generator {
public:
    explicit listing_generator(std::uint64_t seed) : random_(seed) {}

    // Joins 0 to 39 elements, each followed by a drawn line end; with 0 the listing is empty.
    std::string listing()
    {
        std::string listing;
        const bool long_lines = pick(8) == 0;
        const bool ctrl_z = pick(10) == 0;
        for (std::size_t element = pick(40); element > 0; --element) {
            // With five choices the default branch is out of reach, so the runs of 65,530 bytes
            // and more turn up only in the one listing in eight that has long_lines set.
            switch (pick(long_lines ? 6 : 5)) {
            case 0:
            case 1:
                listing += "Channel: " + std::to_string(pick(16) + 1);
                break;
            case 2:
                listing += near_misses[pick(near_misses.size())];
                break;
            case 3:
            case 4:
                listing += note_text(ctrl_z);
                break;
            default:
                // At the start of a line, a run of 65,535 bytes makes a glued marker begin the
                // second piece. After 65,530 bytes the first piece ends with "Chann" and the
                // second begins with "el: ".
                listing += std::string(long_lengths[pick(long_lengths.size())], "x#&"[pick(3)]);
                if (pick(2) == 0) {
                    // Glued on: the marker starts a piece or lies inside one.
                    listing += "Channel: " + std::to_string(pick(16) + 1);
                }
            }
            listing += line_ends[pick(line_ends.size())];
        }
        return listing;
    }

private:
    std::size_t pick(std::size_t count)
    {
        // Both bounds are included, so pick(3) gives 0, 1 or 2. The count must be at least 1,
        // since 0 - 1 wraps to the largest size_t. Each call advances the shared random state, so
        // an added or reordered pick changes the listings drawn after it.
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    std::string note_text(bool ctrl_z)
    {
        // The s suffix keeps the NUL at the end as one of the bytes to draw. A repeated character
        // is drawn more often, such as & with three entries.
        static const std::string bytes = "##&&&++cdefgCDEFG48 \t\r\x80\xFF\0"s;
        std::string text;
        for (std::size_t length = pick(12); length > 0; --length) {
            text += bytes[pick(bytes.size())];
        }
        if (ctrl_z && pick(20) == 0) {
            text += '\x1A';
        }
        return text;
    }

    // The last entry needs its s suffix: as a plain literal it would end at the NUL and lose the
    // x.
    static inline const std::array<std::string, 10> near_misses = {
        "Channel: 01", "Channel: 17", "Channel: 0",  "channel: 1", "Channel: 1 ",
        " Channel: 2", "Channel:1",   "Channel:  1", "CHANNEL: 3", "Channel: 1\0x"s};
    // The doubled entries make LF and CR LF two draws in eight each. The empty one leaves the next
    // element on the same line.
    static inline const std::array<std::string, 8> line_ends = {"\n",     "\n", "\r\n", "\r\n",
                                                                "\r\r\n", "\r", "",     "\n\n"};
    static inline const std::array<std::size_t, 9> long_lengths = {
        65533, 65534, 65535, 65536, 65530, 131069, 131070, 131071, 196605};

    std::mt19937_64 random_;
};

TEST(NaiveModel, AgreesWithTheConversionOnAdversarialListings)
{
    listing_generator generator(20261222);
    // Chunk sizes have a generator of their own, so drawing them does not shift the sequence of
    // listings.
    std::mt19937 chunks(7);
    for (int round = 0; round < 3000; ++round) {
        const std::string listing = generator.listing();
        const std::string expected = naive_model::convert(listing);
        // The range reaches past 65,535, so a chunk may be smaller or larger than a piece.
        const std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, 70000)(chunks);
        ASSERT_EQ(convert_listing_bytes(listing, scan_mode::exact), expected) << "round " << round;
        for (const search_path path : search_paths_here()) {
            ASSERT_EQ(convert_listing_bytes(listing, scan_mode::fast, path), expected)
                << "round " << round << ", path " << static_cast<int>(path);
            ASSERT_EQ(convert_listing(chunked_source(listing, chunk), scan_mode::fast, path),
                      expected)
                << "round " << round << ", path " << static_cast<int>(path) << ", chunk " << chunk;
        }
    }
}

// The line of each channel's marker as the explanation finds it, 0 for a
// missing channel.
std::vector<std::uint64_t> explained_marker_lines(const std::string& listing, std::size_t chunk,
                                                  search_path path)
{
    const std::optional<listing_explanation> explanation =
        explain_listing(chunked_source(listing, chunk), path);
    // An ASSERT macro cannot stand in a function that returns a value, so a missing explanation is
    // only recorded here. The loop condition then keeps the empty optional from being read, and
    // the lines stay 0.
    EXPECT_TRUE(explanation);
    std::vector<std::uint64_t> lines(channel_count, 0);
    for (int channel = 1; explanation && channel <= channel_count; ++channel) {
        if (const auto& found = explanation->channels[channel - 1].found) {
            lines[channel - 1] = found->marker_line;
        }
    }
    return lines;
}

TEST(Explanation, FindsTheChannelsAndLinesTheConversionFinds)
{
    listing_generator generator(20261225);
    std::mt19937 chunks(11);
    for (int round = 0; round < 3000; ++round) {
        const std::string listing = generator.listing();
        const std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, 70000)(chunks);
        const std::vector<std::uint64_t> expected = naive_model::marker_lines(listing);
        for (const search_path path : search_paths_here()) {
            ASSERT_EQ(explained_marker_lines(listing, chunk, path), expected)
                << "round " << round << ", chunk " << chunk << ", path " << static_cast<int>(path);
        }
    }
}

// A Ctrl-Z or a lone CR at every offset across the first two 64-byte
// blocks of listings whose lines end near there, as vector searches take
// their bytes: the explanation's channels and lines stay the conversion's.
TEST(Explanation, AgreesWithTheConversionWhereverACtrlZOrALoneCrStands)
{
    // In the first listing the marker for channel 2 fills bytes 54 to 63, so its LF is the first
    // byte of the second block. In the third, the lower-case near miss starts at byte 62 and
    // crosses that boundary.
    const std::vector<std::string> listings = {
        std::string(53, 'x') + "\nChannel: 2\nnote\nChannel: 1\r\n",
        "Channel: 2\nabc\nChannel: 1\r\nc\nChannel: 3\n" + std::string(90, 'y') + "\nChannel: 4",
        std::string(60, 'z') + "\r\nchannel: 5\r\nChannel: 5\r\nn\r\nChannel: 6\r\n\r\n",
    };
    for (const std::string& base : listings) {
        // The last offset may equal the size, which puts the byte behind the end of the listing.
        for (std::size_t offset = 0; offset <= std::min<std::size_t>(base.size(), 128); ++offset) {
            for (const char inserted : {'\x1A', '\r'}) {
                for (const bool replace : {false, true}) {
                    std::string listing = base;
                    // At offset == size there is no byte to replace, so that pass inserts as well.
                    if (replace && offset < listing.size()) {
                        listing[offset] = inserted;
                    } else {
                        listing.insert(offset, 1, inserted);
                    }
                    const std::vector<std::uint64_t> expected = naive_model::marker_lines(listing);
                    for (const search_path path : search_paths_here()) {
                        // Byte by byte, one block at a time, and a chunk larger than the whole
                        // listing.
                        for (const std::size_t chunk :
                             {std::size_t{1}, std::size_t{64}, std::size_t{1} << 20}) {
                            ASSERT_EQ(explained_marker_lines(listing, chunk, path), expected)
                                << "offset " << offset << ", byte " << int{inserted} << ", path "
                                << static_cast<int>(path) << ", chunk " << chunk;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
