/*
 * Runs near_miss_of over a table of single lines and compares the channel and the set of
 * differences it reports. A row tells either the exact result or, with a negative channel, that
 * the line must give none. The kept text, the cut flag and the line number are not in the table;
 * the test derives them from the line itself.
 */
#include "convert/near_misses.h"

#include <string>

#include <gtest/gtest.h>

#include "support/table_cases.h"

namespace {

using ::PrintTo;

using namespace std::string_literals;

struct line_case {
    const char* name;
    // A std::string, so that rows written with the s suffix keep their NUL and the bytes behind
    // it.
    std::string line;
    // -1: no near miss.
    int channel;
    // Flags joined with |, compared as a whole: an extra flag fails the row just as a missing one
    // does. Not looked at when channel is negative.
    std::uint32_t differences;
};

class NearMissOf : public testing::TestWithParam<line_case> {};

TEST_P(NearMissOf, TellsTheChannelAndHowTheLineDiffers)
{
    const line_case& given = GetParam();
    // The 7 only has to come back unchanged in line_number.
    const std::optional<near_miss> miss = near_miss_of(given.line, 7);
    if (given.channel < 0) {
        // The message is evaluated only if the check fails, that is, when miss holds a value to
        // read.
        EXPECT_FALSE(miss) << "differences " << miss->differences;
        return;
    }
    ASSERT_TRUE(miss);
    EXPECT_EQ(miss->channel, given.channel);
    EXPECT_EQ(miss->differences, given.differences);
    EXPECT_EQ(miss->text, given.line.substr(0, longest_near_miss));
    // A line of exactly longest_near_miss bytes is kept whole and does not count as cut.
    EXPECT_EQ(miss->cut, given.line.size() > longest_near_miss);
    EXPECT_EQ(miss->line_number, 7u);
}

// In " channel:03 " the small c gives other_case, the outer blanks blanks_around, the missing
// blank after the colon spacing, and the 0 leading_zero. Channel 0 goes with no_such_channel, also
// for a number of twenty nines, which is too large for 64 bits. The byte order mark is a literal
// of its own because the C of "Channel" would be read as another hex digit of \xBF. Of the two
// rows with 40 blanks, the first is told by its beginning and its final x goes unreported; in the
// second the word comes too late.
INSTANTIATE_TEST_SUITE_P(
    Lines, NearMissOf,
    testing::Values(
        line_case{"SmallC", "channel: 1", 1, other_case},
        line_case{"AllCapitals", "CHANNEL: 12", 12, other_case},
        line_case{"BlankBefore", " Channel: 2", 2, blanks_around},
        line_case{"BlankAndTabBehind", "Channel: 2 \t", 2, blanks_around},
        line_case{"CrCrLf", "Channel: 3\r", 3, cr_after},
        line_case{"CrBefore", "\rChannel: 3", 3, cr_before},
        line_case{"NoBlankAfterColon", "Channel:2", 2, spacing},
        line_case{"BlankBeforeColon", "Channel : 2", 2, blank_before_colon},
        line_case{"TwoBlanks", "Channel:  2", 2, spacing},
        line_case{"TabAfterColon", "Channel:\t2", 2, spacing},
        line_case{"LeadingZero", "Channel: 01", 1, leading_zero},
        line_case{"Seventeen", "Channel: 17", 0, no_such_channel},
        line_case{"Zero", "Channel: 0", 0, no_such_channel},
        line_case{"ManyDigits", "Channel: 00000000000000000001", 1, leading_zero},
        line_case{"HugeNumber", "Channel: 99999999999999999999", 0, no_such_channel},
        line_case{"ByteOrderMark",
                  "\xEF\xBB\xBF"
                  "Channel: 4",
                  4, byte_order_mark},
        line_case{"NulInWord", "Chan\0nel: 5"s, 5, nul_byte},
        line_case{"SeveralAtOnce", " channel:03 ", 3,
                  other_case | blanks_around | spacing | leading_zero},
        line_case{"ExactMarker", "Channel: 16", -1, 0},
        line_case{"ExactMarkerBeforeNul", "Channel: 1\0junk"s, -1, 0},
        line_case{"NoColon", "Channel 1", 1, no_colon}, line_case{"NoNumber", "Channel:", -1, 0},
        line_case{"WordsBehind", "Channel: 1 bass", 1, words_after_number},
        line_case{"OtherWord", "Chorus: 1", -1, 0},
        line_case{"LongerThanItsFirstBytesTell", "channel: 1" + std::string(40, ' ') + "x", 1,
                  other_case | blanks_around},
        line_case{"TooLongToTell", std::string(40, ' ') + "Channel: 1", -1, 0},
        line_case{"ColonAfterNumber", "Channel 1:", 1, colon_after_number},
        line_case{"Sign", "Channel #1", 1, no_colon | sign_before_number},
        line_case{"ShortWord", "Ch: 1", 1, short_word},
        line_case{"ShortWordBeforeOtherWord", "Chorus: 1", -1, 0},
        line_case{"InQuotes", "\"Channel: 1\"", 1, in_quotes},
        line_case{"InBackQuotes", "`Channel: 1`", 1, in_quotes},
        line_case{"NumberInWords", "Channel: Sixteen", 16, number_in_words},
        line_case{"FullStop", "Channel: 1.", 1, stop_after_number},
        line_case{"CrInsideAfterMarker", "Channel: 2\rabc", 2, cr_inside_line},
        line_case{"CrHidesMarker", "abc\rChannel: 2\rdef", 2, cr_inside_line},
        line_case{"WordAloneHasNoNumber", "Channel", -1, 0}, line_case{"Empty", "", -1, 0}),
    row_name{});

} // namespace
