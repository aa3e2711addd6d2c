/*
 * Pins down how a command line becomes file names under the two sets of rules. One table feeds raw
 * text to windows_arguments, two plain tests run command_names with both kinds of input, and a
 * last table gives the same written name to file_name_as_written under each rule set. The rules
 * are passed as a value, so both sets are checked in one run on whichever host it happens.
 */
#include "cli/command_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/table_cases.h"

namespace {

using ::PrintTo;

struct arguments_case {
    std::string name;
    std::string text;
    std::vector<std::string> arguments;
};

// googletest finds this overload through the type's namespace and prints a failing row as its text
// instead of as raw bytes.
void PrintTo(const arguments_case& value, std::ostream* out)
{
    *out << testing::PrintToString(value.text);
}

class WindowsArguments : public testing::TestWithParam<arguments_case> {};

TEST_P(WindowsArguments, SplitAsTheCRuntimeDoes)
{
    EXPECT_EQ(windows_arguments(GetParam().text), GetParam().arguments);
}

// Backslashes count only in front of a quote. In `"C:\dir\\" x` the two become one and the quote
// closes the argument; in `\\\"c` the first two become one and the third turns the quote into
// text, giving `\"c`. Without a quote behind them, as in `a\\`, they all stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsArguments,
    testing::Values(
        arguments_case{"Empty", "", {}}, arguments_case{"BlanksOnly", " \t ", {}},
        arguments_case{"BlanksAndTabsSeparate", " a.txt \t b.txt  ", {"a.txt", "b.txt"}},
        arguments_case{"OtherWhiteSpaceDoesNot", "a\rb\nc d", {"a\rb\nc", "d"}},
        arguments_case{
            "QuotesGroup", R"("C:\My Songs\a b.txt" c.txt)", {R"(C:\My Songs\a b.txt)", "c.txt"}},
        arguments_case{"QuotesInsideAWord", R"(my" "song".txt" x)", {"my song.txt", "x"}},
        arguments_case{"EmptyQuotesAreAnArgument", R"(a "" b)", {"a", "", "b"}},
        arguments_case{"UnclosedQuoteRunsToTheEnd", R"("a b  )", {"a b  "}},
        arguments_case{"DoubledQuoteInsideQuotes", R"("a""b" c)", {R"(a"b)", "c"}},
        arguments_case{"BackslashesBeforeOtherBytesStay", R"(C:\a\\b\ c)", {R"(C:\a\\b\)", "c"}},
        arguments_case{"EvenBackslashesBeforeAQuote", R"("C:\dir\\" x)", {R"(C:\dir\)", "x"}},
        arguments_case{"OddBackslashesMakeTheQuoteText", R"(a\"b \\\"c)", {R"(a"b)", R"(\"c)"}},
        arguments_case{"BackslashesAtTheEnd", R"(a\\)", {R"(a\\)"}}),
    row_name{});

} // namespace

namespace {

TEST(CommandNames, PosixTakesTheSeparateArguments)
{
    // Arrays rather than literals, because the argument list holds pointers to non-const char.
    char program[] = "chan2mml";
    char first[] = "a b.txt";
    char second[] = "\"c\".txt";
    char* arguments[] = {program, first, second};
    // The line passed here differs from the arguments, so any use of it would show. Quotes in an
    // argument are part of the name, since nothing splits or unquotes it again.
    EXPECT_EQ(command_names(name_rules::posix, "ignored line", arguments),
              (std::vector<std::string>{"a b.txt", "\"c\".txt"}));
    // A span of one element holds just the program name, which is dropped.
    EXPECT_EQ(command_names(name_rules::posix, "", std::span<char* const>(arguments, 1)),
              std::vector<std::string>{});
}

TEST(CommandNames, WindowsSplitsTheLineAfterTheProgramName)
{
    // The program name is quoted and has a blank inside, so cutting at the first blank would leave
    // part of it among the names. The argument list is empty because the line alone decides here.
    EXPECT_EQ(command_names(name_rules::windows,
                            R"("C:\Program Files\chan2mml.exe" "a b.txt" c.txt)", {}),
              (std::vector<std::string>{"a b.txt", "c.txt"}));
    EXPECT_EQ(command_names(name_rules::windows, "chan2mml.exe", {}), std::vector<std::string>{});
}

struct written_name_case {
    std::string name;
    std::string written;
    std::string posix;
    std::string windows;
};

void PrintTo(const written_name_case& value, std::ostream* out)
{
    *out << testing::PrintToString(value.written);
}

class FileNameAsWritten : public testing::TestWithParam<written_name_case> {};

TEST_P(FileNameAsWritten, FollowsTheHostsRules)
{
    // In this table the posix result equals what was written in every row, quotes and trailing
    // blanks included.
    EXPECT_EQ(file_name_as_written(name_rules::posix, GetParam().written), GetParam().posix);
    EXPECT_EQ(file_name_as_written(name_rules::windows, GetParam().written), GetParam().windows);
}

// Quotes go first and the end is trimmed afterwards: `"trail.txt. .." ` style endings, where dots
// and blanks alternate inside the quotes, shrink to `trail.txt`. A last part that is `.` or `..`
// is kept, since trimming its dots would name a different folder or nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameAsWritten,
    testing::Values(
        written_name_case{"Plain", "song.txt", "song.txt", "song.txt"},
        written_name_case{"Quoted", "\"my song.txt\"", "\"my song.txt\"", "my song.txt"},
        written_name_case{"QuoteInside", "my\" \"song.txt", "my\" \"song.txt", "my song.txt"},
        written_name_case{"TrailingBlanks", "song.txt  ", "song.txt  ", "song.txt"},
        written_name_case{"BlanksInsideQuotesAtTheEnd", "\"song.txt \"", "\"song.txt \"",
                          "song.txt"},
        written_name_case{"LeadingBlankStays", " song.txt", " song.txt", " song.txt"},
        written_name_case{"OnlyQuotes", "\"\"", "\"\"", ""},
        written_name_case{"TrailingDot", "trail.txt.", "trail.txt.", "trail.txt"},
        written_name_case{"DotsAndBlanksMixed", "\"trail.txt. .\" ", "\"trail.txt. .\" ",
                          "trail.txt"},
        written_name_case{"DotInsideStays", "song.v2.txt", "song.v2.txt", "song.v2.txt"},
        written_name_case{"ParentFolderStays", "songs\\..", "songs\\..", "songs\\.."},
        written_name_case{"CurrentFolderStays", ".", ".", "."}),
    row_name{});

} // namespace
