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

#include "cli/driver.h"
#include "support/file_bytes.h"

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

struct refused_run {
    int status;
    std::string standard_error;
};

// Runs `converter` with large blocks refused and standard error in a file.
template <typename Converter>
refused_run run_with_large_blocks_refused(const std::filesystem::path& directory,
                                          Converter converter)
{
    const std::filesystem::path error_path = directory / "error.txt";
    const int saved_error = ::dup(2);
    const int error_file = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(error_file, 0);
    ::dup2(error_file, 2);
    ::close(error_file);
    refuse_large_blocks = true;
    const int status = converter();
    refuse_large_blocks = false;
    ::dup2(saved_error, 2);
    ::close(saved_error);
    return {status, file_bytes(error_path)};
}

class OutOfMemory : public testing::Test {
protected:
    void SetUp() override
    {
        // Lower-case throughout, since the converter lowers the name it is given.
        directory_ = std::filesystem::temp_directory_path() /
            ("chan2mml_memory_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(directory_);
        std::ofstream(directory_ / "song.txt", std::ios::binary) << "Channel: 1\nc\n";
    }

    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_;
};

TEST_F(OutOfMemory, IsReportedAndLeavesNoConvertedFile)
{
    const refused_run run = run_with_large_blocks_refused(directory_, [&] {
        return run_converter("\"chan2mml\" " + (directory_ / "song.txt").string());
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standard_error, "Out of memory\r\n");
    EXPECT_FALSE(std::filesystem::exists(directory_ / "song.txt.mml"));
}

TEST_F(OutOfMemory, WhileTheCommandLineIsBuiltIsReported)
{
    // An argument long enough that the command line built from it is a
    // large block.
    std::string program = "chan2mml";
    std::string argument = (directory_ / "song.txt").string() + std::string(70000, ' ');
    char* arguments[] = {program.data(), argument.data(), nullptr};
    const refused_run run =
        run_with_large_blocks_refused(directory_, [&] { return run_converter(2, arguments); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standard_error, "Out of memory\r\n");
}
