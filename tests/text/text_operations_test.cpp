/*
 * Checks the text helpers against literal results, with the command-line cases in a table and the
 * rest in one test per helper. The inputs sit on the edges: empty text, an unclosed quote, bytes
 * above 0x7F, an embedded NUL. Several checks also pin down where a returned view points, because
 * it refers to the caller's text.
 */
#include "text/text_operations.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

struct tail_case {
    std::string command_line;
    std::string tail;
};

// Found through the argument's namespace, so it must stay beside `tail_case`. PrintToString
// escapes tabs and quotes, which keeps failing rows readable.
void PrintTo(const tail_case& value, std::ostream* out)
{
    *out << testing::PrintToString(value.command_line);
}

class CommandTail : public testing::TestWithParam<tail_case> {};

TEST_P(CommandTail, GivesTheTextAfterTheProgramName)
{
    const std::string_view tail = command_tail(GetParam().command_line);
    EXPECT_EQ(tail, GetParam().tail);
    // Reads one byte past the view. That is valid because the tail runs to the end of the
    // std::string, whose terminator follows.
    EXPECT_EQ(tail.data()[tail.size()], '\0');
}

// A space outside quotes ends the program name; a tab does not, so "chan2mml\tsong.txt" has no
// tail. Quotes may open and close mid-name, and an unclosed one swallows the rest. White space
// after the arguments is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTail,
    testing::Values(
        tail_case{"chan2mml song.txt", "song.txt"},
        tail_case{"\"C:\\My Tools\\chan2mml.exe\" song.txt", "song.txt"},
        tail_case{"chan2mml\tsong.txt", ""}, tail_case{"\"chan2mml\"x song.txt", "song.txt"},
        tail_case{"\"chan2mml\"\"a b\" song.txt", "song.txt"},
        tail_case{"chan2mml \t\r\n\v\f  song.txt", "song.txt"}, tail_case{" song.txt", "song.txt"},
        tail_case{"chan2mml \"my song.txt\"  ", "\"my song.txt\"  "},
        tail_case{"chan2mml a  b\t", "a  b\t"}, tail_case{"chan2mml", ""},
        tail_case{"chan2mml   \t", ""}, tail_case{"\"chan2mml song.txt", ""}, tail_case{"", ""}));

} // namespace

TEST(TrimLeft, PassesOverLeadingSpacesOnly)
{
    const std::string_view empty;
    // Compares pointers: a view without data must come back as it is.
    EXPECT_EQ(trim_left(empty).data(), empty.data());
    EXPECT_EQ(trim_left("   "), "");
    EXPECT_EQ(trim_left("  \tx "), "\tx ");
    EXPECT_EQ(trim_left(" -x y"), "-x y");
}

TEST(LowerCopy, LowersOnlyCapitalLetters)
{
    std::string every_byte;
    for (int byte = 1; byte < 256; ++byte) {
        every_byte.push_back(static_cast<char>(byte));
    }
    // Byte n stands at index n - 1, so the capitals are the 26 bytes from 0x40.
    std::string expected = every_byte;
    expected.replace(0x40, 26, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(lower_copy(every_byte), expected);
    EXPECT_EQ(lower_copy("Song.TXT \xC4\xD6"), "song.txt \xC4\xD6");
}

TEST(JoinStrings, JoinsInOrder)
{
    EXPECT_EQ(join_strings({"song.txt", ".mml"}), "song.txt.mml");
    EXPECT_EQ(join_strings({}), "");
}

TEST(ReplaceAll, ReplacesWithoutOverlapOrRescanning)
{
    // The match at 0 becomes "b" and the search resumes at 2, where a single "a" is left.
    EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replace_all("a#b#", "#", "+"), "a+b+");
    EXPECT_EQ(replace_all("xax", "a", "aa"), "xaax");
    // An empty search text would match everywhere, so the input is returned unchanged.
    EXPECT_EQ(replace_all("abc", "", "+"), "abc");
    EXPECT_EQ(replace_all("", "#", "+"), "");
    EXPECT_EQ(replace_all("a##", "#", ""), "a");
    // The `s` suffix keeps the NUL inside the string; the "#" behind it must still be found.
    EXPECT_EQ(replace_all("a\0#"s, "#", "+"), "a\0+"s);
}
