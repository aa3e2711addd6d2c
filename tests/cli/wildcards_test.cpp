#include "cli/wildcards.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct wildcard_case {
    std::string pattern;
    std::string name;
    bool matches;
};

void PrintTo(const wildcard_case& value, std::ostream* out)
{
    *out << value.pattern << " on " << value.name;
}

class Wildcard : public testing::TestWithParam<wildcard_case> {};

TEST_P(Wildcard, MatchesTheWholeNameTheSameOnEveryHost)
{
    EXPECT_EQ(wildcard_matches(GetParam().pattern, GetParam().name), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wildcard,
    testing::Values(
        // '?' is exactly one character: never none, as the host's search has it
        // before a dot or at the end.
        wildcard_case{"a?.txt", "a.txt", false}, wildcard_case{"a?.txt", "ab.txt", true},
        wildcard_case{"a?.txt", "abc.txt", false}, wildcard_case{"song?", "song", false},
        wildcard_case{"??", "é1", true}, wildcard_case{"?", "日", true},
        wildcard_case{"?", "😀", true}, wildcard_case{"??", "é", false},
        // '*' is any run, none included, and needs what follows it.
        wildcard_case{"*", "anything.txt", true}, wildcard_case{"*.txt", ".txt", true},
        wildcard_case{"*.txt", "song.txt.bak", false}, wildcard_case{"*.txt", "song.text", false},
        wildcard_case{"*.*", "readme", false}, wildcard_case{"*a*b", "xaxxab", true},
        wildcard_case{"*a*b", "xaxxa", false}, wildcard_case{"a**b", "ab", true},
        wildcard_case{"*?", "", false}, wildcard_case{"*", "", true},
        wildcard_case{"s*g?.t*t", "song1.txt", true},
        // ASCII letters match whatever their case; other characters only themselves.
        wildcard_case{"song*.txt", "SONG1.TXT", true}, wildcard_case{"é*", "É.txt", false},
        wildcard_case{"é*", "é.txt", true}));

TEST(MatchedListings, AreTheMatchesLoweredBehindTheFolderAsWrittenInNameOrder)
{
    EXPECT_EQ(matched_listings(R"(My Songs\*.txt)", {{"waltz.txt", false},
                                                     {"Anthem.TXT", false},
                                                     {"notes.md", false},
                                                     {"march.txt", false}}),
              (std::vector<std::string>{R"(My Songs\anthem.txt)", R"(My Songs\march.txt)",
                                        R"(My Songs\waltz.txt)"}));
    EXPECT_EQ(matched_listings("C:song?.txt", {{"song2.txt", false}, {"song.txt", false},
                                               {"song1.txt", false}, {"song10.txt", false}}),
              (std::vector<std::string>{"C:song1.txt", "C:song2.txt"}));
    EXPECT_EQ(matched_listings("d:/lists/*", {{"b", false}, {"a", false}}),
              (std::vector<std::string>{"d:/lists/a", "d:/lists/b"}));
}

TEST(MatchedListings, LeaveHiddenAndSystemFilesOut)
{
    EXPECT_EQ(
        matched_listings("*", {{"desktop.ini", true}, {"song.txt", false}, {"~$song.txt", true}}),
        (std::vector<std::string>{"song.txt"}));
    EXPECT_EQ(matched_listings("*.ini", {{"desktop.ini", true}}), std::vector<std::string>{});
}

} // namespace
