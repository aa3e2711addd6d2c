// The replacement on its own, on whichever host the tests run.
#include "cli/file_replacement.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace {

// googletest builds a new fixture object for each test, so every test gets its own `scratch_` and
// can count the files in it without seeing those of another test.
class FileReplacement : public testing::Test {
protected:
    std::string name(const std::string& file) const { return scratch_.name(file); }
    void write(const std::string& file, const std::string& bytes) const
    {
        scratch_.write(file, bytes);
    }

    platform::opened_listing open(const std::string& file) const
    {
        return platform::open_listing(name(file), name(file));
    }

    scratch_directory scratch_;
};

TEST_F(FileReplacement, EarlierFileGivesWayAndNothingElseStays)
{
    write("song.txt", "listing");
    // Far longer than the new content, so bytes left over from the earlier file would show up in
    // the comparison.
    write("song.txt.mml", std::string(5000, 'o'));
    const platform::opened_listing listing = open("song.txt");
    // Stops the test here on failure, before the handle of a listing that did not open is used.
    ASSERT_TRUE(listing.opened);
    const replacement_outcome outcome =
        replace_file(name("song.txt.mml"), listing.opened.get(), "new");
    EXPECT_EQ(outcome.result, replacement_result::written);
    EXPECT_EQ(file_bytes(scratch_.path() / "song.txt.mml"), "new");
    // The two entries are the listing and its converted file; a third would be a working file left
    // behind by the replacement.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.path()),
                            std::filesystem::directory_iterator()),
              2);
}

// The target is the very file held open as the listing. The refusal has to come before anything is
// written, so the listing's bytes are checked as well as the outcome.
TEST_F(FileReplacement, ListingItselfIsRefused)
{
    write("song.txt", "listing");
    const platform::opened_listing listing = open("song.txt");
    ASSERT_TRUE(listing.opened);
    const replacement_outcome outcome =
        replace_file(name("song.txt"), listing.opened.get(), "new");
    EXPECT_EQ(outcome.result, replacement_result::cannot_open);
    EXPECT_EQ(outcome.refused, platform::refusal::leads_to_listing);
    EXPECT_EQ(file_bytes(scratch_.path() / "song.txt"), "listing");
}

TEST_F(FileReplacement, MissingFolderIsReportedWithTheHostsError)
{
    write("song.txt", "listing");
    const platform::opened_listing listing = open("song.txt");
    ASSERT_TRUE(listing.opened);
    const replacement_outcome outcome =
        replace_file(name("missing/song.txt.mml"), listing.opened.get(), "new");
    EXPECT_EQ(outcome.result, replacement_result::cannot_open);
    // The outcome must carry an error that is set, not just the general result, so that the cause
    // can be reported.
    EXPECT_TRUE(outcome.error);
}

} // namespace
