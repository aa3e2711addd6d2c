// What only Windows can show: the process command line exactly as written,
// as Explorer, cmd and PowerShell write it; names that the host matches
// regardless of case; the console a run is started in; and replacing a file
// another program holds open, with each sharing mode.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "converter_fixture.h"
#include "support/table_cases.h"

namespace {

using ::PrintTo;

const std::string listing = "Channel: 1\r\nF#4&F#8\r\n";
const std::string converted = converted_header + "A f+4&8\r\n";

struct command_line_case {
    std::string command_line;
    int status;
    std::string standard_error;
    std::string converted_name = "song.txt.mml";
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
    EXPECT_EQ(exists(GetParam().converted_name), GetParam().status == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawCommandLine,
    testing::Values(command_line_case{"chan2mml song.txt", 0, ""},
                    command_line_case{"\"C:\\My Tools\\chan2mml.exe\" SONG.TXT", 0, ""},
                    // Only a space ends the program name, so a tab leaves no name at all.
                    command_line_case{"chan2mml\tsong.txt", 1, no_name_message},
                    command_line_case{"\"chan2mml\"x song.txt", 0, ""},
                    command_line_case{"chan2mml \t\r\n Song.txt", 0, ""},
                    command_line_case{"chan2mml \"Song.txt\"", 0, ""},
                    // The quotes go, and so do the blanks behind them, which the host
                    // would drop when it opens the listing.
                    command_line_case{"chan2mml \"Song.txt\"  ", 0, ""},
                    command_line_case{"chan2mml", 1, no_name_message},
                    command_line_case{"chan2mml -x", 1,
                                      "Can't open file -x\r\n" + no_such_file + usage}));

// A command line as Explorer, cmd or PowerShell writes it: {program} and
// {directory} stand for the converter's and the test directory's full paths.
struct started_as_case {
    std::string name;
    std::vector<std::string> listings;
    std::string command_line;
    int status;
    std::string standard_error;
    std::vector<std::string> converted;
};

// A path in extended form: the test's own file calls need it too, or
// "aux.txt" would be the device AUX for them as well.
std::filesystem::path extended(const std::filesystem::path& path)
{
    return LR"(\\?\)" + path.lexically_normal().native();
}

class StartedAs : public ConverterProgram, public testing::WithParamInterface<started_as_case> {
protected:
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(extended(directory_), ignored);
    }

