/*
 * Checks explain_listing, which tells where a listing's channels are and why others are missing,
 * and the wording made from its answer. Hand-written tables boil each explanation down to one
 * string and compare that. Random listings made of marker-like lines are then explained by each
 * search path at several chunk sizes, and held to the portable path and to a plain reading of
 * every piece through marker_walk. The last tests check the words told to the user and which
 * explanations count as trouble.
 */
#include "convert/explanation.h"

#include "convert/explanation_words.h"
#include "convert/marker_walk.h"
#include "convert/near_miss_search.h"

#include <array>
#include <random>
#include <string>
#include <vector>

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
    // Indexed by the numeric value of the cause, so the order here must follow the enum's. A value
    // put in the middle of the enum needs its word at the same place, or the later causes are
    // summarised under the wrong word.
    constexpr const char* causes[] = {"",        "empty",    "utf16le", "utf16be",
                                      "cr_only", "not_text", "mark"};
    text += causes[static_cast<int>(explanation.cause)];
    // The entries above end in a blank and this one begins with one. Without a cause word between
    // them, two blanks meet, as in the expected "past 3:5  end 3"; with one there is a single
    // blank, as in "mark end 1".
    if (explanation.end_mark_line) {
        text += " end " + std::to_string(*explanation.end_mark_line);
    }
    return text;
}

// Holds for ASCII only, where each byte is one 16-bit unit with a zero high byte: "ti" becomes 74
// 00 69 00. No byte order mark is added; the row that wants one puts it in front itself.
std::string utf16_little_endian(std::string_view text)
{
    std::string wide;
    for (const char byte : text) {
        wide += byte;
        wide += '\0';
    }
    return wide;
}

// The same with the zero byte first: "ti" becomes 00 74 00 69. ASCII only.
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
        // Reads of 1 and 7 bytes split markers, byte order marks and CR LF pairs between chunks,
        // while 1 MiB holds the longest row whole. The explanation may depend neither on where the
        // chunks end nor on the search path.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
            const std::optional<listing_explanation> explanation =
                explain_listing(chunked_source(GetParam().listing, chunk), path);
            // Stops the test here on an empty result, which is dereferenced next.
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
        explanation_case{"NulInANearMiss", "\0Channel: 6\n"s, "near 6:1 "},
        // What the conversion finds past a lone CR or a Ctrl-Z, at the end.
        explanation_case{"CtrlZEndsTheLastMarker", std::string(53, 'x') + "\nChannel: 2\x1A",
                         "found 2:2 "},
        explanation_case{"LoneCrAtTheEnd", "Channel: 2\nabc\nChannel: 1\r", "found 2:1 near 1:3 "},
        explanation_case{"CtrlZFirst", "\x1Ahello world\nchannel: 1\nfoo\n", "mark end 1"},
        explanation_case{"CtrlZBetweenCrAndLf", "Channel: 1\r\x1A\nabc\n", "near 1:1 mark end 1"},
        explanation_case{"CtrlZClosingAListing", "Channel: 1\na\n\x1A", "found 1:1 "},
        explanation_case{"MarkerHiddenByACr", "Channel: 1\r\nabc\rChannel: 2\rdef\r\n",
                         "found 1:1 near 2:2 "},
        explanation_case{"NoMarkerLine", "some text\nmore\n", ""}),
    row_name{});

// The last argument makes the source fail once its bytes are handed out. The near miss was read by
// then, but an explanation of part of a listing could mislead, so the result is empty.
TEST(ExplainListing, AFailedReadGivesNothing)
{
    EXPECT_FALSE(explain_listing(chunked_source("channel: 1\n", 4, true)));
}

TEST(ExplainListing, StopsReadingOnceEveryChannelIsFound)
{
    std::string listing;
    // Each channel gets its marker line and a note, so nothing is left to look for once this
    // loop's text has been read.
    for (int channel = 1; channel <= channel_count; ++channel) {
        listing += "Channel: " + std::to_string(channel) + "\nnotes\n";
    }
    // The source fails at its end, which is never reached.
    listing += std::string(1 << 20, 'x');
    // A failed read gives an empty result, as the test above shows, so a result here proves that
    // reading stopped before the end. The 1 MiB tail spans 256 chunks of 4096 bytes, far more than
    // reading ahead by a chunk or two would use up.
    EXPECT_TRUE(explain_listing(chunked_source(listing, 4096, true)));
}

