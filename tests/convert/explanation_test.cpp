#include "convert/explanation.h"

#include <string>

#include <gtest/gtest.h>

#include "support/chunked_source.h"
#include "support/table_cases.h"

namespace {

using ::PrintTo;

using namespace std::string_literals;

// The explanation in a line: "found 1:4" for channel 1's marker on line 4,
// "near 3:2" for a near miss of channel 3 on line 2, "past 2:3" for channel
// 2's marker on line 3 past the Ctrl-Z, then the cause and the Ctrl-Z's line.
std::string summary(const listing_explanation& explanation)
{
    std::string text;
    for (int channel = 1; channel <= channel_count; ++channel) {
        const channel_explanation& explained = explanation.channels[channel - 1];
        if (explained.found) {
            EXPECT_EQ(explained.found->note_line, explained.found->marker_line + 1);
            text += "found " + std::to_string(channel) + ":" +
                std::to_string(explained.found->marker_line) + " ";
        }
        if (explained.marker_past_end) {
            text += "past " + std::to_string(channel) + ":" +
                std::to_string(*explained.marker_past_end) + " ";
        }
    }
    for (const near_miss& miss : explanation.near_misses) {
        text +=
            "near " + std::to_string(miss.channel) + ":" + std::to_string(miss.line_number) + " ";
    }
    constexpr const char* causes[] = {"", "empty", "utf16le", "utf16be", "cr_only", "not_text"};
    text += causes[static_cast<int>(explanation.cause)];
    if (explanation.end_mark_line) {
        text += " end " + std::to_string(*explanation.end_mark_line);
    }
    return text;
}

std::string utf16_little_endian(std::string_view text)
{
    std::string wide;
    for (const char byte : text) {
        wide += byte;
        wide += '\0';
    }
    return wide;
}

std::string utf16_big_endian(std::string_view text)
{
    std::string wide;
    for (const char byte : text) {
        wide += '\0';
        wide += byte;
    }
    return wide;
}

struct explanation_case {
    const char* name;
    std::string listing;
    std::string summary;
};

class ExplainListing : public testing::TestWithParam<explanation_case> {};

TEST_P(ExplainListing, TellsWhereChannelsAreAndWhyOthersAreMissing)
{
    for (const search_path path : search_paths_here()) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
            const std::optional<listing_explanation> explanation =
                explain_listing(chunked_source(GetParam().listing, chunk), path);
            ASSERT_TRUE(explanation);
            EXPECT_EQ(summary(*explanation), GetParam().summary)
                << "chunk " << chunk << ", path " << static_cast<int>(path);
        }
    }
}

const std::string listing_text = "title\r\nchannel: 3\r\nnotes\r\nChannel: 1\r\ncdef\r\n";

INSTANTIATE_TEST_SUITE_P(
    Listings, ExplainListing,
    testing::Values(
        explanation_case{"NearMissAndFound", listing_text, "found 1:4 near 3:2 "},
        explanation_case{"Clean", "Channel: 2\nab\nChannel: 16\ncd", "found 2:1 found 16:3 "},
        // Channel 2 is found later, so its near miss on line 1 cost nothing.
        explanation_case{"FoundLater", "channel: 2\nChannel: 2\nx\n", "found 2:2 "},
        explanation_case{
            "ThreeOfEach",
            "Channel:1\nChannel:1\nChannel: 17\nChannel:1\nChannel: 0\nChannel:1\nChannel: 20\n"
            "Channel: 99\n",
            "near 1:1 near 1:2 near 0:3 near 1:4 near 0:5 near 0:7 "},
        explanation_case{"AfterAByteOrderMark",
                         "\xEF\xBB\xBF"
                         "channel: 5\n",
                         "near 5:1 "},
        explanation_case{"MarkerStartsASecondPiece", std::string(65535, 'x') + "Channel: 4\nn\n",
                         "found 4:1 "},
        explanation_case{"MarkerInsideAPiece", std::string(65534, 'x') + "Channel: 4\nn\n", ""},
        explanation_case{"MarkerBeforeANul", "Channel: 6\0tail\nn\n"s, "found 6:1 "},
        // A first line too long to be a near miss makes no file a picture.
        explanation_case{"LongFirstLine", std::string(70000, 'x') + "\nchannel: 1\n", "near 1:2 "},
        explanation_case{"MarkerPastCtrlZ",
                         "Channel: 1\na\n\x1A"
                         "Channel: 2\nb\nChannel: 3\n",
                         "found 1:1 past 2:3 past 3:5  end 3"},
        explanation_case{"CtrlZHidingNothing", "Channel: 1\na\n\x1Ajunk\n", "found 1:1 "},
        explanation_case{"Empty", "", "empty"},
        explanation_case{"OnlyAByteOrderMark", "\xEF\xBB\xBF", "empty"},
        explanation_case{"OnlyCtrlZ",
                         "\x1A"
                         "Channel: 1\n",
                         "past 1:1  end 1"},
        explanation_case{"Utf16LittleEndianWithMark",
                         "\xFF\xFE" + utf16_little_endian(listing_text), "utf16le"},
        explanation_case{"Utf16LittleEndian", utf16_little_endian(listing_text), "utf16le"},
        explanation_case{"Utf16BigEndian", utf16_big_endian(listing_text), "utf16be"},
        explanation_case{"CrOnly", "title\rChannel: 1\rcdef\rchannel: 2\r", "cr_only"},
        // A picture's signature holds CR LF and a Ctrl-Z; its NUL bytes tell it.
        explanation_case{"Picture", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "not_text"},
        explanation_case{"NulInAListing", "Channel: 1\0x\nab\n"s, "found 1:1 "},
        explanation_case{"NulInANearMiss", "Chan\0nel: 6\n"s, "near 6:1 "}),
    row_name{});

TEST(ExplainListing, AFailedReadGivesNothing)
{
    EXPECT_FALSE(explain_listing(chunked_source("channel: 1\n", 4, true)));
}

TEST(ExplainListing, StopsReadingOnceEveryChannelIsFound)
{
    std::string listing;
    for (int channel = 1; channel <= channel_count; ++channel) {
        listing += "Channel: " + std::to_string(channel) + "\nnotes\n";
    }
    // The source fails at its end, which is never reached.
    listing += std::string(1 << 20, 'x');
    EXPECT_TRUE(explain_listing(chunked_source(listing, 4096, true)));
}

TEST(TellsOfTrouble, ANearMissACauseOrAMarkerPastTheEnd)
{
    const auto trouble = [](const std::string& listing) {
        return tells_of_trouble(*explain_listing(chunked_source(listing, 64)));
    };
    EXPECT_FALSE(trouble("Channel: 1\nab\n"));
    EXPECT_TRUE(trouble("Channel: 1\nab\nchannel: 2\n"));
    EXPECT_TRUE(trouble(""));
    EXPECT_TRUE(trouble("Channel: 1\nab\n\x1A"
                        "Channel: 2\n"));
}

} // namespace
