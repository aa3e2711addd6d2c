// Faults that only a POSIX host can set up: links, FIFOs and special files.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>

#include "end_to_end/converter_fixture.h"

namespace {

const std::string listing = "Channel: 1\nc#\n";
const std::string converted = converted_header + "A c+\r\n";

TEST_F(ConverterProgram, ConvertedNameLeadingToTheListingIsRefused)
{
    write_file("song.txt", listing);
    std::filesystem::create_symlink("song.txt", path("song.txt.mml"));
    write_file("hard.txt", listing);
    std::filesystem::create_hard_link(path("hard.txt"), path("hard.txt.mml"));

    for (const std::string name : {"song.txt", "hard.txt"}) {
        const program_run result = run({name});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standard_error, "Can't open file " + name + ".mml\r\n");
        EXPECT_EQ(read_file(name), listing);
    }
}

TEST_F(ConverterProgram, FullDiskIsReported)
{
    write_file("song.txt", listing);
    std::filesystem::create_symlink("/dev/full", path("song.txt.mml"));
    const program_run result = run({"song.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't write file song.txt.mml\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(path("song.txt.mml")));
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

TEST_F(ConverterProgram, UnreadableListingLeavesTheConvertedFileAsItWas)
{
    // Reading the process's own memory from address 0 fails with an I/O error.
    std::filesystem::create_symlink("/proc/self/mem", path("song.txt"));
    write_file("song.txt.mml", converted);
    const program_run result = run({"song.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't read file song.txt\r\n");
    EXPECT_EQ(read_file("song.txt.mml"), converted);
}

TEST_F(ConverterProgram, ListingOver4GiBIsReadToItsEnd)
{
    // A sparse file: a marker at the start, then over 4 GiB of NUL bytes in
    // one line, then a marker behind it. Offsets that wrapped at 32 bits
    // would lose the second one or find a false one.
    const std::string tail = "\nChannel: 2\nlate\n";
    const std::uintmax_t size = (std::uintmax_t{1} << 32) + 4096;
    write_file("big.txt", "Channel: 1\nearly\n");
    std::error_code error;
    std::filesystem::resize_file(path("big.txt"), size, error);
    if (error) {
        GTEST_SKIP() << "no room for a sparse file of 4 GiB: " << error.message();
    }
    {
        std::fstream stream(path("big.txt"), std::ios::binary | std::ios::in | std::ios::out);
        stream.seekp(static_cast<std::streamoff>(size));
        stream << tail;
    }
    const program_run result = run({"big.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(read_file("big.txt.mml"), converted_header + "A early\r\nB late\r\n");
}

} // namespace
