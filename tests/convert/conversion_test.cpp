#include "convert/conversion.h"

#include <string>

#include <gtest/gtest.h>

#include "support/chunked_source.h"

using namespace std::string_literals;

namespace {

const std::string header = "Converted MML\r\n180\r\n";

struct conversion_case {
    std::string name;
    std::string listing;
    std::string channel_lines;
};

void PrintTo(const conversion_case& value, std::ostream* out)
{
    *out << value.name;
}

class ConvertListing : public testing::TestWithParam<conversion_case> {};

TEST_P(ConvertListing, WritesEachChannelFoundInOrder)
{
    const std::string expected = header + GetParam().channel_lines;
    EXPECT_EQ(convert_listing_bytes(GetParam().listing, scan_mode::exact), expected);
    EXPECT_EQ(convert_listing(chunked_source(GetParam().listing, 5), scan_mode::exact), expected);
    for (const search_path path : search_paths_here()) {
        EXPECT_EQ(convert_listing_bytes(GetParam().listing, scan_mode::fast, path), expected)
            << "path " << static_cast<int>(path);
        EXPECT_EQ(convert_listing(chunked_source(GetParam().listing, 5), scan_mode::fast, path), expected)
            << "path " << static_cast<int>(path);
    }
}

std::string run(std::size_t length)
{
    return std::string(length, 'x');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertListing,
    testing::Values(
        conversion_case{"Example",
                        "Song title\r\nChannel: 2\r\nO4 L8 C D E F# G\r\nChannel: 1\r\n"
                        "T120 O5 C2\r\nChannel: 1\r\nnever used\r\n",
                        "A t120 o5 c2\r\nB o4 l8 c d e f+ g\r\n"},
        conversion_case{"Empty", "", ""},
        conversion_case{"NoMarkers", "Channel:1\nchannel: 1\n", ""},
        conversion_case{"NoteIsAMarker", "Channel: 1\nChannel: 2\ncde\n", "A channel: 2\r\nB cde\r\n"},
        conversion_case{"AnyOrder", "Channel: 2\nx\nChannel: 1\ny\n", "A y\r\nB x\r\n"},
        conversion_case{"Lowered", "Channel: 3\nABC\n", "C abc\r\n"},
        conversion_case{"MarkerLast", "Channel: 16", "P \r\n"},
        conversion_case{"MarkerLastWithLineEnd", "Channel: 1\r\n", "A \r\n"},
        conversion_case{"MarkerThenEmptyLine", "Channel: 1\n\n", "A \r\n"},
        conversion_case{"FirstMarkerWins", "Channel: 3\na\nChannel: 3\nb\n", "C a\r\n"},
        conversion_case{"FoundChannelPassedOver", "Channel: 1\na\nChannel: 1\nChannel: 12\nb\n",
                        "A a\r\nL b\r\n"},
        conversion_case{"CrInsideMarkerLine", "Channel: 16\rA\nx\nChannel: 16\r\r\ny\n", ""},
        conversion_case{"NearMisses",
                        "Channel: 1 \n1\n Channel: 1\n2\nchannel: 1\n3\nChannel:1\n4\n"
                        "Channel: 01\n5\nChannel: 0\n6\nChannel: 17\n7\nChannel:  1\n8\n",
                        ""},
        conversion_case{"CrCrLfIsNoMarker", "Channel: 1\r\r\nx\n", ""},
        conversion_case{"LoneCrIsNoMarker", "Channel: 1\r", ""},
        conversion_case{"CrInNoteKept", "Channel: 1\r\nc\rd\r\r\n", "A c\rd\r\r\n"},
        conversion_case{"NulEndsMarker", "Channel: 1\0junk\nc\0d\n"s, "A c\r\n"},
        conversion_case{"CtrlZHidesMarker", "Channel: 1\na\n\x1A" "Channel: 2\nb\n", "A a\r\n"},
        conversion_case{"CtrlZCutsNote", "Channel: 1\nab\x1A" "cd\n", "A ab\r\n"},
        conversion_case{"HighBytes", "Channel: 1\n\xC0\xFF\x80Z#\n", "A \xC0\xFF\x80z+\r\n"},
        conversion_case{"AllSixteen",
                        "Channel: 16\np\nChannel: 15\no\nChannel: 14\nn\nChannel: 13\nm\n"
                        "Channel: 12\nl\nChannel: 11\nk\nChannel: 10\nj\nChannel: 9\ni\n"
                        "Channel: 8\nh\nChannel: 7\ng\nChannel: 6\nf\nChannel: 5\ne\n"
                        "Channel: 4\nd\nChannel: 3\nc\nChannel: 2\nb\nChannel: 1\na\n"
                        "Channel: 1\nlater\n",
                        "A a\r\nB b\r\nC c\r\nD d\r\nE e\r\nF f\r\nG g\r\nH h\r\n"
                        "I i\r\nJ j\r\nK k\r\nL l\r\nM m\r\nN n\r\nO o\r\nP p\r\n"},
        // A long line is read in pieces of 65,535 bytes, and each piece is a
        // line: a marker that starts a piece counts, one that does not is text.
        conversion_case{"MarkerStartsPiece", run(65535) + "Channel: 1\nnote\n", "A note\r\n"},
        conversion_case{"MarkerStartsThirdPiece", run(131070) + "Channel: 2\r\nnote\n",
                        "B note\r\n"},
        conversion_case{"MarkerInsidePiece", run(65534) + "Channel: 1\nnote\n", ""},
        conversion_case{"MarkerAfterCrLfPiece", run(65534) + "\r\nChannel: 1\nn\n", "A n\r\n"},
        conversion_case{"NoteIsPiece", "Channel: 4\n" + run(65536) + "\n", "D " + run(65535) + "\r\n"},
        conversion_case{"EmptyPieceAfterFullOne", "Channel: 4\n" + run(65535) + "\nChannel: 5\ny\n",
                        "D " + run(65535) + "\r\nE y\r\n"},
        conversion_case{"MarkerAfterFullPiece", run(65535) + "\nChannel: 6\nnote\n", "F note\r\n"}),
    [](const testing::TestParamInfo<conversion_case>& info) { return info.param.name; });

TEST(ConvertListing, FastScanMatchesExactAcrossRefills)
{
    // Markers placed around the reader's buffer and piece boundaries, with
    // line lengths that shift them against every read size.
    std::string listing;
    for (int line = 0; line < 40000; ++line) {
        listing += std::string(static_cast<std::size_t>(line * 7919 % 97), 'a' + line % 26);
        listing += line % 3 == 0 ? "\r\n" : "\n";
        if (line % 2503 == 1) {
            listing += "Channel: " + std::to_string(line % 16 + 1) + "\nn" + std::to_string(line) + "\n";
        }
        if (line % 9001 == 5) {
            listing += std::string(65535 * 2 - static_cast<std::size_t>(line % 11), 'q') + "Channel: 1";
        }
    }
    const std::optional<std::string> exact = convert_listing(chunked_source(listing, 1 << 20), scan_mode::exact);
    ASSERT_TRUE(exact);
    EXPECT_NE(*exact, header);
    for (const search_path path : search_paths_here()) {
        for (const std::size_t chunk : {1u << 20, 262144u, 65536u, 4093u, 61u}) {
            EXPECT_EQ(convert_listing(chunked_source(listing, chunk), scan_mode::fast, path), exact)
                << "path " << static_cast<int>(path) << ", chunk " << chunk;
        }
    }
}

TEST(ConvertListing, FailedReadGivesNothing)
{
    EXPECT_EQ(convert_listing(chunked_source("Channel: 1\nx\n", 3, true)), std::nullopt);
}

TEST(ConvertListing, StopsReadingOnceEveryChannelHasItsNote)
{
    std::string listing;
    for (int channel = 1; channel <= 16; ++channel) {
        listing += "Channel: " + std::to_string(channel) + "\nc\n";
    }
    // The failed read lies far behind the last note, so it is never reached.
    listing += std::string(1 << 20, 'x');
    EXPECT_TRUE(convert_listing(chunked_source(listing, 4096, true)));
}

} // namespace
