// The lookup order of a listing's name, for both hosts' name rules, in a
// folder that keeps names differing only in case apart: any folder here, a
// folder marked case-sensitive on Windows (WSL's, `fsutil file
// setCaseSensitiveInfo`), where the host's own matching stops.
#include "files/listing_lookup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch_directory.h"

namespace {

struct lookup_case {
    const char* name;
    std::vector<std::string> entries;
    std::string typed;
    // The entry opened under each host's rules; empty where none is.
    std::string posix_opens;
    std::string windows_opens;
};

TEST(ListingLookup, TriesTheNameAsTypedThenLoweredThenEachPartMatchedWhereNamesAreCaseSensitive)
{
    const lookup_case cases[] = {
        {"TypedBesideLowered", {"Song.txt", "song.txt"}, "Song.txt", "Song.txt", "Song.txt"},
        {"LoweredOnly", {"song.txt"}, "Song.txt", "song.txt", "song.txt"},
        {"TypedOnly", {"Song.txt"}, "Song.txt", "Song.txt", "Song.txt"},
        // The host's own matching finds such a name on Windows except in a
        // folder marked case-sensitive, where the program does not match it.
        {"NeitherTypedNorLowered", {"SONG.TXT"}, "Song.txt", "SONG.TXT", ""},
    };
    for (const lookup_case& tried : cases) {
        const scratch_directory scratch;
        for (const std::string& entry : tried.entries) {
            scratch.write(entry, entry);
        }
        const std::string typed = scratch.name(tried.typed);
        const std::string lowered = scratch.name("song.txt");
        for (const auto& [rules, expected] :
             {std::pair{name_rules::posix, tried.posix_opens},
              std::pair{name_rules::windows, tried.windows_opens}}) {
            const located_listing listing = open_listing(rules, typed, lowered);
            const bool windows = rules == name_rules::windows;
            if (expected.empty()) {
                EXPECT_FALSE(listing.opened) << tried.name << (windows ? " on Windows" : "");
                continue;
            }
            EXPECT_TRUE(listing.opened) << tried.name << (windows ? " on Windows" : "");
            EXPECT_EQ(listing.entry_name, expected) << tried.name << (windows ? " on Windows" : "");
        }
    }
}

} // namespace
