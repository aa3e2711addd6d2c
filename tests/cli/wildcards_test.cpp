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

// One test for the whole table: under wine each test is a process of its own.
TEST(Wildcard, MatchesTheWholeNameTheSameOnEveryHost)
{
    const wildcard_case cases[] = {
        // '?' is exactly one character: never none, as the host's search has
        // it before a dot or at the end.
        {"a?.txt", "a.txt", false},
        {"a?.txt", "ab.txt", true},
        {"a?.txt", "abc.txt", false},
        {"song?", "song", false},
        {"??", "é1", true},
        {"?", "日", true},
        {"?", "😀", true},
        {"??", "é", false},
        // '*' is any run, none included, and needs what follows it.
        {"*", "anything.txt", true},
        {"*.txt", ".txt", true},
        {"*.txt", "song.txt.bak", false},
        {"*.txt", "song.text", false},
        {"*.*", "readme", false},
        {"*a*b", "xaxxab", true},
        {"*a*b", "xaxxa", false},
        {"a**b", "ab", true},
        {"*?", "", false},
        {"*", "", true},
        {"s*g?.t*t", "song1.txt", true},
        // ASCII letters match whatever their case; other characters only
        // themselves.
        {"song*.txt", "SONG1.TXT", true},
        {"é*", "É.txt", false},
        {"é*", "é.txt", true},
    };
    for (const wildcard_case& tried : cases) {
        EXPECT_EQ(wildcard_matches(tried.pattern, tried.name), tried.matches)
            << tried.pattern << " on " << tried.name;
    }
}

TEST(MatchedListings, AreTheMatchesLoweredBehindTheFolderAsWrittenInNameOrder)
{
    EXPECT_EQ(matched_listings(R"(My Songs\*.txt)",
                               {{"waltz.txt", false},
                                {"Anthem.TXT", false},
                                {"notes.md", false},
                                {"march.txt", false}}),
              (std::vector<std::string>{R"(My Songs\anthem.txt)", R"(My Songs\march.txt)",
                                        R"(My Songs\waltz.txt)"}));
    EXPECT_EQ(matched_listings("C:song?.txt",
                               {{"song2.txt", false},
                                {"song.txt", false},
                                {"song1.txt", false},
                                {"song10.txt", false}}),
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