// Listings of lines that are marker lines, near misses, or differ from
// either in one part, repeated so that channels are found and near misses
// fill their quota while more of the same lines follow. About half the
// channels have no marker line, so that their near misses are kept.
std::string marker_like_listing(std::mt19937& random)
{
    // Draws evenly from the list, so a part written several times comes up more often. The bounds
    // are inclusive, hence the - 1, and the list must not be empty.
    const auto pick = [&random](const std::vector<std::string>& parts) {
        return parts[std::uniform_int_distribution<std::size_t>(0, parts.size() - 1)(random)];
    };
    const std::vector<std::string> starts = {"", "", "", " ", "\t", "\0"s, "\xEF\xBB\xBF", "x"};
    // Three of the ten are the right word, and the starts, separators and tails are weighted in
    // the same way. Without that, hardly any line would have every part right, and few marker
    // lines would come up.
    const std::vector<std::string> words = {"Channel",    "Channel", "Channel",
                                            "channel",    "CHANNEL", "Chaxnel",
                                            "Chan\0nel"s, "xhannel", "Channel\xEF\xBB\xBF",
                                            "hannel"};
    const std::vector<std::string> separators = {": ",  ": ",  ":",     ":  ", ":   ",
                                                 " : ", ":\t", ": \0"s, ":x",  ""};
    // The strings with a NUL are split before the "6" because "\06" would be read as one octal
    // escape. The s suffix keeps the NUL from ending the string.
    std::vector<std::string> numbers = {"0",
                                        "00",
                                        "01",
                                        "05",
                                        "17",
                                        "20",
                                        "99",
                                        "100",
                                        "016",
                                        "1\0"
                                        "6"s,
                                        "1\xEF\xBB\xBF"
                                        "6",
                                        "",
                                        "x"};
    // Each real channel number goes in twice, beside the 13 odd ones above: 32 of 45 draws name a
    // channel that exists.
    for (int channel = 1; channel <= channel_count; ++channel) {
        numbers.push_back(std::to_string(channel));
        numbers.push_back(std::to_string(channel));
    }
    const std::vector<std::string> tails = {"",
                                            "",
                                            "",
                                            " ",
                                            "\r",
                                            "\r\r",
                                            "  ",
                                            "\rA",
                                            "\r c",
                                            "\0"s,
                                            "\0"
                                            "6"s,
                                            "\xEF\xBB\xBF",
                                            "x",
                                            " 2",
                                            "\xFF"};
    const std::vector<std::string> ends = {"\n", "\r\n", "\r\n"};
    // One longer than the channel count, so that a channel number is its own index.
    std::array<bool, channel_count + 1> missing{};
    for (bool& channel_missing : missing) {
        channel_missing = std::uniform_int_distribution<int>(0, 1)(random) == 0;
    }
    std::string listing;
    // Can be 0, which gives an empty listing; a caller must cope with that.
    const std::size_t lines = std::uniform_int_distribution<std::size_t>(0, 400)(random);
    const bool ctrl_z = std::uniform_int_distribution<int>(0, 3)(random) == 0;
    for (std::size_t line = 0; line < lines; ++line) {
        // One line in ten is a plain note and one is nothing but 30 to 90 blanks. The other eight
        // are put together from the parts.
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
            listing += "notes cdefgab" + pick(ends);
            break;
        case 1:
            listing +=
                std::string(std::uniform_int_distribution<std::size_t>(30, 90)(random), ' ') +
                pick(ends);
            break;
        default:
            const std::string text =
                pick(starts) + pick(words) + pick(separators) + pick(numbers) + pick(tails);
            // The text is judged up to its first NUL. With no NUL, find gives npos and substr
            // takes the whole text.
            const std::optional<int> channel = marker_channel(text.substr(0, text.find('\0')));
            // A marker line of a channel chosen to be missing is dropped and not replaced, so a
            // listing may have fewer lines than were drawn. Anything that is no marker line stays,
            // whatever channel it resembles.
            if (!channel || !missing[static_cast<std::size_t>(*channel)]) {
                listing += text + pick(ends);
            }
        }
        // Put after a line's end, so it stands first on the next line. With one or two lines it
        // follows the last of them, and the listing then ends without an LF.
        if (ctrl_z && line == lines / 2) {
            listing += "\x1A";
        }
    }
    return listing;
}

// Every near miss kept, with its line, text and differences.
std::string near_miss_texts(const listing_explanation& explanation)
{
    std::string text;
    for (const near_miss& miss : explanation.near_misses) {
        text += std::to_string(miss.line_number) + " " + miss.text + " " +
            std::to_string(miss.differences) + "\n";
    }
    return text;
}