    std::string filled_in(std::string text) const
    {
        for (const auto& [field, value] :
             {std::pair{std::string("{program}"), native_utf8(converter_program())},
              std::pair{std::string("{directory}"), native_utf8(directory_)}}) {
            for (std::size_t at; (at = text.find(field)) != std::string::npos;) {
                text.replace(at, field.size(), value);
            }
        }
        return text;
    }
};

TEST_P(StartedAs, ConvertsWhatTheUserMeant)
{
    std::filesystem::create_directory(path("Sub Dir"));
    for (const std::string& name : GetParam().listings) {
        std::ofstream(extended(path(name)), std::ios::binary) << listing;
    }
    const program_run result =
        run_command_line(directory_, converter_program(), filled_in(GetParam().command_line));
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.standard_error, filled_in(GetParam().standard_error));
    EXPECT_EQ(result.standard_output, "");
    std::vector<std::string> expected = GetParam().listings;
    expected.insert(expected.end(), GetParam().converted.begin(), GetParam().converted.end());
    expected.push_back("Sub Dir");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_on_disk(), expected);
    for (const std::string& converted_name : GetParam().converted) {
        EXPECT_EQ(file_bytes(extended(path(converted_name))), converted) << converted_name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartedAs,
    testing::Values(
        started_as_case{"DropOfANameWithBlanks",
                        {"My Song.txt"},
                        R"("{program}" "{directory}\My Song.txt")",
                        0,
                        "",
                        {"my song.txt.mml"}},
        started_as_case{"DropOfANameWithoutBlanks",
                        {"Song.txt"},
                        R"("{program}" {directory}\Song.txt)",
                        0,
                        "",
                        {"song.txt.mml"}},
        started_as_case{"DropOfTwoNames",
                        {"My Song.txt", "Other.txt"},
                        R"("{program}" "{directory}\My Song.txt" {directory}\Other.txt)",
                        0,
                        "",
                        {"my song.txt.mml", "other.txt.mml"}},
        started_as_case{"TypedQuotedRelativeName",
                        {"Sub Dir/Other Song.txt"},
                        R"(chan2mml.exe "Sub Dir\Other Song.txt")",
                        0,
                        "",
                        {"Sub Dir/other song.txt.mml"}},
        started_as_case{"TypedQuotedMissingName",
                        {},
                        R"(chan2mml.exe "Missing Song.txt")",
                        1,
                        "Can't open file missing song.txt\r\n" + no_such_file,
                        {}},
        started_as_case{"PowerShellQuotedName",
                        {"My Song.txt"},
                        R"("{program}" ".\My Song.txt")",
                        0,
                        "",
                        {"my song.txt.mml"}},
        started_as_case{"DropOfAJapaneseName",
                        {"曲.txt"},
                        R"("{program}" "{directory}\曲.txt")",
                        0,
                        "",
                        {"曲.txt.mml"}},
        // Only A to Z are lowered.
        started_as_case{"DropOfAnAccentedName",
                        {"Chanson Été.txt"},
                        R"("{program}" "{directory}\Chanson Été.txt")",
                        0,
                        "",
                        {"chanson Été.txt.mml"}},
        // Made by tools other than Explorer: a plain path would reach the
        // devices AUX and NUL instead.
        started_as_case{"DropOfAuxTxt",
                        {"aux.txt"},
                        R"("{program}" "{directory}\aux.txt")",
                        0,
                        "",
                        {"aux.txt.mml"}},
        started_as_case{"DropOfNulTxt",
                        {"Nul.txt"},
                        R"("{program}" "{directory}\Nul.txt")",
                        0,
                        "",
                        {"nul.txt.mml"}},
        started_as_case{"TypedDeviceNameAlone",
                        {},
                        "chan2mml.exe NUL",
                        1,
                        "Can't open file nul\r\n" + no_such_file,
                        {}},
        // The host drops the dot when it opens the name, so it is dropped
        // from the converted file's name too.
        started_as_case{"TypedTrailingDot",
                        {"trail.txt"},
                        R"(chan2mml.exe "trail.txt.")",
                        0,
                        "",
                        {"trail.txt.mml"}},
        started_as_case{"TypedParentFolder",
                        {"song.txt"},
                        R"(chan2mml.exe "Sub Dir\..\Song.txt")",
                        0,
                        "",
                        {"song.txt.mml"}},
        started_as_case{"TypedWildcard",
                        {"b.txt", "A.txt", "other.lst"},
                        "chan2mml.exe *.txt",
                        0,
                        "",
                        {"a.txt.mml", "b.txt.mml"}},
        started_as_case{"TypedWildcardInAFolder",
                        {"Sub Dir/One.txt", "Sub Dir/Two.lst"},
                        R"(chan2mml.exe "Sub Dir\*.txt")",
                        0,
                        "",
                        {"Sub Dir/one.txt.mml"}},
        // Exactly one character, whatever the host's own search takes '?' for.
        started_as_case{"TypedQuestionMarkStandsForOneCharacter",
                        {"a.txt", "ab.txt", "abc.txt"},
                        "chan2mml.exe A?.txt",
                        0,
                        "",
                        {"ab.txt.mml"}},
        started_as_case{"TypedWildcardMatchingAFolderTooTakesTheFiles",
                        {"Song"},
                        "chan2mml.exe S*",
                        0,
                        "",
                        {"song.mml"}},
        started_as_case{"TypedWildcardMatchingOnlyAFolder",
                        {},
                        "chan2mml.exe Sub?Dir",
                        1,
                        "Can't open file sub?dir\r\n" + no_match,
                        {}},
        started_as_case{"TypedWildcardMatchingNothing",
                        {"song.txt"},
                        "chan2mml.exe *.LST",
                        1,
                        "Can't open file *.lst\r\n" + no_match,
                        {}},
        started_as_case{"TypedWildcardMatchingNothingBesideAListing",
                        {"song.txt"},
                        "chan2mml.exe *.lst Song.txt",
                        1,
                        "Can't open file *.lst\r\n" + no_match,
                        {"song.txt.mml"}},
        started_as_case{"TypedWildcardsEachStandForTheirMatches",
                        {"a.txt", "b.lst"},
                        "chan2mml.exe *.lst *.txt",
                        0,
                        "",
                        {"a.txt.mml", "b.lst.mml"}},
        // As cmd's dir has it; converted files are no listings, so a second
        // run converts the same files again, and no ".mml.mml".
        started_as_case{"TypedEveryFilePattern",
                        {"noext", "readme.md", "Old.MML", "song.txt.mml"},
                        "chan2mml.exe *.*",
                        0,
                        "",
                        {"noext.mml", "readme.md.mml"}},
        started_as_case{"TypedPatternNamingConvertedFiles",
                        {"song.txt.mml"},
                        "chan2mml.exe *.mml",
                        1,
                        "Can't open file *.mml\r\n" + no_match,
                        {}},
        started_as_case{"TypedWildcardWithControlsMatchingNothing",
                        {"song.txt"},
                        "chan2mml.exe \x1b]0;Title\a\x1b[2J*.txt",
                        1,
                        "Can't open file \\x1B]0;title\\x07\\x1B[2j*.txt\r\n" + no_match,
                        {}}),
    row_name{});

