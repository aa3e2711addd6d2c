// What only a POSIX host can show: names that differ only in case or hold
// quotes or trailing blanks, links, FIFOs and special files.
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cli/note_slips.h"
#include "converter_fixture.h"

namespace {

const std::string listing = "Channel: 1\nc#\n";
const std::string converted = converted_header + "A c+\r\n";

TEST_F(ConverterProgram, NameAsTypedWinsThenTheLoweredNameThenAnyCase)
{
    write_file("SONG.TXT", "Channel: 1\nupper\n");
    write_file("song.txt", "Channel: 1\nlower\n");
    EXPECT_EQ(run({"Song.txt"}).status, 0);
    EXPECT_EQ(read_file("song.txt.mml"), converted_header + "A lower\r\n");

    write_file("Song.txt", "Channel: 1\ntyped\n");
    EXPECT_EQ(run({"Song.txt"}).status, 0);
    EXPECT_EQ(read_file("song.txt.mml"), converted_header + "A typed\r\n");

    // The converted file goes beside the listing found, under the lowered name.
    std::filesystem::create_directory(path("Music"));
    write_file("Music/Tune.TXT", "Channel: 1\nfound\n");
    const program_run result = run({"MUSIC/tune.txt"});
    EXPECT_EQ(result.status, 0) << result.standard_error;
    EXPECT_EQ(entries("Music"), (std::vector<std::string>{"Tune.TXT", "tune.txt.mml"}));
}

TEST_F(ConverterProgram, QuotesAndTrailingBlanksStayInTheName)
{
    write_file("\"q.txt\"", "Channel: 2\nq\n");
    EXPECT_EQ(run({"\"Q.txt\""}).status, 0);
    EXPECT_EQ(read_file("\"q.txt\".mml"), converted_header + "B q\r\n");

    write_file("song.txt", listing);
    const program_run result = run({"song.txt "});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't open file song.txt \r\n" + no_such_file);
    EXPECT_FALSE(exists("song.txt.mml"));
}

// A name can hold any byte but '/' and NUL: one forging a reason line and a
// failure line of its own, and escape sequences that retitle the window and
// clear the screen, is shown escaped; the converted file takes its bytes.
TEST_F(ConverterProgram, FileNameWithControlsIsShownEscaped)
{
    const std::string name = "Song\r\n  Permission denied\r\n\x1b]0;Title\a\x1b[2J.txt";
    const std::string converted_name =
        "song\r\n  permission denied\r\n\x1b]0;title\a\x1b[2j.txt.mml";
    write_file(name, listing);
    EXPECT_EQ(run({name}).status, 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{name, converted_name}));
    EXPECT_EQ(read_file(converted_name), converted);

    std::filesystem::remove(path(converted_name));
    std::filesystem::create_directory(path(converted_name));
    const program_run result = run({name});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error,
              "Can't open file song\\x0D\\x0A  permission "
              "denied\\x0D\\x0A\\x1B]0;title\\x07\\x1B[2j.txt.mml\r\n" +
                  is_a_directory);
}

TEST_F(ConverterProgram, ConvertedNameLeadingToTheListingIsRefused)
{
    write_file("song.txt", listing);
    std::filesystem::create_symlink("song.txt", path("song.txt.mml"));
    write_file("hard.txt", listing);
    std::filesystem::create_hard_link(path("hard.txt"), path("hard.txt.mml"));
    write_file("chain.txt", listing);
    std::filesystem::create_symlink("chain.txt", path("hop"));
    std::filesystem::create_symlink("hop", path("chain.txt.mml"));

    for (const std::string name : {"song.txt", "hard.txt", "chain.txt"}) {
        const program_run result = run({name});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standard_error,
                  "Can't open file " + name + ".mml\r\n  it leads to the listing itself\r\n");
        EXPECT_EQ(read_file(name), listing);
    }
}

