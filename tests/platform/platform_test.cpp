// The host calls on their own, on whichever host the tests run.
#include "files/name_rules.h"
#include "platform/files_and_folders.h"
#include "platform/replacement_calls.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace {

// GoogleTest builds a new fixture for each test, so each gets its own empty folder. Handles held
// in a test's local variables close before the fixture removes that folder.
class HostFiles : public testing::Test {
protected:
    std::string name(const std::string& file) const { return scratch_.name(file); }
    void write(const std::string& file, const std::string& bytes) const
    {
        scratch_.write(file, bytes);
    }

    scratch_directory scratch_;
};

TEST_F(HostFiles, ListingIsReadToItsEnd)
{
    write("song.txt", "Channel: 1\nc\n");
    const platform::opened_file listing = platform::open_for_reading(name("song.txt"));
    ASSERT_TRUE(listing.opened);
    std::array<char, 64> buffer{};
    // The text is 13 bytes and is written in binary, so the count is the same on every host. The
    // buffer is larger, so one read takes it all and the next returns 0 for the end.
    ASSERT_EQ(platform::read_file(listing.opened.get(), buffer).count, 13);
    EXPECT_EQ(std::string(buffer.data(), 13), "Channel: 1\nc\n");
    EXPECT_EQ(platform::read_file(listing.opened.get(), buffer).count, 0);
}

TEST_F(HostFiles, MissingNameOrDirectoryIsNoListing)
{
    // A plain POSIX open for reading succeeds on a directory, so the call has to turn one down
    // itself.
    std::filesystem::create_directory(scratch_.path() / "folder");
    for (const std::string file : {"missing.txt", "folder"}) {
        const platform::opened_file listing = platform::open_for_reading(name(file));
        EXPECT_FALSE(listing.opened);
        EXPECT_TRUE(listing.error) << "the host's reason is kept";
    }
}

} // namespace

namespace {

// What the host does with a new file when the process ends before keeping
// it, shown by closing its last handle, as the end of the process does.
TEST_F(HostFiles, NewFileNotKeptGoesWithItsLastHandle)
{
    if (host_name_rules() != name_rules::windows) {
        GTEST_SKIP() << "a named new file outlives its handle here; signals remove it instead";
    }
    const platform::opened_folder place = platform::open_folder(name("") + "/");
    ASSERT_TRUE(place.opened);
    for (const bool kept : {false, true}) {
        const std::string entry = kept ? "kept.mml" : "dropped.mml";
        platform::opened_file created = platform::create_named_file(*place.opened, entry, 0600);
        ASSERT_TRUE(created.opened);
        if (kept) {
            // Keeping must come before the handle is closed, since closing is what decides the
            // file's fate.
            platform::keep_named_file(created.opened.get());
        }
        // Assigning an empty owner closes the handle now. Left to the end of the loop body, it
        // would still be open when the file's existence is checked.
        created.opened = platform::owned_file();
        EXPECT_EQ(std::filesystem::exists(scratch_.path() / entry), kept) << entry;
    }
}

} // namespace
