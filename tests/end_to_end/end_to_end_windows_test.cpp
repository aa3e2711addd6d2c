// What only Windows can show: the process command line exactly as written,
// and names that the host matches regardless of case.
#include <windows.h>

#include <string>
#include <vector>

#include "end_to_end/converter_fixture.h"

namespace {

const std::string listing = "Channel: 1\r\nF#4&F#8\r\n";
const std::string converted = converted_header + "A f+4&8\r\n";

struct command_line_case {
    std::string command_line;
    int status;
    std::string standard_error;
};

void PrintTo(const command_line_case& value, std::ostream* out)
{
    *out << testing::PrintToString(value.command_line);
}

class RawCommandLine : public ConverterProgram,
                       public testing::WithParamInterface<command_line_case> {};

TEST_P(RawCommandLine, IsParsedAsWritten)
{
    write_file("song.txt", listing);
    const program_run result =
        run_command_line(directory_, converter_program(), GetParam().command_line);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.standard_error, GetParam().standard_error);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(exists("song.txt.mml"), GetParam().status == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawCommandLine,
    testing::Values(
        command_line_case{"chan2mml song.txt", 0, ""},
        command_line_case{"\"C:\\My Tools\\chan2mml.exe\" SONG.TXT", 0, ""},
        // Only a space ends the program name, so a tab leaves no name at all.
        command_line_case{"chan2mml\tsong.txt", 1, "Can't open file \r\n"},
        command_line_case{"\"chan2mml\"x song.txt", 0, ""},
        command_line_case{"chan2mml \t\r\n Song.txt", 0, ""},
        command_line_case{"chan2mml \"Song.txt\"  ", 1, "Can't open file \"song.txt\"  \r\n"},
        command_line_case{"chan2mml", 1, "Can't open file \r\n"}));

TEST_F(ConverterProgram, CapitalsFindTheListingAndNameTheOutputLowered)
{
    write_file("Song.TXT", listing);
    const program_run result = run({"Song.TXT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(entries(), (std::vector<std::string>{"Song.TXT", "song.txt.mml"}));
    EXPECT_EQ(read_file("song.txt.mml"), converted);
}

TEST_F(ConverterProgram, HardLinkToTheListingIsRefused)
{
    write_file("song.txt", listing);
    std::filesystem::create_hard_link(path("song.txt"), path("song.txt.mml"));
    const program_run result = run({"song.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't open file song.txt.mml\r\n");
    EXPECT_EQ(read_file("song.txt"), listing);
}

TEST_F(ConverterProgram, FailedReplacementLeavesTheEarlierFileWhole)
{
    const std::string earlier = "an earlier converted file";
    write_file("song.txt", listing);
    write_file("song.txt.mml", earlier);

    // Held open by a program that lets it be written but not deleted, it
    // cannot be replaced: the new file is written and then fails to move.
    const HANDLE held = CreateFileW(path("song.txt.mml").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const program_run result = run({"song.txt"});
    CloseHandle(held);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't write file song.txt.mml\r\n");
    EXPECT_EQ(read_file("song.txt.mml"), earlier);
    EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
}

TEST(PosixOnly, CasesSkippedOnWindows)
{
    GTEST_SKIP() << "POSIX only, not run here: symbolic links, FIFOs, /dev/full and "
                    "/proc/self/mem as files; a file size limit; the out-of-memory run, "
                    "which redirects descriptor 2; names that differ only in case, or "
                    "hold double quotes or trailing blanks, which Windows file names cannot; "
                    "faults injected by strace; permission bits; overlapping runs; a "
                    "255-byte name, which a test directory would take past MAX_PATH";
}

} // namespace