TEST_F(ConverterProgram, FullDiskIsReported)
{
    write_file("song.txt", listing);
    std::filesystem::create_symlink("/dev/full", path("song.txt.mml"));
    const program_run result = run({"song.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error,
              "Can't write file song.txt.mml\r\n  No space left on device\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(path("song.txt.mml")));
}

TEST_F(ConverterProgram, HelpThatCannotBeWrittenFails)
{
    run_options options;
    options.command_prefix = {"sh", "-c", "exec \"$@\" >/dev/full", "sh"};
    for (const std::string request : {"--help", "--version"}) {
        const program_run result = run_converter_program(directory_, {request}, options);
        EXPECT_EQ(result.status, 1) << request;
        EXPECT_EQ(result.standard_error, "Can't write standard output\r\n") << request;
    }
}

TEST_F(ConverterProgram, FileSizeLimitLeavesTheEarlierFileWhole)
{
    // The converted file outgrows the file size limit; the listing and the
    // message stay below it. The signal for the limit is at its default
    // disposition, which would end the program without a word.
    write_file("song.txt", "Channel: 1\n" + std::string(1000, 'c') + "\n");
    write_file("song.txt.mml", converted);
    run_options options;
    options.file_size_limit = 512;
    const program_run result = run_converter_program(directory_, {"song.txt"}, options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't write file song.txt.mml\r\n  File too large\r\n");
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(read_file("song.txt.mml"), converted);
    EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
}

TEST_F(ConverterProgram, FifoListingConvertsLikeAFile)
{
    // Marker and note arrive in separate writes, as through a pipe.
    ASSERT_EQ(::mkfifo(path("fifo.txt").c_str(), 0600), 0);
    std::thread writer([this] {
        std::ofstream fifo(path("fifo.txt"), std::ios::binary);
        fifo << "Channel: 2\n" << std::flush << "d#\nChannel: 1\n" << std::flush << "c\n";
    });
    const program_run result = run({"fifo.txt"});
    writer.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(read_file("fifo.txt.mml"), converted_header + "A c\r\nB d+\r\n");
}

TEST_F(ConverterProgram, CheckReadsAPipeOnceAndNamesItsSlips)
{
    // A pipe cannot be read again for the slips: its bytes are kept, and
    // past 16 MiB given up, so that memory stays bounded.
    for (const std::size_t filler : {std::size_t{1000}, std::size_t{17} << 20}) {
        std::filesystem::remove(path("piped.txt"));
        ASSERT_EQ(::mkfifo(path("piped.txt").c_str(), 0600), 0);
        std::thread writer([&] {
            std::ofstream fifo(path("piped.txt"), std::ios::binary);
            fifo << "Channel: 1\nc x\n" << std::string(filler, 'n') << "\n";
        });
        const program_run result = run_converter_program(directory_, {"--check", "piped.txt"});
        writer.join();
        EXPECT_EQ(result.standard_error, "");
        if (filler < kept_listing::most_kept) {
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.standard_output,
                      "piped.txt: channel 1 (line 1)\n"
                      "piped.txt:2:3: channel 1: no MML command `x`\n");
        } else {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.standard_output,
                      "piped.txt: channel 1 (line 1)\n"
                      "piped.txt: note text not read for slips: the listing is over 16 MiB\n");
        }
    }
}

TEST_F(ConverterProgram, PipeIsConvertedOnceItsSixteenthNoteIsIn)
{
    ASSERT_EQ(::mkfifo(path("piped.txt").c_str(), 0600), 0);
    std::string listing;
    std::string expected = converted_header;
    for (int channel = 1; channel <= 16; ++channel) {
        listing += "Channel: " + std::to_string(channel) + "\nnote\n";
        expected += std::string(1, static_cast<char>('A' + channel - 1)) + " note\r\n";
    }
    std::promise<void> run_over;
    std::thread writer([&, over = run_over.get_future()] {
        std::ofstream fifo(path("piped.txt"), std::ios::binary);
        fifo << listing << std::flush;
        // The writer stays open until the run is over: a program that read
        // on to the end of the data would still be waiting.
        over.wait();
    });
    // The limit only keeps a faulty program from holding the suite; a run
    // that waits for the writer reaches it, and any other run ends at once.
    run_options options;
    options.timeout = std::chrono::seconds(60);
    const program_run result = run_converter_program(directory_, {"piped.txt"}, options);
    run_over.set_value();
    writer.join();
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(read_file("piped.txt.mml"), expected);
}

TEST_F(ConverterProgram, UnreadableListingLeavesTheConvertedFileAsItWas)
{
    // Reading the process's own memory from address 0 fails with an I/O error.
    std::filesystem::create_symlink("/proc/self/mem", path("song.txt"));
    write_file("song.txt.mml", converted);
    const program_run result = run({"song.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't read file song.txt\r\n  Input/output error\r\n");
    EXPECT_EQ(read_file("song.txt.mml"), converted);
}

} // namespace

namespace {

// A listing of sixteen notes of 65,000 bytes each.
std::string large_notes_listing()
{
    std::string listing;
    for (int channel = 1; channel <= 16; ++channel) {
        listing.append("Channel: ").append(std::to_string(channel)).append("\n");
        listing.append(65000, 'c').append("\n");
    }
    return listing;
}

// g++ says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_address_sanitizer = true;
#elif defined(__has_feature)
constexpr bool under_address_sanitizer = __has_feature(address_sanitizer);
#else
constexpr bool under_address_sanitizer = false;
#endif

TEST_F(ConverterProgram, MemoryStaysFlatWhateverTheNumberOfNames)
{
    if (under_address_sanitizer) {
        GTEST_SKIP()
            << "AddressSanitizer holds freed memory in quarantine, so peak memory says nothing";
    }
    if (!program_emulator().empty()) {
        GTEST_SKIP() << "the peak memory would be " << program_emulator().front() << "'s own";
    }
    const std::string listing = large_notes_listing();
    std::vector<std::string> names;
    for (int index = 0; index < 60; ++index) {
        names.push_back("song" + std::to_string(index) + ".txt");
        write_file(names.back(), listing);
    }
    const program_run one = run({names.front()});
    const program_run all = run(names);
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(all.status, 0);
    EXPECT_EQ(all.standard_error, "");
    EXPECT_EQ(read_file(names.back() + ".mml").size(), 20 + 16 * 65004u);
    // Each listing's notes draw about 3 MiB of temporary strings; kept for
    // every name, sixty would need well over 100 MiB.
    EXPECT_LT(all.peak_memory_kib, one.peak_memory_kib + 8 * 1024)
        << "one name: " << one.peak_memory_kib << " KiB, sixty: " << all.peak_memory_kib << " KiB";
}

} // namespace
