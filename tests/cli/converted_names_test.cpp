/*
 * Checks converted_names_of, which works out where a converted file goes and how it is named to
 * the user. Each row gives the naming rules, the name as typed, the path as opened and the
 * folder's entry for it; the one test body compares both results.
 */
#include "cli/converted_names.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct names_case {
    std::string name;
    name_rules rules;
    std::string input_name;
    std::string opened;
    // Empty in the posix rows and in WindowsEntryUnknown, where the last part of the results is
    // that of `opened`, lowered.
    std::string entry_on_disk;
    // Keeps the case of the folder in `opened` and lowers only the last part: "Songs" stays as it
    // is in WindowsAsTyped.
    std::string path;
    // Keeps the folder or drive as typed, before the same last part as in `path`: "d:my_s~00t.txt"
    // gives "d:my song.txt.mml".
    std::string shown;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name rather
// than as raw bytes.
void PrintTo(const names_case& value, std::ostream* out)
{
    *out << value.name;
}

class ConvertedNames : public testing::TestWithParam<names_case> {};

TEST_P(ConvertedNames, AreBesideTheListingNamedAfterItsLongNameLowered)
{
    const converted_names names =
        converted_names_of(GetParam().rules, GetParam().input_name, GetParam().opened,
                           GetParam().entry_on_disk);
    EXPECT_EQ(names.path, GetParam().path);
    EXPECT_EQ(names.shown, GetParam().shown);
}

using enum name_rules;

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertedNames,
    testing::Values(
        // Folders as found on the disk, where their case counts.
        names_case{"PosixFolderAsMatched", posix, "music/song.txt", "Music/Song.TXT", "",
                   "Music/song.txt.mml", "music/song.txt.mml"},
        names_case{"PosixBackslashIsALetter", posix, "a\\b.txt", "A\\B.txt", "",
                   "a\\b.txt.mml", "a\\b.txt.mml"},
        names_case{"WindowsAsTyped", windows, "songs\\song.txt", R"(\\?\C:\work\Songs\Song.txt)",
                   "Song.txt", R"(\\?\C:\work\Songs\song.txt.mml)", "songs\\song.txt.mml"},
        names_case{"WindowsEntryUnknown", windows, "song.txt", R"(\\?\C:\work\song.txt)", "",
                   R"(\\?\C:\work\song.txt.mml)", "song.txt.mml"},
        // The short form opens the listing; the long one names its converted file.
        names_case{"WindowsShortName", windows, "my_s~00t.txt", R"(\\?\C:\work\my_s~00t.txt)",
                   "My Song.txt", R"(\\?\C:\work\my song.txt.mml)", "my song.txt.mml"},
        names_case{"WindowsShortNameOnADrive", windows, "d:my_s~00t.txt",
                   R"(\\?\D:\work\my_s~00t.txt)", "My Song.txt",
                   R"(\\?\D:\work\my song.txt.mml)", "d:my song.txt.mml"},
        names_case{"WindowsShortNameInAFolder", windows, "c:/lists/my_s~00t.txt",
                   R"(\\?\C:\Lists\my_s~00t.txt)", "My Song.txt",
                   R"(\\?\C:\Lists\my song.txt.mml)", "c:/lists/my song.txt.mml"}),
    [](const testing::TestParamInfo<names_case>& info) { return info.param.name; });

} // namespace
