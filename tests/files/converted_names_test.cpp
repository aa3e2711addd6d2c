#include "files/converted_names.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct names_case {
    std::string name;
    name_rules rules;
    std::string input_name;
    std::string opened_entry;
    std::string entry_on_disk;
    std::string entry;
    std::string shown;
};

// One test for the whole table: under wine each test is a process of its own.
TEST(ConvertedNames, AreBesideTheListingNamedAfterItsEntryLowered)
{
    using enum name_rules;
    const names_case cases[] = {
        // The entry as matched, where its case counts.
        {"PosixEntryAsMatched", posix, "music/song.txt", "Song.TXT", "", "song.txt.mml",
         "music/song.txt.mml"},
        {"PosixBackslashIsALetter", posix, "a\\b.txt", "A\\B.txt", "", "a\\b.txt.mml",
         "a\\b.txt.mml"},
        {"WindowsAsTyped", windows, "songs\\song.txt", "song.txt", "Song.txt", "song.txt.mml",
         "songs\\song.txt.mml"},
        {"WindowsEntryUnknown", windows, "song.txt", "song.txt", "", "song.txt.mml",
         "song.txt.mml"},
        // The short form opens the listing; the long one names its converted file.
        {"WindowsShortName", windows, "my_s~00t.txt", "my_s~00t.txt", "My Song.txt",
         "my song.txt.mml", "my song.txt.mml"},
        {"WindowsShortNameOnADrive", windows, "d:my_s~00t.txt", "my_s~00t.txt", "My Song.txt",
         "my song.txt.mml", "d:my song.txt.mml"},
        {"WindowsShortNameInAFolder", windows, "c:/lists/my_s~00t.txt", "my_s~00t.txt",
         "My Song.txt", "my song.txt.mml", "c:/lists/my song.txt.mml"},
    };
    for (const names_case& tried : cases) {
        const converted_names names = converted_names_of(tried.rules, tried.input_name,
                                                         tried.opened_entry, tried.entry_on_disk);
        EXPECT_EQ(names.entry, tried.entry) << tried.name;
        EXPECT_EQ(names.shown, tried.shown) << tried.name;
    }
}

} // namespace
