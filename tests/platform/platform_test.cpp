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
    const platform::opened_listing listing = platform::open_listing(name("song.txt"), name("song.txt"));
    ASSERT_TRUE(listing.opened);
    std::array<char, 64> buffer{};
    ASSERT_EQ(platform::read_file(listing.opened.get(), buffer).count, 13);
    EXPECT_EQ(std::string(buffer.data(), 13), "Channel: 1\nc\n");
    EXPECT_EQ(platform::read_file(listing.opened.get(), buffer).count, 0);
}

TEST_F(HostFiles, MissingNameOrDirectoryIsNoListing)
{
    std::filesystem::create_directory(scratch_.path() / "folder");
    for (const std::string file : {"missing.txt", "folder"}) {
        const platform::opened_listing listing = platform::open_listing(name(file), name(file));
        EXPECT_FALSE(listing.opened);
        EXPECT_TRUE(listing.error) << "the host's reason is kept";
    }
}

} // namespace
