// The replacement on its own, on whichever host the tests run.
#include "files/file_replacement.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "files/listing_lookup.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace {

// Each test replaces one name, with a listing "song.txt" beside it.
class FileReplacement : public testing::Test {
protected:
    std::string name(const std::string& file) const { return scratch_.name(file); }

    // `target` is a name in the scratch folder, or in a folder there.
    replacement_outcome replace(const std::string& target) const
    {
        // The listing has to exist and be open before the target is looked up: its place is where
        // `target` starts from, and the facts of the open file go along, so that a target leading
        // to that same file ends as leads_to_listing.
        scratch_.write("song.txt", "listing");
        located_listing listing = locate_listing(name("song.txt"), name("song.txt"));
        EXPECT_TRUE(listing.opened);
        return replace_file(find_output_target(std::move(*listing.place), listing.place_facts,
                                               target, platform::facts_of(listing.opened.get())),
                            "new");
    }

    scratch_directory scratch_;
};

TEST_F(FileReplacement, EarlierFileGivesWayAndNothingElseStays)
{
    // 5000 bytes against the three of "new": writing over the old content without cutting it would
    // leave 4997 of them and fail the comparison below.
    scratch_.write("song.txt.mml", std::string(5000, 'o'));
    EXPECT_EQ(replace("song.txt.mml").result, replacement_result::written);
    EXPECT_EQ(file_bytes(scratch_.path() / "song.txt.mml"), "new");
    // The listing and the converted file make two entries; a temporary file left behind would make
    // three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(FileReplacement, ListingItselfIsRefused)
{
    const replacement_outcome outcome = replace("song.txt");
    EXPECT_EQ(outcome.result, replacement_result::cannot_open);
    EXPECT_EQ(outcome.refused, refusal::leads_to_listing);
    EXPECT_EQ(file_bytes(scratch_.path() / "song.txt"), "listing");
}

TEST_F(FileReplacement, MissingFolderIsReportedWithTheHostsError)
{
    // Nothing creates this folder, so the failure is the host's own and carries its error, where a
    // refusal is told by `refused`.
    const replacement_outcome outcome = replace("missing/song.txt.mml");
    EXPECT_EQ(outcome.result, replacement_result::cannot_open);
    EXPECT_TRUE(outcome.error);
}

} // namespace
