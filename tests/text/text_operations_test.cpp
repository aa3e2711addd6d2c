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

void PrintTo(const tail_case& value, std::ostream* out)
{
    *out << testing::PrintToString(value.command_line);
}

class CommandTail : public testing::TestWithParam<tail_case> {};

TEST_P(CommandTail, GivesTheTextAfterTheProgramName)
{
    const std::string_view tail = command_tail(GetParam().command_line);
    EXPECT_EQ(tail, GetParam().tail);
    EXPECT_EQ(tail.data()[tail.size()], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTail,
    testing::Values(
        tail_case{"chan2mml song.txt", "song.txt"},
        tail_case{"\"C:\\My Tools\\chan2mml.exe\" song.txt", "song.txt"},
        tail_case{"chan2mml\tsong.txt", ""},
        tail_case{"\"chan2mml\"x song.txt", "song.txt"},
        tail_case{"\"chan2mml\"\"a b\" song.txt", "song.txt"},
        tail_case{"chan2mml \t\r\n\v\f  song.txt", "song.txt"},
        tail_case{" song.txt", "song.txt"},
        tail_case{"chan2mml \"my song.txt\"  ", "\"my song.txt\"  "},
        tail_case{"chan2mml a  b\t", "a  b\t"},
        tail_case{"chan2mml", ""},
        tail_case{"chan2mml   \t", ""},
        tail_case{"\"chan2mml song.txt", ""},
        tail_case{"", ""}));

} // namespace

TEST(TrimLeft, PassesOverSpacesAndTheFurtherByteOnly)
{
    const std::string_view empty;
    EXPECT_EQ(trim_left(empty, ' ').data(), empty.data());
    EXPECT_EQ(trim_left("   ", ' '), "");
    EXPECT_EQ(trim_left("  \tx ", ' '), "\tx ");
    EXPECT_EQ(trim_left("-- -x", '-'), "x");
}

TEST(LowerCopy, LowersOnlyCapitalLetters)
{
    const std::string every_byte = [] {
        std::string bytes;
        for (int byte = 1; byte < 256; ++byte) {
            bytes.push_back(static_cast<char>(byte));
        }
        return bytes;
    }();
    const std::string_view lowered = lower_copy(every_byte);
    ASSERT_EQ(lowered.size(), every_byte.size());
    for (std::size_t index = 0; index < every_byte.size(); ++index) {
        const char byte = every_byte[index];
        const char expected = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte;
        EXPECT_EQ(lowered[index], expected) << "byte " << index + 1;
    }
}

TEST(JoinStrings, JoinsInOrder)
{
    EXPECT_EQ(join_strings({"song.txt", ".mml"}), "song.txt.mml");
    EXPECT_EQ(join_strings({}), "");
}

TEST(ReplaceAll, ReplacesWithoutOverlapOrRescanning)
{
    EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replace_all("a#b#", "#", "+"), "a+b+");
    EXPECT_EQ(replace_all("xax", "a", "aa"), "xaax");
    EXPECT_EQ(replace_all("abc", "", "+"), "abc");
    EXPECT_EQ(replace_all("", "#", "+"), "");
    EXPECT_EQ(replace_all("a##", "#", ""), "a");
    EXPECT_EQ(replace_all("a\0#"s, "#", "+"), "a\0+"s);
}

namespace {

struct arguments_case {
    std::string name;
    std::string text;
    std::vector<std::string> arguments;
};

void PrintTo(const arguments_case& value, std::ostream* out)
{
    *out << testing::PrintToString(value.text);
}

class WindowsArguments : public testing::TestWithParam<arguments_case> {};

TEST_P(WindowsArguments, SplitAsTheCRuntimeDoes)
{
    EXPECT_EQ(windows_arguments(GetParam().text), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsArguments,
    testing::Values(
        arguments_case{"Empty", "", {}},
        arguments_case{"BlanksOnly", " \t ", {}},
        arguments_case{"BlanksAndTabsSeparate", " a.txt \t b.txt  ", {"a.txt", "b.txt"}},
        arguments_case{"OtherWhiteSpaceDoesNot", "a\rb\nc d", {"a\rb\nc", "d"}},
        arguments_case{"QuotesGroup", R"("C:\My Songs\a b.txt" c.txt)", {R"(C:\My Songs\a b.txt)", "c.txt"}},
        arguments_case{"QuotesInsideAWord", R"(my" "song".txt" x)", {"my song.txt", "x"}},
        arguments_case{"EmptyQuotesAreAnArgument", R"(a "" b)", {"a", "", "b"}},
        arguments_case{"UnclosedQuoteRunsToTheEnd", R"("a b  )", {"a b  "}},
        arguments_case{"DoubledQuoteInsideQuotes", R"("a""b" c)", {R"(a"b)", "c"}},
        arguments_case{"BackslashesBeforeOtherBytesStay", R"(C:\a\\b\ c)", {R"(C:\a\\b\)", "c"}},
        arguments_case{"EvenBackslashesBeforeAQuote", R"("C:\dir\\" x)", {R"(C:\dir\)", "x"}},
        arguments_case{"OddBackslashesMakeTheQuoteText", R"(a\"b \\\"c)", {R"(a"b)", R"(\"c)"}},
        arguments_case{"BackslashesAtTheEnd", R"(a\\)", {R"(a\\)"}}),
    [](const testing::TestParamInfo<arguments_case>& info) { return info.param.name; });

} // namespace
