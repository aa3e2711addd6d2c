// The converter when the heap runs out. A program of its own, because it
// replaces the global operator new.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "convert/driver.h"
#include "file_bytes.h"

namespace {

// While set, every request of 64 KiB or more fails, as on an exhausted heap.
bool refuse_large_blocks = false;

} // namespace

void* operator new(std::size_t size)
{
    if (refuse_large_blocks && size >= 65536) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

// The array forms too, since a sanitizer's runtime replaces them on its own.
void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

TEST(OutOfMemory, IsReportedAndLeavesNoConvertedFile)
{
    // Lower-case throughout, since the converter lowers the name it is given.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("chan2mml_memory_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(directory);
    const std::filesystem::path listing = directory / "song.txt";
    std::ofstream(listing, std::ios::binary) << "Channel: 1\nc\n";
    const std::filesystem::path error_path = directory / "error.txt";

    // Standard error goes to a file for the length of the run.
    const int saved_error = ::dup(2);
    const int error_file = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(error_file, 0);
    ::dup2(error_file, 2);
    ::close(error_file);
    refuse_large_blocks = true;
    const int status = run_converter("\"chan2mml\" " + listing.string());
    refuse_large_blocks = false;
    ::dup2(saved_error, 2);
    ::close(saved_error);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(file_bytes(error_path), "Out of memory\r\n");
    EXPECT_FALSE(std::filesystem::exists(directory / "song.txt.mml"));
    std::filesystem::remove_all(directory);
}