// The portable path looks at every line the vector lanes may pass over.
// Read a block at a time, the lanes know what was found in every block
// before the one they scan.
TEST(ExplainListing, EverySearchPathTellsWhatThePortableOneTells)
{
    // The fixed seed makes a failing round come again on the next run, and the round number in the
    // message tells which it was.
    std::mt19937 random(20261225);
    for (int round = 0; round < 2000; ++round) {
        const std::string listing = marker_like_listing(random);
        // Dereferenced unchecked, as this source does not fail. A listing has at most 400 lines of
        // at most 92 bytes and perhaps a Ctrl-Z, so the large chunk always holds it whole.
        const listing_explanation expected =
            *explain_listing(chunked_source(listing, 1 << 20), search_path::portable);
        for (const search_path path : search_paths_here()) {
            for (const std::size_t chunk : {std::size_t{64}, std::size_t{1} << 20}) {
                const listing_explanation explained =
                    *explain_listing(chunked_source(listing, chunk), path);
                ASSERT_EQ(summary(explained), summary(expected))
                    << "round " << round << ", path " << static_cast<int>(path) << ", chunk "
                    << chunk;
                // The summary gives only the channel and line of a near miss. This adds its text
                // and differences, so a path that finds the right line but reads it wrongly fails
                // too.
                ASSERT_EQ(near_miss_texts(explained), near_miss_texts(expected))
                    << "round " << round;
            }
        }
    }
}

// The near misses and later marker lines that reading every piece keeps,
// testing each that the prefilter's rule lets through, to hold the
// explanation's shortcuts to: what it passes over, what it remembers as
// telling nothing, and the copies of such lines it skips.
std::string kept_reading_every_piece(const std::string& listing)
{
    listing_reader reader(chunked_source(listing, 1 << 20), search_path::portable);
    // Comes before the walk starts, since the line of each piece goes into the result.
    reader.count_lines();
    marker_walk walk(reader);
    // Index 0 is for near misses whose number is no channel. They have a quota like the others,
    // but found[0] is never set, because a piece with marker 0 does not reach that assignment.
    std::array<std::size_t, channel_count + 1> counts{};
    std::array<bool, channel_count + 1> found{};
    std::array<std::uint64_t, channel_count + 1> second{};
    std::vector<near_miss> kept;
    std::string text;
    while (const std::optional<marker_walk::piece> piece = walk.next(nullptr, true)) {
        // The walk itself took this piece as a channel's marker line. From here on, near misses of
        // that channel are no longer kept.
        if (piece->marker != 0) {
            found[piece->marker] = true;
            continue;
        }
        // Reads as a marker line, though the walk did not take it as one: a further marker line of
        // a channel. Only the first such line of each channel is remembered, and 0 can mean "none
        // yet" because lines are numbered from 1.
        if (const std::optional<int> marker = marker_channel(piece->text)) {
            if (second[*marker] == 0) {
                second[*marker] = piece->line;
            }
            continue;
        }
        // Must come before near_miss_of: a piece that the prefilter refuses is not expected in the
        // explanation, even if the full test would accept it.
        if (!may_be_near_miss(piece->bytes)) {
            continue;
        }
        // The quota counts near misses as they are met. One that is dropped further down, because
        // its channel is found later, has still used up a place.
        if (std::optional<near_miss> miss = near_miss_of(piece->bytes, piece->line);
            miss && counts[miss->channel] < most_near_misses && !found[miss->channel]) {
            ++counts[miss->channel];
            kept.push_back(*miss);
        }
    }
    for (int channel = 1; channel <= channel_count; ++channel) {
        if (second[channel] != 0) {
            text +=
                "second " + std::to_string(channel) + ":" + std::to_string(second[channel]) + " ";
        }
    }
    for (const near_miss& miss : kept) {
        if (miss.channel == 0 || !found[miss.channel]) {
            text += "near " + std::to_string(miss.channel) + ":" +
                std::to_string(miss.line_number) + " " + std::to_string(miss.differences) + " ";
        }
    }
    return text;
}

// Writes the explanation's side of the comparison. Order and blanks must match those of
// kept_reading_every_piece, since the two strings are compared whole: second markers by channel
// first, then the near misses in the order kept.
std::string kept_by_the_explanation(const listing_explanation& explanation)
{
    std::string text;
    for (int channel = 1; channel <= channel_count; ++channel) {
        if (const auto& line = explanation.channels[channel - 1].second_marker) {
            text += "second " + std::to_string(channel) + ":" + std::to_string(*line) + " ";
        }
    }
    for (const near_miss& miss : explanation.near_misses) {
        text += "near " + std::to_string(miss.channel) + ":" + std::to_string(miss.line_number) +
            " " + std::to_string(miss.differences) + " ";
    }
    return text;
}

