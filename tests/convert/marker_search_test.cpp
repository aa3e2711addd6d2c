#include "convert/marker_search.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/table_cases.h"

using namespace std::string_literals;

namespace {

using ::PrintTo;

channel_set all_but(std::initializer_list<int> channels)
{
    channel_set wanted = channel_set::all();
    for (const int channel : channels) {
        wanted.remove(channel);
    }
    return wanted;
}

struct piece_case {
    std::string name;
    std::string text;
    channel_set wanted;
    bool possible;
};

class MayBeWantedMarker : public testing::TestWithParam<piece_case> {};

TEST_P(MayBeWantedMarker, RulesOutOnlyWhatCannotBeAWantedMarker)
{
    EXPECT_EQ(may_be_wanted_marker(GetParam().text, GetParam().wanted), GetParam().possible);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MayBeWantedMarker,
    testing::Values(piece_case{"Marker", "Channel: 1\r\nnext", channel_set::all(), true},
                    piece_case{"LfOnly", "Channel: 9\nnext", channel_set::all(), true},
                    piece_case{"TwoDigits", "Channel: 16\r\n", channel_set::all(), true},
                    piece_case{"NulEndsText", "Channel: 3\0junk\n"s, channel_set::all(), true},
                    piece_case{"EndOfBytes", "Channel: 12", channel_set::all(), true},
                    piece_case{"ChannelFound", "Channel: 2\r\n", all_but({2}), false},
                    piece_case{"TwoDigitChannelFound", "Channel: 12\r\n", all_but({12}), false},
                    piece_case{"OneStillWanted", "Channel: 1\r\n",
                               all_but({10, 11, 12, 13, 14, 15, 16}), true},
                    piece_case{"Seventeen", "Channel: 17\r\n", channel_set::all(), false},
                    piece_case{"Zero", "Channel: 0\r\n", channel_set::all(), false},
                    piece_case{"LeadingZero", "Channel: 01\r\n", channel_set::all(), false},
                    piece_case{"NoBlank", "Channel:1\r\n", channel_set::all(), false},
                    piece_case{"TwoBlanks", "Channel:  1\r\n", channel_set::all(), false},
                    piece_case{"SmallC", "channel: 1\r\n", channel_set::all(), false},
                    piece_case{"BlankBehind", "Channel: 1 \r\n", channel_set::all(), false},
                    piece_case{"CrCrLf", "Channel: 1\r\r\n", channel_set::all(), false},
                    piece_case{"CrInsideLine", "Channel: 16\rA\r\n", channel_set::all(), false},
                    // The bytes held may stop anywhere; what follows may still make a marker.
                    piece_case{"CutInWord", "Chan", channel_set::all(), true},
                    piece_case{"CutBeforeNumber", "Channel: ", channel_set::all(), true},
                    piece_case{"CutAfterOne", "Channel: 1", all_but({1}), true},
                    piece_case{"CutAfterCr", "Channel: 4\r", channel_set::all(), true},
                    piece_case{"CutAfterMiss", "Chx", channel_set::all(), false}),
    row_name{});

// The first line start at which a wanted marker may stand, or the first
// Ctrl-Z, by the plain definition: byte by byte.
std::size_t first_possible(std::string_view bytes, channel_set wanted)
{
    for (std::size_t position = 0; position <= bytes.size(); ++position) {
        if (position > 0 && bytes[position - 1] == '\n' &&
            may_be_wanted_marker(bytes.substr(position), wanted)) {
            return position;
        }
        if (position < bytes.size() && bytes[position] == '\x1A') {
            return position;
        }
    }
    return std::string_view::npos;
}

class FindPossibleMarker : public testing::TestWithParam<search_path> {};

TEST_P(FindPossibleMarker, FindsTheFirstLineThatMayBeAWantedMarker)
{
    // Lines that pass the first tests and fail later ones, then a marker or
    // a Ctrl-Z, at every position against the 64-byte stretches and the end
    // of the bytes, which may cut the marker short. Among the misses: bytes
    // just past the digits and high bytes where a digit stands, channels
    // found, and a control byte behind the number that is no line end.
    const std::string misses =
        "Chorus: 1\nChannel: 2\nChannel: 17\r\nCh\nChannel:1\nChannel: 16\rA\n"
        "Channel: 3\r\r\nChannel: :\nChannel: 1?\nChannel: \xB1\nChannel: 1\xB6\n"
        "Channel: 12\nChannel: 5\x01\n";
    const channel_set wanted = all_but({2, 12});
    for (const std::string& marker :
         {"Channel: 5\r\nx"s, "Channel: 9\n"s, "Channel: 10\r\n"s, "Channel: 16\n"s,
          "Channel: 13\r\n"s, "Channel: 1\0"s, "Channel: 4\x1A"s, "ab\x1A"s}) {
        for (std::size_t lead = 0; lead < 130; ++lead) {
            // Text behind the marker brings it within the stretches that
            // are tested side by side.
            const std::string bytes =
                std::string(lead, 'C') + "\n" + misses + "\n" + marker + std::string(90, 'x');
            for (std::size_t cut = lead; cut <= bytes.size(); ++cut) {
                // A block of its own, so that the address sanitizer sees a
                // read past its end.
                const std::vector<char> block(bytes.begin(),
                                              bytes.begin() + static_cast<std::ptrdiff_t>(cut));
                const std::string_view held(block.data(), cut);
                ASSERT_EQ(find_possible_marker(held, wanted, GetParam()),
                          first_possible(held, wanted))
                    << "lead " << lead << ", cut " << cut;
            }
        }
    }
}

TEST_P(FindPossibleMarker, FindsMarkersAmongManyLinesBuiltLikeThem)
{
    // Enough lines that pass the line-start test and fail in their number,
    // or in their letters, for the search to take that test first; lines
    // that pass it, so that it goes back; and the marker or the Ctrl-Z in
    // each order of the tests, at every position against the stretches.
    std::string number_misses;
    std::string letter_misses;
    for (int line = 0; line < 24; ++line) {
        number_misses += line % 3 == 0 ? "Channel: 17\r\n"
            : line % 3 == 1            ? "Channel: 12\n"
                                       : "Channel: 16\rA\n";
        letter_misses += line % 3 == 0 ? "Chxnnel: 5\r\n"
            : line % 3 == 1            ? "Channel:x16\n"
                                       : "Channxl: 9\n";
    }
    const std::string tests_pass = "xhannel: 5\nChxnnel: 5\nChannel:16\nChannel: 3\n";
    const channel_set wanted = all_but({12});
    for (const std::string& marker : {"Channel: 5\r\n"s, "Channel: 16\n"s, "ab\x1A"s}) {
        for (const std::string& before :
             {number_misses, number_misses + tests_pass + letter_misses, letter_misses,
              letter_misses + tests_pass + number_misses}) {
            for (std::size_t lead = 0; lead < 70; ++lead) {
                const std::string bytes =
                    std::string(lead, 'C') + "\n" + before + marker + std::string(90, 'x');
                const std::vector<char> block(bytes.begin(), bytes.end());
                const std::string_view held(block.data(), block.size());
                ASSERT_EQ(find_possible_marker(held, wanted, GetParam()),
                          first_possible(held, wanted))
                    << "lead " << lead << ", " << before.size() << " bytes before the marker";
            }
        }
    }
}

TEST_P(FindPossibleMarker, PassesOverLinesOfChannelsFound)
{
    const std::string bytes = "x\nChannel: 3\nChannel: 4\r\nChannel: 3\nx";
    EXPECT_EQ(find_possible_marker(bytes, all_but({3}), GetParam()), 13u);
    EXPECT_EQ(find_possible_marker(bytes, all_but({3, 4}), GetParam()), std::string_view::npos);
}

INSTANTIATE_TEST_SUITE_P(Paths, FindPossibleMarker, testing::ValuesIn(search_paths_here()),
                         [](const testing::TestParamInfo<search_path>& info) {
                             return std::string(info.param == search_path::portable   ? "portable"
                                                    : info.param == search_path::sse2 ? "sse2"
                                                                                      : "avx2");
                         });

} // namespace
