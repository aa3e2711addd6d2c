/*
 * Runs the converter program on small listings in a fresh directory and compares exit status,
 * messages and the files left on disk with texts written out in full. Tests that expect no
 * standard output go through run() or convert(), which check that it stays empty; help, version
 * and --check tests call run_converter_program directly, because their result is that output.
 * Tables of cases feed the two parameterized suites and several loops. Failures are mostly
 * provoked by putting a directory where a file must be written, and comparing whole directory
 * listings shows up stray files.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "music/midi_file.h"
#include "support/conversion_cases.h"
#include "support/table_cases.h"

namespace {

using ::PrintTo;

TEST_F(ConverterProgram, ConvertsTheExampleListing)
{
    // Channel 2 stands before channel 1, and channel 1 occurs twice. The expected file has track A
    // first and holds the notes of the first "Channel: 1" alone, so tracks follow channel order
    // and a repeated marker does not replace the earlier notes.
    const std::string listing = "Song title\r\nChannel: 2\r\nO4 L8 C D E F# G\r\nChannel: 1\r\n"
                                "T120 O5 C2\r\nChannel: 1\r\nnever used\r\n";
    EXPECT_EQ(convert(listing), converted_header + "A t120 o5 c2\r\nB o4 l8 c d e f+ g\r\n");
    // The listing must come through unchanged, byte for byte, including its capitals and CR LF
    // line ends.
    EXPECT_EQ(read_file("song.txt"), listing);
}

TEST_F(ConverterProgram, ReplacesAnExistingConvertedFile)
{
    // The old file is far longer than the new one, which has 27 bytes: 20 of header and 7 for "C
    // abc" with its line end. Overwriting without dropping the old tail would leave some of the
    // 5000 bytes behind.
    write_file("song.txt.mml", std::string(5000, 'o'));
    EXPECT_EQ(convert("Channel: 3\nABC\n"), converted_header + "C abc\r\n");
    // The exact list of names also fails the test if a temporary file stays beside the result.
    EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
}

class ConvertedListing : public ConverterProgram,
                         public testing::WithParamInterface<conversion_case> {};

TEST_P(ConvertedListing, GivesTheConvertedFileByteForByte)
{
    // convert() reads the result back under the name as passed plus ".mml", while the program
    // lowers the name. On a case-sensitive file system a case name must therefore be free of
    // capitals, or the result is looked for under the wrong name.
    EXPECT_EQ(convert(GetParam().listing, GetParam().name + ".txt"), GetParam().converted);
}

// The case list is built when GoogleTest registers the tests, before any test body runs.
// CHAN2MML_CASES has to be supplied by the build.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertedListing,
                         testing::ValuesIn(conversion_cases(CHAN2MML_CASES)),
                         [](const testing::TestParamInfo<conversion_case>& info) {
                             // GoogleTest needs these suffixes to be unique and made of letters,
                             // digits and underscores, so two cases must not end up with the same
                             // one.
                             return test_name(info.param);
                         });

TEST_F(ConverterProgram, NameIsLoweredAndFoundWhateverItsCase)
{
    // Neither the directory nor the file is typed below as it is spelled on disk, so both parts
    // have to be found whatever their case.
    std::filesystem::create_directory(path("Dir"));
    write_file("Dir/Song.TXT", "Channel: 1\nA\n");
    const program_run result = run({"DIR/SONG.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    // Lowering applies to the file's own name and not to its directory: Song.TXT becomes
    // song.txt.mml, yet it stays in "Dir".
    EXPECT_EQ(read_file("Dir/song.txt.mml"), converted_header + "A a\r\n");
}

TEST_F(ConverterProgram, InnerBlanksStayInTheName)
{
    write_file("my song.txt", "Channel: 3\ns\n");
    // A name typed without quotes arrives as two arguments. Joined by one blank they name the
    // existing file, so the program must try the joined name as well as the parts.
    EXPECT_EQ(run({"my", "song.txt"}).status, 0);
    EXPECT_EQ(read_file("my song.txt.mml"), converted_header + "C s\r\n");
}

// One row: the files to create, the command line, and what must be seen afterwards.
struct several_names_case {
    std::string name;
    // Files created before the run, all with the same text. They must still be there afterwards.
    std::vector<std::string> listings;
    std::vector<std::string> arguments;
    int status;
    std::string standard_error;
    // Files the run must add. Together with the listings they are the full expected content of the
    // directory, so an extra file fails the row.
    std::vector<std::string> converted;
};

class SeveralNames : public ConverterProgram,
                     public testing::WithParamInterface<several_names_case> {};

TEST_P(SeveralNames, ConvertEachAsIfGivenAloneWhenTheWholeNamesNoListing)
{
    const std::string listing = "Channel: 2\nD#\n";
    for (const std::string& name : GetParam().listings) {
        write_file(name, listing);
    }
    const program_run result = run(GetParam().arguments);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.standard_error, GetParam().standard_error);
    // The expected names are sorted the same way as names_on_disk() sorts them, by byte value, so
    // capitals come first: B.txt stands before a.txt. Without the sort the two vectors could
    // differ in order alone.
    std::vector<std::string> expected = GetParam().listings;
    expected.insert(expected.end(), GetParam().converted.begin(), GetParam().converted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_on_disk(), expected);
    for (const std::string& converted : GetParam().converted) {
        // Since the listings share one text, "D#" on channel 2, each converted file must hold the
        // same track B.
        EXPECT_EQ(read_file(converted), converted_header + "B d+\r\n") << converted;
    }
}

// The joined arguments are tried as one name first, so "my song.txt" wins over "my" and
// "song.txt". If no part exists either, one message gives the joined name; if some do, each
// missing part gets its own message and the others are still converted. "--help" among several
// names is treated as a name, not as a request. "--" is skipped unless a file has that name. "/?"
// holds a wildcard, hence its different reason on Windows.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeveralNames,
    testing::Values(several_names_case{"AllExist",
                                       {"a.txt", "B.txt", "c.txt"},
                                       {"a.txt", "B.txt", "c.txt"},
                                       0,
                                       "",
                                       {"a.txt.mml", "b.txt.mml", "c.txt.mml"}},
                    several_names_case{"SomeMissing",
                                       {"a.txt", "c.txt"},
                                       {"Gone.txt", "a.txt", "missing.txt", "c.txt"},
                                       1,
                                       "Can't open file gone.txt\r\n" + no_such_file +
                                           "Can't open file missing.txt\r\n" + no_such_file,
                                       {"a.txt.mml", "c.txt.mml"}},
                    several_names_case{"NoneExist",
                                       {"a.txt"},
                                       {"x.txt", "Y.txt"},
                                       1,
                                       "Can't open file x.txt y.txt\r\n" + no_such_file,
                                       {}},
                    several_names_case{"WholeNameWinsOverItsParts",
                                       {"my", "song.txt", "my song.txt"},
                                       {"my", "song.txt"},
                                       0,
                                       "",
                                       {"my song.txt.mml"}},
                    several_names_case{
                        "OptionLikeNamesGetTheUsageLineEach",
                        {"a.txt"},
                        {"--help", "a.txt", "-X", "/?"},
                        1,
                        "Can't open file --help\r\n" + no_such_file + usage +
                            "Can't open file -x\r\n" + no_such_file + usage +
                            "Can't open file /?\r\n" +
                            (host_rules == name_rules::windows ? no_match : no_such_file) + usage,
                        {"a.txt.mml"}},
                    several_names_case{"EndOfOptionsIsPassedOver",
                                       {"-a.txt", "b.txt"},
                                       {"--", "-a.txt", "--", "b.txt"},
                                       0,
                                       "",
                                       {"-a.txt.mml", "b.txt.mml"}},
                    several_names_case{"ListingNamedLikeTheEndOfOptions",
                                       {"--", "b.txt"},
                                       {"--", "b.txt"},
                                       0,
                                       "",
                                       {"--.mml", "b.txt.mml"}}),
    row_name{});

TEST_F(ConverterProgram, EachOfSeveralNamesHasItsOwnFailure)
{
    write_file("a.txt", "Channel: 1\nx\n");
    write_file("b.txt", "Channel: 1\ny\n");
    // A directory under the converted file's name makes opening it for writing fail, without
    // depending on file permissions.
    std::filesystem::create_directory(path("a.txt.mml"));
    const program_run result = run({"a.txt", "b.txt"});
    // One failure sets the exit status for the whole run, although b.txt after it is still
    // converted.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't open file a.txt.mml\r\n" + is_a_directory);
    EXPECT_EQ(read_file("b.txt.mml"), converted_header + "A y\r\n");
}

// Shared by the two tests below that loop over failing command lines; both expect status 1.
struct failure_case {
    std::vector<std::string> arguments;
    // The whole standard error, not just a part of it.
    std::string message;
};

TEST_F(ConverterProgram, ListingThatCannotBeOpened)
{
    std::filesystem::create_directory(path("folder"));
    // An argument of blanks alone counts as no name. Something close to an option, such as
    // "--hel", is not accepted as one: it is reported as a missing file with the usage line added.
    // Names appear lowered in the message, so "-V" is shown as "-v".
    for (const failure_case& failure : {
             failure_case{{}, no_name_message},
             failure_case{{"  "}, no_name_message},
             failure_case{{"--hel"}, "Can't open file --hel\r\n" + no_such_file + usage},
             failure_case{{"-V"}, "Can't open file -v\r\n" + no_such_file + usage},
             failure_case{{"Missing.TXT"}, "Can't open file missing.txt\r\n" + no_such_file},
             failure_case{{"folder"}, "Can't open file folder\r\n" + is_a_directory},
         }) {
        // A good listing lies in the directory on every turn, so the check after the loop can tell
        // that a failing name did not lead to this file being converted instead.
        write_file("song.txt", "Channel: 1\nx\n");
        const program_run result = run(failure.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standard_error, failure.message);
    }
    EXPECT_FALSE(exists("missing.txt.mml"));
    EXPECT_FALSE(exists("folder.mml"));
    EXPECT_FALSE(exists("song.txt.mml"));
    // ".mml" is what an empty name would give once the ending is appended.
    EXPECT_FALSE(exists(".mml"));
}

// Messages show each byte of a control character in a name as \xHH, typed or
// a file's, so that no name forges a line or drives the terminal; letters
// of any script stay as they are.
TEST_F(ConverterProgram, NamesInMessagesShowControlsEscaped)
{
    // A Windows file name cannot hold a C0 control: the name is invalid there.
    const std::string unfit_name = reason_line("No such file or directory", "Invalid name");
    // Escaping works on bytes: U+009B is C2 9B in UTF-8 and shows as \xC2\x9B. Capital É stays as
    // it is while "Chanson" is lowered, so lowering leaves letters outside ASCII alone. The
    // literal before "2J.txt" is split because a hex escape takes in every hex digit that follows,
    // and the 2 would become part of it.
    for (const failure_case& failure : {
             failure_case{
                 {"nope\r\n  Permission denied\r\nCan't open file x.txt"},
                 "Can't open file nope\\x0D\\x0A  permission denied\\x0D\\x0Acan't open file "
                 "x.txt\r\n" +
                     unfit_name},
             failure_case{{"\x1b]0;Title\a\x1b[2J.txt"},
                          "Can't open file \\x1B]0;title\\x07\\x1B[2j.txt\r\n" + unfit_name},
             failure_case{{"\x7f\xc2\x9b"
                           "2J.txt"},
                          "Can't open file \\x7F\\xC2\\x9B2j.txt\r\n" + no_such_file},
             failure_case{{"song\xe2\x80\xaeTXT.exe"},
                          "Can't open file song\\xE2\\x80\\xAEtxt.exe\r\n" + no_such_file},
             failure_case{{"Chanson", "Été.txt"},
                          "Can't open file chanson Été.txt\r\n" + no_such_file},
             failure_case{{"曲.txt"}, "Can't open file 曲.txt\r\n" + no_such_file},
         }) {
        const program_run result = run(failure.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standard_error, failure.message);
    }
    EXPECT_EQ(names_on_disk(), std::vector<std::string>{});
}

// A right-to-left override makes "song<RLO>txt.exe" look like
// "songexe.txt"; the converted file still takes the name's own bytes.
TEST_F(ConverterProgram, FileNameWithABidirectionalOverrideIsShownEscaped)
{
    const std::string name = "Song\xe2\x80\xaetxt.exe";
    write_file(name, "Channel: 1\nx\n");
    EXPECT_EQ(run({name}).status, 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{name, "song\xe2\x80\xaetxt.exe.mml"}));

    // The converted file has to go first, since a directory cannot be created over it. The
    // directory then makes the second run fail, which is the way to get the name into a message.
    std::filesystem::remove(path("song\xe2\x80\xaetxt.exe.mml"));
    std::filesystem::create_directory(path("song\xe2\x80\xaetxt.exe.mml"));
    const program_run result = run({name});
    EXPECT_EQ(result.status, 1);
    // The message names the converted file, so it starts with a small "s", and the three bytes of
    // the override appear in capital hex digits.
    EXPECT_EQ(result.standard_error,
              "Can't open file song\\xE2\\x80\\xAEtxt.exe.mml\r\n" + is_a_directory);
}

TEST_F(ConverterProgram, ListingNamedLikeAnOptionIsConverted)
{
    // An existing file named like the option takes precedence over the option. Had the help been
    // printed instead, run() inside convert() would fail on the output.
    EXPECT_EQ(convert("Channel: 1\nc\n", "--help"), converted_header + "A c\r\n");
    EXPECT_EQ(convert("Channel: 2\nv\n", "--version"), converted_header + "B v\r\n");
}

TEST_F(ConverterProgram, HelpGoesToStandardOutput)
{
    // The request is recognised in either case, and "/?" works on POSIX hosts too.
    for (const std::string request : {"--help", "-h", "-H", "/?", "--HELP"}) {
        const program_run result = run_converter_program(directory_, {request});
        EXPECT_EQ(result.status, 0) << request;
        EXPECT_EQ(result.standard_error, "") << request;
        EXPECT_EQ(result.standard_output, host_help) << request;
    }
    EXPECT_EQ(names_on_disk(), std::vector<std::string>{});
}

TEST_F(ConverterProgram, VersionGoesToStandardOutput)
{
    const program_run result = run_converter_program(directory_, {"--Version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    // CHAN2MML_VERSION must be a string literal, as it is joined to its neighbours at compile
    // time. host_lines() then gives the line ends of the host.
    EXPECT_EQ(result.standard_output,
              host_lines("chan2mml " CHAN2MML_VERSION "\n"
                         "Copyright (c) 2026 the chan2mml authors\n"
                         "License MIT: <https://opensource.org/licenses/MIT>\n"));
}

TEST_F(ConverterProgram, CheckTellsWhyChannelsAreMissingAndWritesNoFile)
{
    write_file("song.txt", "title\r\nchannel: 3\r\nnotes\r\nChannel: 1\r\ncdef\r\nChannel:17\r\n");
    write_file("clean.txt", "Channel: 2\nab\nChannel: 16\ncd\n");
    write_file("empty.txt", "");
    // The length is given because the text holds NUL bytes, at which a plain C string would end: 2
    // bytes of byte order mark, 18 for "Channel: " and 6 for "1", CR and LF make 26. The literal
    // is split so that "C" and "1" are not read as part of the escapes before them.
    write_file("wide.txt",
               std::string("\xFF\xFE"
                           "C\0h\0a\0n\0n\0e\0l\0:\0 \0"
                           "1\0\r\0\n\0",
                           26));
    write_file("old.txt", "Channel: 1\rab\r");
    write_file("cut.txt",
               "Channel: 1\nab\n\x1A"
               "Channel: 2\ncd\n");
    const std::vector<std::string> before = names_on_disk();
    struct check_case {
        std::vector<std::string> names;
        int status;
        std::string output;
        std::string standard_error;
    };
    // The report goes to standard output and failures to standard error. A listing that cannot be
    // opened gives status 1 even when another one has trouble that alone would give 2. With no
    // name after --check the usage line follows on both hosts, unlike a bare run, which shows the
    // full help on Windows.
    for (const check_case& check : {
             check_case{{"song.txt"},
                        2,
                        "song.txt: channel 1 (line 4)\n"
                        "song.txt: channel 3 missing: line 2 \"channel: 3\" nearly is its marker "
                        "line (other capitals)\n"
                        "song.txt: line 6 \"Channel:17\" nearly is a marker line (not one blank "
                        "after the colon, "
                        "no such channel: channels are 1 to 16)\n",
                        ""},
             check_case{{"Clean.txt"}, 0, "clean.txt: channels 2 (line 1), 16 (line 3)\n", ""},
             check_case{{"empty.txt", "wide.txt", "old.txt", "cut.txt", "clean.txt"},
                        2,
                        "empty.txt: no channel found\n"
                        "empty.txt: the file is empty\n"
                        "wide.txt: no channel found\n"
                        "wide.txt: saved as UTF-16 (little-endian): save it as UTF-8 or ANSI\n"
                        "old.txt: no channel found\n"
                        "old.txt: CR alone ends its lines, so the file is one long line: save it "
                        "with LF or CR LF "
                        "line ends\n"
                        "cut.txt: channel 1 (line 1)\n"
                        "cut.txt: channel 2 missing: its marker line, line 3, stands past the "
                        "Ctrl-Z on line 3, "
                        "which ends the data: remove the Ctrl-Z\n"
                        "clean.txt: channels 2 (line 1), 16 (line 3)\n",
                        ""},
             check_case{{"clean.txt", "missing.txt", "song.txt"},
                        1,
                        "clean.txt: channels 2 (line 1), 16 (line 3)\n"
                        "song.txt: channel 1 (line 4)\n"
                        "song.txt: channel 3 missing: line 2 \"channel: 3\" nearly is its marker "
                        "line (other capitals)\n"
                        "song.txt: line 6 \"Channel:17\" nearly is a marker line (not one blank "
                        "after the colon, "
                        "no such channel: channels are 1 to 16)\n",
                        "Can't open file missing.txt\r\n" + no_such_file},
             check_case{{}, 1, "", "Can't open file \r\n  no listing was named\r\n" + usage},
         }) {
        std::vector<std::string> arguments{"--check"};
        arguments.insert(arguments.end(), check.names.begin(), check.names.end());
        const program_run result = run_converter_program(directory_, arguments);
        EXPECT_EQ(result.status, check.status) << check.names.size();
        // The report has the line ends of the host, while messages on standard error have CR LF on
        // both.
        EXPECT_EQ(result.standard_output, host_lines(check.output));
        EXPECT_EQ(result.standard_error, check.standard_error);
        EXPECT_EQ(names_on_disk(), before);
    }
}

TEST_F(ConverterProgram, CheckNamesTheSlipsOfEachTrack)
{
    // Far enough down that the listing is read in several blocks.
    const std::string filler(300000, 'x');
    write_file("Slips.txt",
               filler +
                   "\nChannel: 2\nT0 O8 > C44 X Y Z W\nChannel: 1\nC4&D4 C4&8\n"
                   "Channel: 3\nO4 L8 E G B> C< B G\n");
    write_file("clean.txt", "Channel: 1\nt96 o5 l4 c e g&g8 f#8\n");
    const program_run result =
        run_converter_program(directory_, {"--check", "slips.txt", "clean.txt"});
    // The status covers the whole run: the clean second listing does not bring it back to 0.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.standard_error, "");
    // The column counts in the note text as converted: "c4&8" loses its 8.
    EXPECT_EQ(result.standard_output,
              host_lines("slips.txt: channels 1 (line 4), 2 (line 2), 3 (line 6)\n"
                         "slips.txt:5:8: channel 1: the track ends inside a tie (`&` after c)\n"
                         "slips.txt:3:2: channel 2: a tempo of 0 (tempos are 4 to 999)\n"
                         "slips.txt:3:7: channel 2: octave 9 (octaves are 0 to 8)\n"
                         "slips.txt:3:10: channel 2: a length of 44 (a whole note does not "
                         "divide into it: 40 or 48 is near)\n"
                         "clean.txt: channel 1 (line 1)\n"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"Slips.txt", "clean.txt"}));
}

TEST_F(ConverterProgram, CheckOfAListingOver16MiBSaysItsNoteTextWasNotRead)
{
    // Reading it a second time would cost as much as the first.
    write_file("big.txt", "Channel: 1\nc x\n");
    // Growing the file fills it with NUL bytes to 16,777,217, one byte over the limit, so this
    // tests the boundary itself.
    std::filesystem::resize_file(path("big.txt"), (std::uintmax_t{16} << 20) + 1);
    const program_run result = run_converter_program(directory_, {"--check", "big.txt"});
    // "x" is no MML command and would give status 2 if the notes were read. Skipping them is
    // announced but does not count as trouble.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_output,
              host_lines("big.txt: channel 1 (line 1)\n"
                         "big.txt: note text not read for slips: the listing is over 16 MiB\n"));
}

TEST_F(ConverterProgram, AFileNamedCheckIsConverted)
{
    write_file("--check", "Channel: 1\nc\n");
    write_file("song.txt", "Channel: 2\nd\n");
    // With a file of that name present, "--check" is the first listing and not the option, so both
    // files are converted and no report is printed.
    const program_run result = run({"--check", "song.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(read_file("--check.mml"), converted_header + "A c\r\n");
    EXPECT_EQ(read_file("song.txt.mml"), converted_header + "B d\r\n");
}

TEST_F(ConverterProgram, MidiWritesTheMusicBesideEachConvertedFile)
{
    // Channel 2 comes first again, and the tie and the sharp are both rewritten by the conversion:
    // "G&G8 F#8" becomes "g&8 f+8".
    write_file("Song.TXT", "Channel: 2\nO4 L8 E G B> C< B G\nChannel: 1\nT96 O5 C E G&G8 F#8\n");
    write_file("b.txt", "Channel: 10\nc\n");
    const program_run result = run({"--midi", "Song.TXT", "b.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    const std::string converted =
        converted_header + "A t96 o5 c e g&8 f+8\r\nB o4 l8 e g b> c< b g\r\n";
    EXPECT_EQ(read_file("song.txt.mml"), converted);
    // The expected bytes are made from the converted text, which ties the MIDI file to what the
    // .mml file says rather than to the raw listing.
    EXPECT_EQ(read_file("song.txt.mid"), midi_file_of_converted(converted));
    // Format 1, a tempo track and one track for each channel, 480 ticks a
    // quarter; channel 10 stays on MIDI channel 10.
    EXPECT_EQ(read_file("song.txt.mid").substr(0, 14),
              std::string("MThd\0\0\0\6\0\1\0\3\1\xE0", 14));
    // A note-on status byte is 0x90 plus the channel counted from 0, so 0x99 is channel 10. The
    // bytes after it are the key, 0x3C or 60, and the velocity.
    EXPECT_NE(read_file("b.txt.mid").find("\x99\x3C\x44"), std::string::npos);
    EXPECT_EQ(names_on_disk(),
              (std::vector<std::string>{"Song.TXT", "b.txt", "b.txt.mid", "b.txt.mml",
                                        "song.txt.mid", "song.txt.mml"}));
}

TEST_F(ConverterProgram, WithoutMidiNoMidiFileIsWritten)
{
    convert("Channel: 1\nc\n");
    EXPECT_EQ(names_on_disk(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
}

TEST_F(ConverterProgram, MidiFailuresNameTheMidiFileAndLeaveNothingBehind)
{
    write_file("song.txt", "Channel: 1\nc\n");
    // The directory blocks the MIDI file alone; the .mml file can still be written.
    std::filesystem::create_directory(path("song.txt.mid"));
    const program_run failed = run({"--midi", "song.txt", "missing.txt"});
    EXPECT_EQ(failed.status, 1);
    // Messages come in the order of the names, and the failed MIDI file does not stop the run
    // before missing.txt.
    EXPECT_EQ(failed.standard_error,
              "Can't open file song.txt.mid\r\n" + is_a_directory +
                  "Can't open file missing.txt\r\n" + no_such_file);
    EXPECT_EQ(read_file("song.txt.mml"), converted_header + "A c\r\n");
    // "song.txt.mid" here is the directory made above. A leftover temporary file would add a
    // fourth name.
    EXPECT_EQ(names_on_disk(),
              (std::vector<std::string>{"song.txt", "song.txt.mid", "song.txt.mml"}));

    // An option without names is an error with the short usage line on both hosts, not the full
    // help that a bare run gives on Windows.
    const program_run nothing = run({"--midi"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.standard_error, "Can't open file \r\n  no listing was named\r\n" + usage);
}

TEST_F(ConverterProgram, AFileNamedMidiIsConverted)
{
    write_file("--midi", "Channel: 1\nc\n");
    write_file("song.txt", "Channel: 2\nd\n");
    EXPECT_EQ(run({"--midi", "song.txt"}).status, 0);
    EXPECT_EQ(read_file("--midi.mml"), converted_header + "A c\r\n");
    // No .mid file may appear: "--midi" was used up as a listing's name and so did not switch MIDI
    // output on.
    EXPECT_EQ(names_on_disk(),
              (std::vector<std::string>{"--midi", "--midi.mml", "song.txt", "song.txt.mml"}));
}

TEST_F(ConverterProgram, ConvertedFileThatCannotBeCreated)
{
    write_file("song.txt", "Channel: 1\nx\n");
    std::filesystem::create_directory(path("song.txt.mml"));
    const program_run result = run({"song.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't open file song.txt.mml\r\n" + is_a_directory);
}

TEST_F(ConverterProgram, ListingOver4GiBIsReadToItsEnd)
{
    // A sparse file: a marker at the start, then over 4 GiB of NUL bytes in
    // one line, then a marker behind it. Offsets that wrapped at 32 bits
    // would lose the second one or find a false one.
    const std::string tail = "\nChannel: 2\nlate\n";
    // The second marker starts just past offset 4,294,971,392. Cut to 32 bits, that offset would
    // be 4096, back among the NUL bytes near the start.
    const std::uintmax_t size = (std::uintmax_t{1} << 32) + 4096;
    write_file("big.txt", "Channel: 1\nearly\n");
    std::error_code error;
    // The overload with an error code does not throw, so a disk that cannot hold the file leads to
    // a skipped test instead of a failed one.
    std::filesystem::resize_file(path("big.txt"), size, error);
    if (error) {
        GTEST_SKIP() << "no room for a sparse file of 4 GiB: " << error.message();
    }
    {
        // Opening for input and output keeps the existing content; output alone would truncate the
        // file. The inner block closes the stream, so the tail is on disk before the program
        // starts.
        std::fstream stream(path("big.txt"), std::ios::binary | std::ios::in | std::ios::out);
        stream.seekp(static_cast<std::streamoff>(size));
        stream << tail;
    }
    const program_run result = run({"big.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    // The NUL bytes begin after the line "early", so they form a line of their own that belongs to
    // neither track. The line feed that opens the tail ends it.
    EXPECT_EQ(read_file("big.txt.mml"), converted_header + "A early\r\nB late\r\n");
}

} // namespace