TEST(ExplainListing, KeepsWhatReadingEveryPieceKeeps)
{
    std::mt19937 random(20270104);
    for (int round = 0; round < 1000; ++round) {
        // Lines come again, in runs, as listings repeat them.
        const std::string generated = marker_like_listing(random);
        std::string listing;
        for (std::size_t start = 0; start < generated.size();) {
            // The end is one past the LF, or the end of the text when the last line has none. For
            // "ab\ncd" the first line ends at min(2, 4) + 1 = 3; for the second, find gives npos,
            // and min(npos, 4) + 1 = 5. The loop runs only while text is left, so size() - 1
            // cannot wrap.
            const std::size_t end = std::min(generated.find('\n', start), generated.size() - 1) + 1;
            const std::string line = generated.substr(start, end - start);
            // At least one copy, so no line is lost, and up to six in a row to exercise the
            // skipping of repeated lines. A Ctrl-Z at the head of a line is copied along with it.
            for (int copy = std::uniform_int_distribution<int>(1, 6)(random); copy > 0; --copy) {
                listing += line;
            }
            start = end;
        }
        // The plain reading works out no cause, so a listing that has one, such as an empty one,
        // has nothing to be compared with here.
        if (explain_listing(chunked_source(listing, 1 << 20))->cause != file_cause::none) {
            continue;
        }
        const std::string expected = kept_reading_every_piece(listing);
        for (const search_path path : search_paths_here()) {
            // 61 is odd, so chunk ends keep moving against any block whose size is a power of two,
            // unlike the 64 of the test above.
            for (const std::size_t chunk : {std::size_t{61}, std::size_t{1} << 20}) {
                ASSERT_EQ(
                    kept_by_the_explanation(*explain_listing(chunked_source(listing, chunk), path)),
                    expected)
                    << "round " << round << ", path " << static_cast<int>(path) << ", chunk "
                    << chunk;
            }
        }
    }
}

// The slips people make most when writing a marker line by hand, each
// named in its own words, with the line it stands on.
struct slip_case {
    const char* name;
    std::string listing;
    std::string told;
};

class Slips : public testing::TestWithParam<slip_case> {};

TEST_P(Slips, AreEachNamedInTheirOwnWords)
{
    const std::optional<listing_explanation> explanation =
        explain_listing(chunked_source(GetParam().listing, 64));
    ASSERT_TRUE(explanation);
    std::string told;
    for (const told_line& line : told_lines(*explanation)) {
        told += std::to_string(line.line) + ": " + line.words + "\n";
    }
    EXPECT_EQ(told, GetParam().told);
}

const std::string found_first = "Channel: 9\nn\n";
// What found_first adds to the answer. A change to one needs the same change to the other.
const std::string nine = "1: channel 9\n";