// Such files are out of sight in Explorer (desktop.ini, an editor's lock
// file), so a wildcard passes them over; named on their own they convert.
TEST_F(ConverterProgram, WildcardPassesHiddenAndSystemFilesOver)
{
    for (const auto& [name, attributes] : {std::pair{"song.txt", FILE_ATTRIBUTE_NORMAL},
                                           std::pair{"hidden.txt", FILE_ATTRIBUTE_HIDDEN},
                                           std::pair{"system.txt", FILE_ATTRIBUTE_SYSTEM}}) {
        write_file(name, listing);
        ASSERT_TRUE(SetFileAttributesW(path(name).c_str(), attributes));
    }
    EXPECT_EQ(run({"*.txt"}).status, 0);
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"hidden.txt", "song.txt", "song.txt.mml", "system.txt"}));
    const program_run named = run({"hidden.txt"});
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(read_file("hidden.txt.mml"), converted);
}

TEST_F(ConverterProgram, EveryFilePatternRunTwiceConvertsTheSameFiles)
{
    write_file("song.txt", listing);
    write_file("noext", listing);
    for (int run_count = 0; run_count < 2; ++run_count) {
        EXPECT_EQ(run({"*.*"}).status, 0);
        EXPECT_EQ(entries(),
                  (std::vector<std::string>{"noext", "noext.mml", "song.txt", "song.txt.mml"}));
    }
}

// The prefix's '?' is no wildcard: the name is looked for as it stands.
TEST_F(ConverterProgram, ExtendedFormsQuestionMarkIsNoPattern)
{
    for (const std::string prefix : {R"(\\?\)", R"(\\.\)"}) {
        const std::string name = prefix + native_utf8(directory_) + R"(\Missing.txt)";
        const program_run result = run({name});
        EXPECT_EQ(result.status, 1);
        std::string shown = name;
        std::transform(shown.begin(), shown.end(), shown.begin(),
                       [](char byte) { return byte >= 'A' && byte <= 'Z' ? byte + 32 : byte; });
        EXPECT_EQ(result.standard_error, "Can't open file " + shown + "\r\n" + no_such_file);
    }
}

