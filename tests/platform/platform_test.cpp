// The host calls on their own, on whichever host the tests run.
#include "files/name_rules.h"
#include "platform/entry_walk.h"
#include "platform/files_and_folders.h"
#include "platform/replacement_calls.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace {

// GoogleTest builds a new fixture for each test, so no test sees another's files. The handles are
// locals of the test bodies and are gone before the directory is removed with the fixture.
class HostFiles : public testing::Test {
protected:
    std::string name(const std::string& file) const { return scratch_.name(file); }
    void write(const std::string& file, const std::string& bytes) const
    {
        scratch_.write(file, bytes);
    }

    scratch_directory scratch_;
};

TEST_F(HostFiles, HeldListingIsReadToItsEnd)
{
    // Written in binary, so each LF stays one byte on Windows too and the count of 13 below holds
    // on every host.
    write("song.txt", "Channel: 1\nc\n");
    const platform::opened_folder place = platform::open_folder(name("") + "/");
    ASSERT_TRUE(place.opened);
    const platform::held_entry held = platform::hold_entry(*place.opened, "song.txt");
    EXPECT_EQ(held.facts.kind, platform::entry_kind::regular);
    const platform::opened_file listing =
        platform::open_held_for_reading(*place.opened, "song.txt", held);
    ASSERT_TRUE(listing.opened);
    // Larger than the listing, so one read takes all 13 bytes and the next has only the end to
    // report, as 0.
    std::array<char, 64> buffer{};
    ASSERT_EQ(platform::read_file(listing.opened.get(), buffer).count, 13);
    EXPECT_EQ(std::string(buffer.data(), 13), "Channel: 1\nc\n");
    EXPECT_EQ(platform::read_file(listing.opened.get(), buffer).count, 0);
}

TEST_F(HostFiles, EntriesAreHeldAsThemselvesAndFoldersEntered)
{
    // Has to come before the write, because opening a file for writing creates no folders.
    std::filesystem::create_directory(scratch_.path() / "folder");
    write("folder/song.txt", "Channel: 1\nc\n");
    const platform::opened_folder place = platform::open_folder(name("") + "/");
    ASSERT_TRUE(place.opened);
    const platform::held_entry missing = platform::hold_entry(*place.opened, "missing.txt");
    EXPECT_EQ(missing.facts.kind, platform::entry_kind::missing);
    EXPECT_FALSE(missing.facts.error) << "a missing entry is no error";
    platform::held_entry folder = platform::hold_entry(*place.opened, "folder");
    EXPECT_EQ(folder.facts.kind, platform::entry_kind::directory);
    EXPECT_FALSE(folder.facts.error);
    // The held entry is moved into the call, so folder must not be used after this; its facts are
    // checked above for that reason.
    const platform::opened_folder entered =
        platform::enter_folder(*place.opened, "folder", std::move(folder));
    ASSERT_TRUE(entered.opened);
    // The filter accepts each name, so the listing is not narrowed.
    const platform::folder_entries listed =
        platform::entries_in(*entered.opened, [](std::string_view) { return true; });
    // Searched for rather than compared by position, so the order of names does not matter. The
    // file exists only in the inner folder, which shows that the right one was entered.
    EXPECT_NE(std::find(listed.names.begin(), listed.names.end(), "song.txt"), listed.names.end());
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
    // The two rounds use different names, so the second creation cannot meet a file left by the
    // first.
    for (const bool kept : {false, true}) {
        const std::string entry = kept ? "kept.mml" : "dropped.mml";
        platform::opened_file created = platform::create_named_file(*place.opened, entry, 0600);
        ASSERT_TRUE(created.opened);
        if (kept) {
            // Must run while the handle is still open, as closing it settles whether the file
            // stays.
            platform::keep_named_file(created.opened.get());
        }
        // Assigning an empty owner closes the handle, so the check for the file has to follow it.
        created.opened = platform::owned_file();
        EXPECT_EQ(std::filesystem::exists(scratch_.path() / entry), kept) << entry;
    }
}

} // namespace
