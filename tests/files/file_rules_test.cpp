// The rules for finding, refusing and replacing files, over a file system in
// a table, for both hosts' name rules.
#include <gtest/gtest.h>

#include "fake_files.h"
#include "files/listing_lookup.h"
#include "files/lock_wait.h"
#include "files/output_target.h"
#include "files/shared_folders.h"
#include "files/temporary_files.h"
#include "support/table_cases.h"

namespace {

using ::PrintTo;

using platform::entry_facts;
using platform::entry_kind;

constexpr unsigned user = 1000;
constexpr unsigned folder_owner = 0;
constexpr unsigned other = 2000;

entry_facts facts(entry_kind kind, unsigned owner, unsigned mode = 0644, std::uint64_t links = 1,
                  std::uint64_t number = 1)
{
    return {kind, owner, mode, links, {1, number}, {}, false};
}

struct refusal_case {
    const char* name;
    entry_facts entry;
    unsigned folder_mode;
    refusal expected;
};

class SharedFolderRefusal : public testing::TestWithParam<refusal_case> {};

TEST_P(SharedFolderRefusal, FollowsTheTable)
{
    const entry_facts folder = facts(entry_kind::directory, folder_owner, GetParam().folder_mode);
    EXPECT_EQ(shared_folder_refusal(GetParam().entry, folder, user), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFolderRefusal,
    testing::Values(refusal_case{"OthersLinkWorldFolder", facts(entry_kind::link, other), 01777,
                                 refusal::other_users_link},
                    refusal_case{"OthersLinkGroupFolder", facts(entry_kind::link, other), 01770,
                                 refusal::other_users_link},
                    refusal_case{"OthersFifoGroupFolder", facts(entry_kind::fifo, other), 01770,
                                 refusal::other_users_fifo},
                    refusal_case{"OthersFileWorldFolder", facts(entry_kind::regular, other), 01777,
                                 refusal::other_users_file},
                    refusal_case{"OwnLink", facts(entry_kind::link, user), 01777, refusal::none},
                    refusal_case{"FolderOwnersLink", facts(entry_kind::link, folder_owner), 01777,
                                 refusal::none},
                    refusal_case{"OthersFolderEntry", facts(entry_kind::directory, other), 01777,
                                 refusal::none},
                    refusal_case{"NotSticky", facts(entry_kind::link, other), 0777, refusal::none},
                    refusal_case{"StickyOwnerWritesAlone", facts(entry_kind::link, other), 01755,
                                 refusal::none}),
    row_name{});

TEST(KeptPermissions, OnlyTheUsersOwnFileWithOneNameGivesItsBitsInASharedFolder)
{
    const entry_facts shared = facts(entry_kind::directory, folder_owner, 01777);
    const entry_facts plain = facts(entry_kind::directory, folder_owner, 0755);
    EXPECT_EQ(kept_permissions(facts(entry_kind::regular, user, 04640), shared, user), 0640u);
    EXPECT_EQ(kept_permissions(facts(entry_kind::regular, user, 0666, 2), shared, user),
              std::nullopt);
    EXPECT_EQ(kept_permissions(facts(entry_kind::regular, folder_owner, 0666), shared, user),
              std::nullopt);
    EXPECT_EQ(kept_permissions(facts(entry_kind::regular, other, 0666, 2), plain, user), 0666u);
}

// A sticky folder "shared" that everyone may write, and one of the user's own.
fake_files shared_tree()
{
    fake_files files;
    files.entries["."] = facts(entry_kind::directory, user, 0755, 1, 2);
    files.entries["shared"] = facts(entry_kind::directory, folder_owner, 01777, 1, 3);
    files.entries["home"] = facts(entry_kind::directory, user, 0755, 1, 4);
    files.entries["home/rc"] = facts(entry_kind::regular, user, 0600, 1, 5);
    return files;
}

TEST(CaseMatch, PassesOverAnotherUsersEntryInASharedFolder)
{
    fake_files files = shared_tree();
    files.entries["shared/Proj"] = facts(entry_kind::directory, user, 0755, 1, 6);
    files.entries["shared/PROJ"] = facts(entry_kind::link, other, 0777, 1, 7);
    EXPECT_EQ(match_path_case(files, "shared/proj/song.txt").path, "shared/Proj/song.txt");
    files.entries.erase("shared/Proj");
    EXPECT_EQ(match_path_case(files, "shared/proj/song.txt").path, "shared/proj/song.txt")
        << "nothing else matches: the name stays unfound";
    files.entries["shared"].mode = 0777;
    EXPECT_EQ(match_path_case(files, "shared/proj/song.txt").path, "shared/PROJ/song.txt")
        << "outside a shared folder, the first byte-wise";
}

TEST(CaseMatch, ABrokenListingIsReportedAsItsError)
{
    fake_files files = shared_tree();
    files.entries["home/Song.txt"] = facts(entry_kind::regular, user);
    files.listing_errors["home/"] = platform::host_error{5};
    const matched_path matched = match_path_case(files, "home/song.txt");
    EXPECT_EQ(matched.error.code, 5u);
}

TEST(CaseMatch, AFolderWhoseFactsCannotBeLearnedRefuses)
{
    fake_files files = shared_tree();
    files.entries["shared"].error = platform::host_error{5};
    files.entries["shared/SONG.txt"] = facts(entry_kind::regular, user);
    EXPECT_EQ(match_path_case(files, "shared/song.txt").error.code, 5u);
}

struct target_case {
    const char* name;
    // Added to the shared tree; the converted name is "shared/song.txt.mml".
    std::map<std::string, entry_facts> entries;
    std::map<std::string, std::string> links;
    target_kind kind;
    refusal refused;
    std::string entry_name;
    std::optional<unsigned> permissions;
};

class OutputTarget : public testing::TestWithParam<target_case> {};

TEST_P(OutputTarget, FollowsTheTable)
{
    fake_files files = shared_tree();
    files.entries.insert(GetParam().entries.begin(), GetParam().entries.end());
    files.links = GetParam().links;
    const entry_facts listing = facts(entry_kind::regular, user, 0644, 1, 99);
    for (const name_rules rules : {name_rules::posix, name_rules::windows}) {
        const output_target target =
            find_output_target(files, rules, "shared/song.txt.mml", listing);
        EXPECT_EQ(target.kind, GetParam().kind);
        EXPECT_EQ(target.refused, GetParam().refused);
        EXPECT_FALSE(target.error);
        if (target.refused == refusal::none) {
            EXPECT_EQ(target.entry_name, GetParam().entry_name);
            EXPECT_EQ(target.permissions, GetParam().permissions);
        }
    }
}

const std::string converted = "shared/song.txt.mml";

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTarget,
    testing::Values(
        target_case{
            "Missing", {}, {}, target_kind::missing, refusal::none, "song.txt.mml", std::nullopt},
        target_case{"OwnFile",
                    {{converted, facts(entry_kind::regular, user, 0640)}},
                    {},
                    target_kind::regular,
                    refusal::none,
                    "song.txt.mml",
                    0640u},
        target_case{"HardLinkOfTheUsersFile",
                    {{converted, facts(entry_kind::regular, user, 0666, 2)}},
                    {},
                    target_kind::regular,
                    refusal::none,
                    "song.txt.mml",
                    std::nullopt},
        target_case{"OthersLinkAtTheName",
                    {{converted, facts(entry_kind::link, other)}},
                    {{converted, "../home/rc"}},
                    target_kind::missing,
                    refusal::other_users_link,
                    "",
                    std::nullopt},
        target_case{"OthersLinkAlongTheChain",
                    {{converted, facts(entry_kind::link, user)},
                     {"shared/hop", facts(entry_kind::link, other)}},
                    {{converted, "hop"}, {"shared/hop", "../home/rc"}},
                    target_kind::missing,
                    refusal::other_users_link,
                    "",
                    std::nullopt},
        target_case{"OthersFifo",
                    {{converted, facts(entry_kind::fifo, other)}},
                    {},
                    target_kind::missing,
                    refusal::other_users_fifo,
                    "",
                    std::nullopt},
        target_case{"TheListingItself",
                    {{converted, facts(entry_kind::regular, user, 0644, 1, 99)}},
                    {},
                    target_kind::missing,
                    refusal::leads_to_listing,
                    "",
                    std::nullopt}),
    row_name{});

TEST(OutputTargetFacts, WhatCannotBeLearnedRefusesWithTheHostsReason)
{
    fake_files files = shared_tree();
    files.entries[converted] = facts(entry_kind::regular, user);
    entry_facts listing = facts(entry_kind::regular, user, 0644, 1, 99);
    listing.error = platform::host_error{5};
    EXPECT_EQ(find_output_target(files, name_rules::posix, converted, listing).error.code, 5u);
    files.entries["shared"].error = platform::host_error{5};
    listing.error = {};
    EXPECT_EQ(find_output_target(files, name_rules::posix, converted, listing).error.code, 5u);
}

TEST(TemporaryNames, AreFixedPerEntryAndKeptWithinTheLongestName)
{
    EXPECT_EQ(temporary_name("song.txt.mml", 0), "song.txt.mml.partial-00");
    EXPECT_EQ(temporary_name("song.txt.mml", 15), "song.txt.mml.partial-0f");
    // A two-byte character across the cut is dropped whole.
    const std::string longest = std::string(243, 'a') + "\xc3\xa9" + std::string(20, 'b');
    EXPECT_EQ(temporary_name(longest, 1), std::string(243, 'a') + ".partial-01");
}

TEST(TemporaryNames, UnforeseenOnesHoldSixteenRandomHexDigitsWithinTheLongestName)
{
    const std::string first = unforeseen_temporary_name("song.txt.mml");
    const std::string second = unforeseen_temporary_name("song.txt.mml");
    for (const std::string& name : {first, second}) {
        ASSERT_EQ(name.size(), std::string("song.txt.mml.partial-").size() + 16) << name;
        EXPECT_TRUE(name.starts_with("song.txt.mml.partial-")) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", name.size() - 16), std::string::npos)
            << name;
    }
    EXPECT_NE(first, second);
    const std::string longest = std::string(229, 'a') + "\xc3\xa9" + std::string(20, 'b');
    const std::string cut = unforeseen_temporary_name(longest);
    EXPECT_EQ(cut.size(), 229u + 9 + 16);
    EXPECT_TRUE(cut.starts_with(std::string(229, 'a') + ".partial-")) << cut;
}

TEST(LockWait, GivesUpAfterTenSecondsOfAnotherProgramsLock)
{
    std::uint64_t clock = 0;
    unsigned attempts = 0;
    const platform::lock_result result = wait_for_lock(
        [&] {
            ++attempts;
            return platform::lock_result{platform::lock_state::held, {}};
        },
        [&] { return clock; }, [&](unsigned pause) { clock += pause; });
    EXPECT_EQ(result.state, platform::lock_state::held);
    EXPECT_EQ(clock, 10000u);
    EXPECT_EQ(attempts, 201u);
}

TEST(LockWait, TakesTheLockOnceItIsFree)
{
    std::uint64_t clock = 0;
    const platform::lock_result result = wait_for_lock(
        [&] {
            return platform::lock_result{
                clock < 9950 ? platform::lock_state::held : platform::lock_state::taken, {}};
        },
        [&] { return clock; }, [&](unsigned pause) { clock += pause; });
    EXPECT_EQ(result.state, platform::lock_state::taken);
}

} // namespace
