/*
 * Checks rewrite_note_line on single note lines: sharps become '+', a tie swallows the note
 * repeated behind it, and capitals survive until lower_copy is applied. Two further tests cover a
 * very long note and a short note following a longer one.
 */
#include "convert/note_rewriting.h"

#include <string>

#include <gtest/gtest.h>

#include "text/text_operations.h"

namespace {

struct rewrite_case {
    std::string note_line;
    std::string rewritten;
    std::string written;
};

// GoogleTest finds this by argument-dependent lookup and so names a failing case by its input
// line.
void PrintTo(const rewrite_case& value, std::ostream* out)
{
    *out << testing::PrintToString(value.note_line);
}

class RewriteNoteLine : public testing::TestWithParam<rewrite_case> {};

TEST_P(RewriteNoteLine, SharpensFoldsTiesAndKeepsCase)
{
    const std::string_view rewritten = rewrite_note_line(GetParam().note_line);
    EXPECT_EQ(rewritten, GetParam().rewritten);
    EXPECT_EQ(lower_copy(rewritten), GetParam().written);
}

// After '&' one byte is dropped, whatever it is, and then one sharp if it follows. "g4&g##8" loses
// "g#" and gives "g4&+8"; "a&&&b" loses the second '&' and the b.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteNoteLine,
    testing::Values(
        rewrite_case{"", "", ""}, rewrite_case{"c4&c8", "c4&8", "c4&8"},
        rewrite_case{"f#4&f#8", "f+4&8", "f+4&8"}, rewrite_case{"F#4&F#8", "F+4&8", "f+4&8"},
        rewrite_case{"f#4&f8", "f+4&8", "f+4&8"}, rewrite_case{"c4&c+8", "c4&8", "c4&8"},
        rewrite_case{"g4&g##8", "g4&+8", "g4&+8"},
        rewrite_case{"o4 f#8&f#8 d4", "o4 f+8&8 d4", "o4 f+8&8 d4"},
        rewrite_case{"l8 f#&f#&f#4", "l8 f+&&4", "l8 f+&&4"}, rewrite_case{"c4&&8", "c4&8", "c4&8"},
        rewrite_case{"a&&b", "a&b", "a&b"}, rewrite_case{"a&&&b", "a&&", "a&&"},
        rewrite_case{"a&b&c&d", "a&&&", "a&&&"}, rewrite_case{"&&&&", "&&", "&&"},
        rewrite_case{"&", "&", "&"}, rewrite_case{"c&", "c&", "c&"},
        rewrite_case{"c&d", "c&", "c&"}, rewrite_case{"&##x", "&x", "&x"},
        rewrite_case{"#&#", "+&", "+&"}, rewrite_case{"a&#b#", "a&b+", "a&b+"},
        rewrite_case{"c4 & c8", "c4 &c8", "c4 &c8"},
        rewrite_case{"\xC4\r\tA&#", "\xC4\r\tA&", "\xC4\r\ta&"}));

} // namespace

TEST(RewriteNoteLine, LongestNoteEndingInTieComesBackUnchanged)
{
    const std::string note = std::string(65534, 'c') + "&";
    EXPECT_EQ(rewrite_note_line(note), note);
}

TEST(RewriteNoteLine, EarlierLongerNoteLeavesNothingBehind)
{
    // Only what this call leaves behind matters, so its result is ignored.
    rewrite_note_line(std::string(1000, 'x'));
    EXPECT_EQ(rewrite_note_line("a&b"), "a&");
}
