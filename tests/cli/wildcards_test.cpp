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
        // A final ".*" may also stand for nothing, dot included, as cmd has it.
        {"*.*", "readme", true},
        {"*.*", "notes.md", true},
        {"song.*", "song", true},
        {"song.*", "song.txt", true},
        {"song.*", "songs", false},
        {"*.t*", "readme", false},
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

TEST(Wildcard, IsNeverADeviceFormsQuestionMark)
{
    EXPECT_FALSE(holds_wildcard(R"(\\?\C:\Songs\song.txt)"));
    EXPECT_FALSE(holds_wildcard(R"(\\.\C:\Songs\song.txt)"));
    EXPECT_FALSE(holds_wildcard("//?/C:/Songs/song.txt"));
    EXPECT_TRUE(holds_wildcard(R"(\\?\C:\Songs\*.txt)"));
    EXPECT_TRUE(holds_wildcard(R"(\\?\C:\Songs\song?.txt)"));
    EXPECT_TRUE(holds_wildcard("?song.txt"));
}

using groups = std::vector<std::vector<std::string>>;

// Each under its own name, as the folder gives it: in a case-sensitive
// folder "upper.txt" would name no file.
TEST(MatchedListings, AreTheMatchesAsListedBehindTheFolderAsWrittenInLoweredNameOrder)
{
    EXPECT_EQ(
        matched_listings(R"(My Songs\*.txt)",
                         {{"waltz.txt", false},
                          {"Anthem.TXT", false},
                          {"notes.md", false},
                          {"march.txt", false}}),
        (groups{{R"(My Songs\Anthem.TXT)"}, {R"(My Songs\march.txt)"}, {R"(My Songs\waltz.txt)"}}));
    EXPECT_EQ(matched_listings("C:song?.txt",
                               {{"song2.txt", false},
                                {"song.txt", false},
                                {"Song1.txt", false},
                                {"song10.txt", false}}),
              (groups{{"C:Song1.txt"}, {"C:song2.txt"}}));
    EXPECT_EQ(matched_listings("d:/lists/*", {{"b", false}, {"A", false}}),
              (groups{{"d:/lists/A"}, {"d:/lists/b"}}));
}

TEST(MatchedListings, GroupNamesThatGiveOneConvertedFile)
{
    EXPECT_EQ(
        matched_listings(
            "*.txt",
            {{"song.txt", false}, {"Other.txt", false}, {"Song.txt", false}, {"SONG.TXT", false}}),
        (groups{{"Other.txt"}, {"SONG.TXT", "Song.txt", "song.txt"}}));
    // Only A to Z are lowered for the converted name, so these two differ.
    EXPECT_EQ(matched_listings("*", {{"é.txt", false}, {"É.txt", false}}),
              (groups{{"É.txt"}, {"é.txt"}}));
}

TEST(MatchedListings, LeaveHiddenSystemAndConvertedFilesOut)
{
    EXPECT_EQ(matched_listings("*",
                               {{"desktop.ini", true},
                                {"song.txt", false},
                                {"~$song.txt", true},
                                {"song.txt.mml", false},
                                {"Old.MML", false},
                                {"song.mmlx", false}}),
              (groups{{"song.mmlx"}, {"song.txt"}}));
    EXPECT_EQ(matched_listings("*.ini", {{"desktop.ini", true}}), groups{});
    EXPECT_EQ(matched_listings("*.mml", {{"song.txt.mml", false}}), groups{});
}

} // namespace
