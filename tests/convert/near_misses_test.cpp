#include "convert/near_misses.h"

#include <string>

#include <gtest/gtest.h>

#include "support/chunked_source.h"

namespace {

using namespace std::string_literals;

struct line_case {
    const char* name;
    std::string line;
    // -1: no near miss.
    int channel;
    unsigned differences;
};

class NearMissOf : public testing::TestWithParam<line_case> {};

TEST_P(NearMissOf, TellsTheChannelAndHowTheLineDiffers)
{
    const line_case& given = GetParam();
    const std::optional<near_miss> miss = near_miss_of(given.line, 7);
    if (given.channel < 0) {
        EXPECT_FALSE(miss) << "differences " << miss->differences;
        return;
    }
    ASSERT_TRUE(miss);
    EXPECT_EQ(miss->channel, given.channel);
    EXPECT_EQ(miss->differences, given.differences);
    EXPECT_EQ(miss->text, given.line);
    EXPECT_EQ(miss->line_number, 7u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NearMissOf,
    testing::Values(line_case{"SmallC", "channel: 1", 1, other_case},
                    line_case{"AllCapitals", "CHANNEL: 12", 12, other_case},
                    line_case{"BlankBefore", " Channel: 2", 2, blanks_around},
                    line_case{"BlankAndTabBehind", "Channel: 2 \t", 2, blanks_around},
                    line_case{"CrCrLf", "Channel: 3\r", 3, blanks_around},
                    line_case{"NoBlankAfterColon", "Channel:2", 2, spacing},
                    line_case{"BlankBeforeColon", "Channel : 2", 2, spacing},
                    line_case{"TwoBlanks", "Channel:  2", 2, spacing},
                    line_case{"TabAfterColon", "Channel:\t2", 2, spacing},
                    line_case{"LeadingZero", "Channel: 01", 1, leading_zero},
                    line_case{"Seventeen", "Channel: 17", 0, no_such_channel},
                    line_case{"Zero", "Channel: 0", 0, no_such_channel},
                    line_case{"ManyDigits", "Channel: 00000000000000000001", 1, leading_zero},
                    line_case{"HugeNumber", "Channel: 99999999999999999999", 0, no_such_channel},
                    line_case{"ByteOrderMark", "\xEF\xBB\xBF" "Channel: 4", 4, byte_order_mark},
                    line_case{"NulInWord", "Chan\0nel: 5"s, 5, nul_byte},
                    line_case{"SeveralAtOnce", " channel:03 ", 3, other_case | blanks_around | spacing | leading_zero},
                    line_case{"ExactMarker", "Channel: 16", -1, 0},
                    line_case{"ExactMarkerBeforeNul", "Channel: 1\0junk"s, -1, 0},
                    line_case{"NoColon", "Channel 1", -1, 0},
                    line_case{"NoNumber", "Channel:", -1, 0},
                    line_case{"WordsBehind", "Channel: 1 bass", -1, 0},
                    line_case{"OtherWord", "Chorus: 1", -1, 0},
                    line_case{"TooLong", "Channel: 1" + std::string(40, ' '), -1, 0},
                    line_case{"Empty", "", -1, 0}),
    [](const testing::TestParamInfo<line_case>& info) { return std::string(info.param.name); });

channel_set all_but(std::initializer_list<int> found)
{
    channel_set missing = channel_set::all();
    for (const int channel : found) {
        missing.remove(channel);
    }
    return missing;
}

TEST(FindNearMisses, NumbersLinesAndKeepsAFewForEachMissingChannel)
{
    std::string listing = "title\r\nchannel: 1\r\nnotes\nChannel: 2\r\nCHANNEL: 2\n";
    for (int copy = 0; copy < 5; ++copy) {
        listing += "Channel:1\r\nChannel: 17\n";
    }
    listing += "channel: 3";
    for (const std::size_t chunk : {std::size_t{5}, std::size_t{1} << 20}) {
        const std::optional<near_miss_report> report = find_near_misses(chunked_source(listing, chunk), all_but({2}));
        ASSERT_TRUE(report);
        EXPECT_EQ(report->kind, listing_kind::text);
        std::vector<std::pair<int, std::uint64_t>> got;
        for (const near_miss& miss : report->near_misses) {
            got.emplace_back(miss.channel, miss.line_number);
        }
        // Channel 2 was found, so its near miss on line 5 is not one.
        const std::vector<std::pair<int, std::uint64_t>> expected{{1, 2}, {1, 6}, {0, 7}, {1, 8}, {0, 9}, {0, 11}, {3, 16}};
        EXPECT_EQ(got, expected) << "chunk " << chunk;
        EXPECT_EQ(report->near_misses[0].text, "channel: 1");
    }
}

TEST(FindNearMisses, StopsAtTheEndOfData)
{
    const std::optional<near_miss_report> report =
        find_near_misses(chunked_source("x\nchannel: 1\n\x1A" "channel: 2\n", 3), channel_set::all());
    ASSERT_TRUE(report);
    ASSERT_EQ(report->near_misses.size(), 1u);
    EXPECT_EQ(report->near_misses[0].channel, 1);
}

TEST(FindNearMisses, ALongLineIsNoNearMissAndKeepsTheCount)
{
    const std::string listing = std::string(200000, 'x') + "channel: 1\nchannel: 1\n";
    const std::optional<near_miss_report> report = find_near_misses(chunked_source(listing, 4096), channel_set::all());
    ASSERT_TRUE(report);
    ASSERT_EQ(report->near_misses.size(), 1u);
    EXPECT_EQ(report->near_misses[0].line_number, 2u);
}

TEST(FindNearMisses, AFailedReadGivesNothing)
{
    EXPECT_FALSE(find_near_misses(chunked_source("channel: 1\n", 4, true), channel_set::all()));
}

struct kind_case {
    const char* name;
    std::string file;
    listing_kind kind;
};

class ListingKind : public testing::TestWithParam<kind_case> {};

TEST_P(ListingKind, TellsAListingFromOtherFiles)
{
    const std::optional<near_miss_report> report =
        find_near_misses(chunked_source(GetParam().file, 1000), channel_set::all());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->kind, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ListingKind,
    testing::Values(kind_case{"Empty", "", listing_kind::empty},
                    kind_case{"OnlyCtrlZ", "\x1A", listing_kind::empty},
                    kind_case{"OneLineNoLineEnd", "Channel 1", listing_kind::text},
                    kind_case{"Listing", "title\r\nchannel: 1\r\n", listing_kind::text},
                    // A picture's signature holds CR LF and a Ctrl-Z; its NUL bytes tell it.
                    kind_case{"Picture", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, listing_kind::not_text},
                    kind_case{"NulLate", std::string(2000, 'a') + "\n\0"s, listing_kind::text},
                    kind_case{"NoLineEndIn64KiB", std::string(64 * 1024, 'a') + "\n", listing_kind::not_text},
                    kind_case{"LineEndAtLastPlace", std::string(64 * 1024 - 1, 'a') + "\n", listing_kind::text}),
    [](const testing::TestParamInfo<kind_case>& info) { return std::string(info.param.name); });

} // namespace
