/*
 * Checks the conversion of a listing to MML through its two entrances: convert_listing_bytes takes
 * the whole listing at once, convert_listing pulls it from a source in reads of a chosen size. The
 * exact scan sets the standard, and the fast scan must give the same bytes on each search path
 * this machine has. The remaining tests cover a source that fails, the early end of reading, and
 * the name of the converted file.
 */
#include "convert/conversion.h"
#include "convert/converted_name.h"

#include <string>

#include <gtest/gtest.h>

#include "support/chunked_source.h"
#include "support/conversion_cases.h"

namespace {

const std::string header = "Converted MML\r\n180\r\n";

class ConvertListing : public testing::TestWithParam<conversion_case> {};

TEST_P(ConvertListing, GivesTheConvertedFileOnEveryPath)
{
    const conversion_case& given = GetParam();
    EXPECT_EQ(convert_listing_bytes(given.listing, scan_mode::exact), given.converted);
    EXPECT_EQ(convert_listing(chunked_source(given.listing, 5), scan_mode::exact), given.converted);
    for (const search_path path : search_paths_here()) {
        EXPECT_EQ(convert_listing_bytes(given.listing, scan_mode::fast, path), given.converted)
            << "path " << static_cast<int>(path);
        EXPECT_EQ(convert_listing(chunked_source(given.listing, 5), scan_mode::fast, path),
                  given.converted)
            << "path " << static_cast<int>(path);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertListing, testing::ValuesIn(conversion_cases(CHAN2MML_CASES)),
                         [](const testing::TestParamInfo<conversion_case>& info) {
                             return test_name(info.param);
                         });

TEST(ConvertListing, FastScanMatchesExactAcrossRefills)
{
    // Markers placed around the reader's buffer and piece boundaries, with
    // line lengths that shift them against every read size.
    std::string listing;
    for (int line = 0; line < 40000; ++line) {
        // 7919 % 97 is 62, so the lengths run 0, 62, 27 and so on, and take each value from 0 to
        // 96 once in 97 lines.
        listing += std::string(static_cast<std::size_t>(line * 7919 % 97), 'a' + line % 26);
        listing += line % 3 == 0 ? "\r\n" : "\n";
        if (line % 2503 == 1) {
            listing.append("Channel: ").append(std::to_string(line % 16 + 1));
            listing.append("\nn").append(std::to_string(line)).append("\n");
        }
        if (line % 9001 == 5) {
            listing +=
                std::string(65535 * 2 - static_cast<std::size_t>(line % 11), 'q') + "Channel: 1";
        }
    }
    const std::optional<std::string> exact =
        convert_listing(chunked_source(listing, 1 << 20), scan_mode::exact);
    ASSERT_TRUE(exact);
    // With nothing but the header, equal results would prove nothing about finding markers.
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
    // Channel 1 has its note before the source fails, yet the part converted so far must not be
    // returned.
    EXPECT_EQ(convert_listing(chunked_source("Channel: 1\nx\n", 3, true)), std::nullopt);
}

TEST(ConvertListing, StopsReadingOnceEveryChannelHasItsNote)
{
    std::string listing;
    for (int channel = 1; channel <= 16; ++channel) {
        listing.append("Channel: ").append(std::to_string(channel)).append("\nc\n");
    }
    // The failed read lies far behind the last note, so it is never reached.
    listing += std::string(1 << 20, 'x');
    EXPECT_TRUE(convert_listing(chunked_source(listing, 4096, true)));
}

TEST(ConvertedFileName, IsTheListingsNameLoweredWithMml)
{
    // Only A to Z are lowered: other bytes, UTF-8 among them, stay as they are.
    EXPECT_EQ(converted_file_name("Song.TXT"), "song.txt.mml");
    EXPECT_EQ(converted_file_name("\xC3\x89T\xC3\x89.txt"), "\xC3\x89t\xC3\x89.txt.mml");
    // The ending is added behind the whole name and replaces none, so an empty name leaves just
    // the ending.
    EXPECT_EQ(converted_file_name(""), ".mml");
}

} // namespace