INSTANTIATE_TEST_SUITE_P(
    Listings, Slips,
    testing::Values(
        slip_case{"NoColon", found_first + "Channel 1\n",
                  nine +
                      "3: channel 1 missing: \"Channel 1\" nearly is its marker line (no colon)\n"},
        slip_case{"NoColonSmallC", found_first + "channel 1\n",
                  nine +
                      "3: channel 1 missing: \"channel 1\" nearly is its marker line (other "
                      "capitals, no colon)\n"},
        slip_case{"ColonAfterTheNumber", found_first + "Channel 1:\n",
                  nine +
                      "3: channel 1 missing: \"Channel 1:\" nearly is its marker line (the colon "
                      "after the number)\n"},
        slip_case{"Sign", found_first + "Channel #1\n",
                  nine +
                      "3: channel 1 missing: \"Channel #1\" nearly is its marker line (no colon, "
                      "a # before the number)\n"},
        slip_case{"ShortWord", found_first + "Ch: 1\n",
                  nine +
                      "3: channel 1 missing: \"Ch: 1\" nearly is its marker line (the word cut "
                      "short)\n"},
        slip_case{"WordsAfter", found_first + "Channel: 1 (piano)\n",
                  nine +
                      "3: channel 1 missing: \"Channel: 1 (piano)\" nearly is its marker line "
                      "(words after the number)\n"},
        slip_case{"DashAndWords", found_first + "Channel: 1 - Piano\n",
                  nine +
                      "3: channel 1 missing: \"Channel: 1 - Piano\" nearly is its marker line "
                      "(words after the number)\n"},
        slip_case{"NoBlankAndWords", found_first + "Channel:1 piano\n",
                  nine +
                      "3: channel 1 missing: \"Channel:1 piano\" nearly is its marker line (not "
                      "one blank after the colon, words after the number)\n"},
        slip_case{"FullStop", found_first + "Channel: 1.\n",
                  nine +
                      "3: channel 1 missing: \"Channel: 1.\" nearly is its marker line (a full "
                      "stop after the number)\n"},
        slip_case{"InQuotes", found_first + "\"Channel: 1\"\n",
                  nine +
                      "3: channel 1 missing: \"\"Channel: 1\"\" nearly is its marker line (in "
                      "quotes)\n"},
        slip_case{"InBackQuotes", found_first + "`Channel: 1`\n",
                  nine +
                      "3: channel 1 missing: \"`Channel: 1`\" nearly is its marker line (in "
                      "quotes)\n"},
        slip_case{"NumberInWords", found_first + "Channel: one\n",
                  nine +
                      "3: channel 1 missing: \"Channel: one\" nearly is its marker line (the "
                      "number in words)\n"},
        slip_case{"BlanksPastTheFortieth", found_first + "channel: 1" + std::string(31, ' ') + "\n",
                  nine + "3: channel 1 missing: \"channel: 1" + std::string(30, ' ') +
                      "\"... nearly is its marker line (other capitals, blanks around it)\n"},
        slip_case{"BlankBeforeTheColon", found_first + "Channel : 1\n",
                  nine +
                      "3: channel 1 missing: \"Channel : 1\" nearly is its marker line (a blank "
                      "before the colon)\n"},
        slip_case{"CrCrLf", found_first + "Channel: 3\r\r\n",
                  nine +
                      "3: channel 3 missing: \"Channel: 3<CR>\" nearly is its marker line (a CR "
                      "after it)\n"},
        slip_case{"CrBefore", found_first + "\rChannel: 3\n",
                  nine +
                      "3: channel 3 missing: \"<CR>Channel: 3\" nearly is its marker line (a CR "
                      "before it)\n"},
        slip_case{
            "CrInsideTheNote", "Channel: 1\r\nabc\rChannel: 2\rdef\r\n",
            "1: channel 1\n2: channel 2 missing: a CR that does not end the line: the marker on "
            "line 3 is part of line 2's note\n"},
        slip_case{"SecondMarkerLine", "Channel: 1\na\nChannel: 1\nb\n",
                  "1: channel 1\n3: a second marker line of channel 1, ignored\n"},
        slip_case{"MarkerOnTheLastLine", "Channel: 2\nx\nChannel: 1",
                  "3: channel 1, its note line is missing: the note is empty\n"
                  "1: channel 2\n"},
        slip_case{"NoMarkerLine", "title\nnotes\n", "0: no channel found\n"},
        slip_case{"CtrlZFirst", "\x1Ahello world\nchannel: 1\nfoo\n",
                  "0: no channel found\n1: the data ends at a Ctrl-Z on line 1, and nothing after "
                  "it is read: remove the Ctrl-Z\n"},
        slip_case{"MarkerPastTheCtrlZ",
                  "Channel: 1\na\n\x1A"
                  "Channel: 2\nb\n",
                  "1: channel 1\n3: channel 2 missing: its marker line stands past the Ctrl-Z on "
                  "line 3, which ends the data: remove the Ctrl-Z\n"},
        slip_case{"NoSuchChannel", found_first + "Channel:17\n",
                  nine +
                      "3: \"Channel:17\" nearly is a marker line (not one blank after the colon, "
                      "no such channel: channels are 1 to 16)\n"}),
    row_name{});

TEST(TellsOfTrouble, ANearMissACauseOrAMarkerPastTheEnd)
{
    // Takes the explanation without a check, so it is only for listings whose source does not
    // fail.
    const auto trouble = [](const std::string& listing) {
        return tells_of_trouble(*explain_listing(chunked_source(listing, 64)));
    };
    EXPECT_FALSE(trouble("Channel: 1\nab\n"));
    EXPECT_TRUE(trouble("Channel: 1\nab\nchannel: 2\n"));
    EXPECT_TRUE(trouble(""));
    // Trouble although the summary of such a listing, in NoMarkerLine above, names no cause:
    // finding no channel at all is enough.
    EXPECT_TRUE(trouble("no marker line\n"));
    // A second marker line and a marker with no note after it are put into words, as the Slips
    // rows show, but do not count as trouble.
    EXPECT_FALSE(trouble("Channel: 1\nab\nChannel: 1\ncd\nChannel: 2"));
    // Up to the Ctrl-Z this is the listing of the first check, so the marker line behind it alone
    // makes the difference.
    EXPECT_TRUE(trouble("Channel: 1\nab\n\x1A"
                        "Channel: 2\n"));
}

} // namespace
