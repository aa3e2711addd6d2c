// The extended form of every kind of Windows name, on every host: what wine
// cannot show (that a plain path of 260 characters or more, or one whose last
// part is a device name, fails on Windows) rests on this transform.
#include "files/windows_paths.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/table_cases.h"

namespace {

using ::PrintTo;

struct path_case {
    // Names the row in the test's output; the name under test is `written`.
    std::string name;
    std::string written;
    // What the host is asked for a full path of, and what it answers.
    std::optional<std::string> starts_from;
    // Empty both where the host is not asked and where it is asked but has no answer.
    std::string current_directory;
    std::string extended;
};

// GoogleTest finds this through the namespace of path_case and shows a failing row by its written
// name, quoted and escaped, instead of the raw bytes of the struct.
void PrintTo(const path_case& value, std::ostream* out)
{
    *out << testing::PrintToString(value.written);
}

class ExtendedPath : public testing::TestWithParam<path_case> {};

// The transform has two halves: starting_directory says which directory to ask the host for, and
// extended_path joins the answer to the name. The table plays the host in between, so no drive or
// share has to exist.
TEST_P(ExtendedPath, IsTheFullPathAsTheHostWouldFindIt)
{
    EXPECT_EQ(starting_directory(GetParam().written), GetParam().starts_from);
    EXPECT_EQ(extended_path(GetParam().written, GetParam().current_directory), GetParam().extended);
}

const std::string me = R"(C:\Users\me)";
// Each round adds 20 characters, so 15 rounds reach 300, past the 260 of a plain path, while every
// single part stays short.
const std::string deep_folders = [] {
    std::string folders;
    while (folders.size() < 300) {
        folders += R"(\a folder of its own)";
    }
    return folders;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtendedPath,
    testing::Values(
        path_case{"Relative", "song.txt", ".", me, R"(\\?\C:\Users\me\song.txt)"},
        path_case{"RelativeInAFolder", R"(songs\waltz.txt)", ".", me,
                  R"(\\?\C:\Users\me\songs\waltz.txt)"},
        path_case{"ForwardSlashes", "songs//waltz.txt", ".", me,
                  R"(\\?\C:\Users\me\songs\waltz.txt)"},
        path_case{"CurrentDirectoryIsARoot", "song.txt", ".", R"(C:\)", R"(\\?\C:\song.txt)"},
        path_case{"DriveRelative", "D:song.txt", "D:", R"(D:\work)", R"(\\?\D:\work\song.txt)"},
        path_case{"RootedOnTheCurrentDrive", R"(\Music\x.txt)", ".", me, R"(\\?\C:\Music\x.txt)"},
        path_case{"RootedOnTheCurrentShare", R"(\Music\x.txt)", ".", R"(\\server\share\me)",
                  R"(\\?\UNC\server\share\Music\x.txt)"},
        path_case{"Full", R"(C:\Music\x.txt)", std::nullopt, "", R"(\\?\C:\Music\x.txt)"},
        path_case{"FullWithForwardSlashes", "c:/Music/x.txt", std::nullopt, "",
                  R"(\\?\c:\Music\x.txt)"},
        path_case{"ParentParts", R"(..\..\x.txt)", ".", R"(C:\a\b\c)", R"(\\?\C:\a\x.txt)"},
        path_case{"ParentPartsStopAtTheRoot", R"(..\..\..\x.txt)", ".", R"(C:\a)",
                  R"(\\?\C:\x.txt)"},
        path_case{"CurrentParts", R"(.\songs\.\x.txt)", ".", me, R"(\\?\C:\Users\me\songs\x.txt)"},
        path_case{"EndsInAParentPart", R"(songs\..)", ".", me, R"(\\?\C:\Users\me)"},
        path_case{"EndsInASeparator", R"(songs\)", ".", me, R"(\\?\C:\Users\me\songs\)"},
        path_case{"FolderEndingInADot", R"(songs.\x.txt)", ".", me,
                  R"(\\?\C:\Users\me\songs\x.txt)"},
        path_case{"Unc", R"(\\server\share\songs\x.txt)", std::nullopt, "",
                  R"(\\?\UNC\server\share\songs\x.txt)"},
        path_case{"UncWithForwardSlashes", "//server/share/x.txt", std::nullopt, "",
                  R"(\\?\UNC\server\share\x.txt)"},
        path_case{"UncParentPartsStopAtTheShare", R"(\\server\share\a\..\..\x.txt)", std::nullopt,
                  "", R"(\\?\UNC\server\share\x.txt)"},
        path_case{"CurrentDirectoryExtended", "x.txt", ".", R"(\\?\C:\long)",
                  R"(\\?\C:\long\x.txt)"},
        path_case{"CurrentShareExtended", R"(..\..\x.txt)", ".", R"(\\?\UNC\server\share\me)",
                  R"(\\?\UNC\server\share\x.txt)"},
        path_case{"AlreadyExtendedStaysAsItIs", R"(\\?\C:\a\..\x.txt)", std::nullopt, "",
                  R"(\\?\C:\a\..\x.txt)"},
        path_case{"DeviceFormStaysAsItIs", R"(\\.\pipe\songs)", std::nullopt, "",
                  R"(\\.\pipe\songs)"},
        path_case{"DeviceNamesAreFiles", "aux.txt", ".", me, R"(\\?\C:\Users\me\aux.txt)"},
        path_case{"DeviceNameAlone", "nul", ".", me, R"(\\?\C:\Users\me\nul)"},
        path_case{"LongerThan260Characters", "C:" + deep_folders + R"(\song.txt)", std::nullopt, "",
                  R"(\\?\C:)" + deep_folders + R"(\song.txt)"},
        path_case{"NoCurrentDirectoryLeavesTheName", "song.txt", ".", "", "song.txt"},
        path_case{"Empty", "", std::nullopt, "", ""}),
    row_name{});

// Under the posix rules the name passes through unchanged: its ".." part is not resolved and
// aux.txt is an ordinary file, so neither a prefix nor a current directory comes into it.
TEST(HostFileName, IsTheNameItselfOutsideWindows)
{
    EXPECT_EQ(host_file_name(name_rules::posix, "../songs/aux.txt"), "../songs/aux.txt");
}

} // namespace
