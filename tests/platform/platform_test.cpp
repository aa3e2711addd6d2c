// The host calls on their own, on whichever host the tests run.
#include "platform/platform.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace {

class HostFiles : public testing::Test {
protected:
    std::string name(const std::string& file) const
    {
        const std::u8string text = (scratch_.path() / file).generic_u8string();
        return {text.begin(), text.end()};
    }

    void write(const std::string& file, const std::string& bytes) const
    {
        std::ofstream(scratch_.path() / file, std::ios::binary) << bytes;
    }

    scratch_directory scratch_;
};

TEST_F(HostFiles, ListingIsReadToItsEnd)
{
    write("song.txt", "Channel: 1\nc\n");
    const std::optional<platform::file> listing = platform::open_listing(name("song.txt"));
    ASSERT_TRUE(listing);
    std::array<char, 64> buffer{};
    ASSERT_EQ(platform::read_file(*listing, buffer), 13);
    EXPECT_EQ(std::string(buffer.data(), 13), "Channel: 1\nc\n");
    EXPECT_EQ(platform::read_file(*listing, buffer), 0);
    platform::close_file(*listing);
}

TEST_F(HostFiles, MissingNameOrDirectoryIsNoListing)
{
    std::filesystem::create_directory(scratch_.path() / "folder");
    EXPECT_FALSE(platform::open_listing(name("missing.txt")));
    EXPECT_FALSE(platform::open_listing(name("folder")));
}

TEST_F(HostFiles, ConvertedFileReplacesAnEarlierOne)
{
    write("song.txt", "listing");
    write("song.txt.mml", std::string(5000, 'o'));
    const std::optional<platform::file> listing = platform::open_listing(name("song.txt"));
    ASSERT_TRUE(listing);
    EXPECT_EQ(platform::write_converted_file(name("song.txt.mml"), *listing, "new"),
              platform::output_result::written);
    platform::close_file(*listing);
    EXPECT_EQ(file_bytes(scratch_.path() / "song.txt.mml"), "new");
}

TEST_F(HostFiles, ConvertedFileNeverOverwritesTheListing)
{
    write("song.txt", "listing");
    const std::optional<platform::file> listing = platform::open_listing(name("song.txt"));
    ASSERT_TRUE(listing);
    EXPECT_EQ(platform::write_converted_file(name("song.txt"), *listing, "new"),
              platform::output_result::cannot_open);
    platform::close_file(*listing);
    EXPECT_EQ(file_bytes(scratch_.path() / "song.txt"), "listing");
}

} // namespace