// A converted file someone hid (attrib +h) stays hidden when replaced.
TEST_F(ConverterProgram, HiddenConvertedFileStaysHidden)
{
    write_file("song.txt", listing);
    write_file("song.txt.mml", "an earlier converted file");
    ASSERT_TRUE(SetFileAttributesW(path("song.txt.mml").c_str(), FILE_ATTRIBUTE_HIDDEN));
    const program_run result = run({"song.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(read_file("song.txt.mml"), converted);
    const DWORD attributes = GetFileAttributesW(path("song.txt.mml").c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    write_file("other.txt", listing);
    EXPECT_EQ(run({"other.txt"}).status, 0);
    EXPECT_EQ(GetFileAttributesW(path("other.txt.mml").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(ConverterProgram, FailureInAConsoleWindowOfItsOwnWaitsForAKey)
{
    const console_run result = run_in_own_console(directory_, R"(chan2mml.exe "Été perdu.txt")");
    EXPECT_TRUE(result.waited_for_key);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.screen,
        "Can't open file Été perdu.txt\n  File not found\nPress any key to close this window.");
}

// As Windows Terminal starts a program: its console is a pseudo-console, whose
// own window is never shown, and the terminal shows it instead.
TEST_F(ConverterProgram, FailureInAPseudoConsoleOfItsOwnWaitsForAKey)
{
    const console_run result = run_in_pseudo_console(directory_, R"(chan2mml.exe "Été perdu.txt")");
    EXPECT_TRUE(result.waited_for_key);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.screen,
        "Can't open file Été perdu.txt\n  File not found\nPress any key to close this window.");
}

TEST_F(ConverterProgram, SuccessInAPseudoConsoleEndsAtOnce)
{
    write_file("song.txt", listing);
    const console_run result = run_in_pseudo_console(directory_, "chan2mml.exe song.txt");
    EXPECT_FALSE(result.waited_for_key);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.screen, "");
    EXPECT_EQ(read_file("song.txt.mml"), converted);
}

// A double click: no name, and a window that closes with the program. The
// reason comes first, then the help, then the prompt.
TEST_F(ConverterProgram, WithoutANameTheWindowShowsTheHelpAndWaits)
{
    const console_run result = run_in_own_console(directory_, "chan2mml.exe");
    EXPECT_TRUE(result.waited_for_key);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.screen.starts_with("Can't open file\n  no listing was named\n"))
        << result.screen;
    EXPECT_NE(result.screen.find("Drop one or more listings onto chan2mml.exe"), std::string::npos)
        << result.screen;
    EXPECT_TRUE(result.screen.ends_with("how-to-use.txt, beside chan2mml.exe.\n"
                                        "Press any key to close this window."))
        << result.screen;
}

TEST_F(ConverterProgram, FailureInASharedConsoleShowsTheNameAndEnds)
{
    const console_run result = run_in_shared_console(directory_, R"(chan2mml.exe "Été perdu.txt")");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.screen, "Can't open file Été perdu.txt\n  File not found");
}

class StartedOutOfSight : public ConverterProgram,
                          public testing::WithParamInterface<unseen_console> {};

// A console no one sees takes no key: the failed run ends, as the run with
// its standard error elsewhere does.
TEST_P(StartedOutOfSight, FailureEndsWithoutWaiting)
{
    EXPECT_EQ(run_in_unseen_console(directory_, R"(chan2mml.exe "Été perdu.txt")", GetParam()), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartedOutOfSight,
                         testing::Values(unseen_console::without_window,
                                         unseen_console::hidden_window),
                         [](const testing::TestParamInfo<unseen_console>& info) {
                             return info.param == unseen_console::without_window ? "WithoutAWindow"
                                                                                 : "HiddenWindow";
                         });

std::string name_of(started_console console)
{
    switch (console) {
    case started_console::none:
        return "NoConsole";
    case started_console::inherited:
        return "TestProgramsConsole";
    case started_console::hidden:
        return "HiddenConsoleOfItsOwn";
    }
    return "";
}

class StartedWithoutAWindow : public ConverterProgram,
                              public testing::WithParamInterface<started_console> {};

// No console, or one without a window and with standard error elsewhere: the
// run ends without waiting (the runner fails a program that outlives a
// minute), its message in UTF-8 on standard error.
TEST_P(StartedWithoutAWindow, FailureEndsWithoutWaiting)
{
    const program_run result = run_command_line(directory_, converter_program(),
                                                R"(chan2mml.exe "Été perdu.txt")", GetParam());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't open file Été perdu.txt\r\n" + no_such_file);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartedWithoutAWindow,
                         testing::Values(started_console::none, started_console::inherited,
                                         started_console::hidden),
                         [](const testing::TestParamInfo<started_console>& info) {
                             return name_of(info.param);
                         });

TEST_F(ConverterProgram, CapitalsFindTheListingAndNameTheOutputLowered)
{
    write_file("Song.TXT", listing);
    const program_run result = run({"Song.TXT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(entries(), (std::vector<std::string>{"Song.TXT", "song.txt.mml"}));
    EXPECT_EQ(read_file("song.txt.mml"), converted);
}

TEST_F(ConverterProgram, WildcardMatchShowsABidirectionalOverrideEscaped)
{
    write_file("Song\xe2\x80\xaetxt.exe", listing);
    std::filesystem::create_directory(path("song\xe2\x80\xaetxt.exe.mml"));
    const program_run result = run({"*.exe"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error,
              "Can't open file song\\xE2\\x80\\xAEtxt.exe.mml\r\n" + is_a_directory);
}

TEST_F(ConverterProgram, HardLinkToTheListingIsRefused)
{
    write_file("song.txt", listing);
    std::filesystem::create_hard_link(path("song.txt"), path("song.txt.mml"));
    const program_run result = run({"song.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error,
              "Can't open file song.txt.mml\r\n  it leads to the listing itself\r\n");
    EXPECT_EQ(read_file("song.txt"), listing);
}

// Another program holding the converted file open, as long as it lives.
class held_file {
public:
    // Held until this goes or lets go.
    held_file(const std::filesystem::path& file, DWORD sharing)
    {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE input_read = nullptr;
        HANDLE output_write = nullptr;
        if (!CreatePipe(&input_read, &input_, &inherit, 0) ||
            !CreatePipe(&output_, &output_write, &inherit, 0)) {
            return;
        }
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input_read;
        startup.hStdOutput = output_write;
        startup.hStdError = output_write;
        const std::filesystem::path holder = converter_program().parent_path() / "file_holder.exe";
        std::wstring line =
            L"file_holder " + std::to_wstring(sharing) + L" \"" + file.wstring() + L"\"";
        const bool started = CreateProcessW(holder.wstring().c_str(), line.data(), nullptr, nullptr,
                                            TRUE, 0, nullptr, nullptr, &startup, &process_);
        CloseHandle(input_read);
        CloseHandle(output_write);
        char said[4] = {};
        DWORD count = 0;
        holding_ = started && ReadFile(output_, said, sizeof said, &count, nullptr) && count == 4;
    }

    held_file(const held_file&) = delete;
    held_file& operator=(const held_file&) = delete;

    ~held_file()
    {
        let_go();
        CloseHandle(output_);
        if (process_.hProcess != nullptr) {
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }

    // Returns once the holder has closed the file and ended.
    void let_go()
    {
        if (input_ != nullptr) {
            CloseHandle(input_);
            input_ = nullptr;
        }
        if (process_.hProcess != nullptr) {
            WaitForSingleObject(process_.hProcess, 10000);
        }
    }

    bool holding() const { return holding_; }

private:
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool holding_ = false;
};

struct sharing_case {
    std::string name;
    DWORD sharing;
    // The reason line after "Can't write file", or empty where the
    // replacement goes through.
    std::string reason;
};

class FileInUse : public ConverterProgram, public testing::WithParamInterface<sharing_case> {};

// Tried again for about a second, then given up: "in use by another
// program" where the host shows it, otherwise the host's reason; the earlier
// file stays whole and nothing else stays beside it.
TEST_P(FileInUse, IsReplacedOrKeptWhole)
{
    const std::string earlier = "an earlier converted file";
    write_file("song.txt", listing);
    write_file("song.txt.mml", earlier);
    program_run result;
    {
        const held_file held(path("song.txt.mml"), GetParam().sharing);
        ASSERT_TRUE(held.holding());
        result = run({"song.txt"});
    }
    if (GetParam().reason.empty()) {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(read_file("song.txt.mml"), converted);
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standard_error,
                  "Can't write file song.txt.mml\r\n  " + GetParam().reason + "\r\n");
        EXPECT_EQ(read_file("song.txt.mml"), earlier);
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileInUse,
    // Wine refuses to replace a file open in another process whatever it
    // shares, and words each refusal alike; one that shares deleting lets a
    // removal be asked for, so nothing shows it in use.
    testing::Values(sharing_case{"SharingNothing", 0, "in use by another program"},
                    sharing_case{"SharingReading", FILE_SHARE_READ, "in use by another program"},
                    sharing_case{"SharingReadingAndWriting", FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 "in use by another program"},
                    sharing_case{"SharingEverything",
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 "Access denied"}),
    row_name{});

TEST_F(ConverterProgram, FileInUseForAMomentIsReplaced)
{
    write_file("song.txt", listing);
    write_file("song.txt.mml", "an earlier converted file");
    held_file held(path("song.txt.mml"), FILE_SHARE_READ);
    ASSERT_TRUE(held.holding());
    program_run result;
    std::atomic<bool> ended = false;
    std::thread running([&] {
        result = run({"song.txt"});
        ended = true;
    });
    // The program writes its new file beside the held one, then tries to put
    // it in place at once, and again for about a second. So the file is let
    // go a moment after the new file shows: after the first try whenever
    // the program starts, and well within the tries that follow.
    const auto new_file_shown = [&] {
        std::error_code error;
        std::size_t count = 0;
        for (std::filesystem::directory_iterator entry(directory_, error);
             !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            ++count;
        }
        return count > 2;
    };
    while (!ended && !new_file_shown()) {
        Sleep(1);
    }
    Sleep(300);
    held.let_go();
    running.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(read_file("song.txt.mml"), converted);
}

// The listing held by another program: waited for as the converted file is,
// by a conversion and by --check alike.
TEST_F(ConverterProgram, ListingInUseIsWaitedForThenNamedInUse)
{
    write_file("song.txt", listing);
    for (const bool check : {false, true}) {
        // --check writes its report on standard output, which run() refuses.
        const auto run = [&](const std::vector<std::string>& arguments) {
            return run_converter_program(directory_, arguments);
        };
        const std::vector<std::string> arguments = check
            ? std::vector<std::string>{"--check", "song.txt"}
            : std::vector<std::string>{"song.txt"};
        {
            const held_file held(path("song.txt"), 0);
            ASSERT_TRUE(held.holding());
            const program_run result = run(arguments);
            EXPECT_EQ(result.status, 1) << check;
            EXPECT_EQ(result.standard_error,
                      "Can't open file song.txt\r\n  in use by another program\r\n");
        }
        EXPECT_EQ(entries(), std::vector<std::string>{"song.txt"});
        held_file held(path("song.txt"), 0);
        ASSERT_TRUE(held.holding());
        program_run result;
        std::thread running([&] { result = run(arguments); });
        // Let go while the program is starting or trying again: whenever it
        // comes, the listing then opens, so the outcome never depends on
        // the moment; a second of tries leaves room for a slow start.
        Sleep(300);
        held.let_go();
        running.join();
        EXPECT_EQ(result.status, 0) << check;
        EXPECT_EQ(result.standard_error, "");
        if (check) {
            EXPECT_EQ(result.standard_output, "song.txt:1: channel 1\r\n");
        } else {
            EXPECT_EQ(read_file("song.txt.mml"), converted);
            std::filesystem::remove(path("song.txt.mml"));
        }
    }
}

// Marked read-only (attrib +r): kept, at once, where the host would refuse
// the replacement after every try.
TEST_F(ConverterProgram, ReadOnlyConvertedFileIsKept)
{
    const std::string earlier = "an earlier converted file";
    write_file("song.txt", listing);
    write_file("song.txt.mml", earlier);
    ASSERT_TRUE(SetFileAttributesW(path("song.txt.mml").c_str(), FILE_ATTRIBUTE_READONLY));
    const program_run result = run({"song.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't write file song.txt.mml\r\n  it is read-only\r\n");
    SetFileAttributesW(path("song.txt.mml").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read_file("song.txt.mml"), earlier);
    EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
}

// As batch files pass names (%~s1) and old programs drop them: the short
// form opens the listing, and the converted file, and every message, takes
// the long one.
TEST_F(ConverterProgram, ShortNameGivesTheLongNamesConvertedFile)
{
    write_file("My Song.txt", listing);
    std::wstring short_form(MAX_PATH, L'\0');
    const DWORD size = GetShortPathNameW(path("My Song.txt").c_str(), short_form.data(), MAX_PATH);
    ASSERT_GT(size, 0u);
    short_form.resize(size);
    const std::wstring entry = std::filesystem::path(short_form).filename().wstring();
    if (entry == L"My Song.txt") {
        GTEST_SKIP() << "this drive gives no short names";
    }
    const std::string typed = utf8_text(entry);
    const program_run result = run({typed});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(entries(), (std::vector<std::string>{"My Song.txt", "my song.txt.mml"}));
    EXPECT_EQ(read_file("my song.txt.mml"), converted);

    ASSERT_TRUE(SetFileAttributesW(path("my song.txt.mml").c_str(), FILE_ATTRIBUTE_READONLY));
    const program_run refused = run({typed});
    SetFileAttributesW(path("my song.txt.mml").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.standard_error, "Can't write file my song.txt.mml\r\n  it is read-only\r\n");
}

// In a folder that holds names differing only in case (one marked
// case-sensitive, as WSL's folders are), the name as typed is the listing;
// the converted file is named lowered, as everywhere.
TEST(CaseSensitiveFolder, NameAsTypedIsTheListing)
{
    const std::filesystem::path folder = std::filesystem::absolute("names_differing_in_case");
    if (file_bytes(folder / "Song.txt") == file_bytes(folder / "song.txt")) {
        GTEST_SKIP() << "this folder cannot hold two names that differ only in case";
    }
    for (const auto& [typed, converted_track] :
         {std::pair{"Song.txt", "A c\r\n"}, std::pair{"song.txt", "B d\r\n"}}) {
        std::filesystem::remove(folder / "song.txt.mml");
        const program_run result =
            run_command_line(folder, converter_program(), std::string("chan2mml.exe ") + typed);
        EXPECT_EQ(result.status, 0) << typed;
        EXPECT_EQ(result.standard_error, "") << typed;
        EXPECT_EQ(take_file_bytes(folder / "song.txt.mml"), converted_header + converted_track)
            << typed;
    }
}

// Two listings that would give one converted file: neither is converted
// over the other, and the message names both as the folder holds them.
TEST(CaseSensitiveFolder, WildcardMatchingNamesDifferingInCaseConvertsNeither)
{
    const std::filesystem::path folder = std::filesystem::absolute("names_differing_in_case");
    if (file_bytes(folder / "Song.txt") == file_bytes(folder / "song.txt")) {
        GTEST_SKIP() << "this folder cannot hold two names that differ only in case";
    }
    const program_run result = run_command_line(folder, converter_program(), "chan2mml.exe *.TXT");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error,
              "Can't write file song.txt.mml\r\n  Song.txt and song.txt would each be converted to "
              "it\r\n");
}

} // namespace
