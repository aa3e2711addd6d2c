// The rules for trusting, refusing and replacing files, over facts in a
// table.
#include <gtest/gtest.h>

#include "files/lock_wait.h"
#include "files/shared_folders.h"
#include "files/temporary_files.h"
#include "support/table_cases.h"

namespace {

using ::PrintTo;

using platform::entry_facts;
using platform::entry_kind;

// The rules take owners as plain numbers, so these need not exist on the host. 0 is root, whose
// entries the trust rule accepts but whose files do not pass on their permissions.
constexpr unsigned user = 1000;
constexpr unsigned folder_owner = 0;
constexpr unsigned other = 2000;

// The defaults describe an ordinary file with a single name, so a case spells out just the facts
// its rule turns on.
entry_facts facts(entry_kind kind, unsigned owner, unsigned mode = 0644, std::uint64_t links = 1,
                  std::uint64_t number = 1)
{
    return {kind, owner, mode, links, {1, number}, {}, false};
}

struct trust_case {
    const char* name;
    entry_facts entry;
    entry_facts folder;
    // Whether the entry is someone else's, and the refusal a name as typed
    // that leads to it gets.
    bool others;
    // Compared only where `others` is true; in the remaining rows refusal::none is a filler.
    refusal refused;
};

class TrustRule : public testing::TestWithParam<trust_case> {};

// Two separate decisions are checked: owner and folder settle whether the entry is someone else's,
// then its kind alone picks the refusal. That is why another user's folder can count as theirs and
// still be refused nothing.
TEST_P(TrustRule, FollowsTheTable)
{
    EXPECT_EQ(is_others_entry(GetParam().entry, GetParam().folder, user), GetParam().others);
    if (GetParam().others) {
        EXPECT_EQ(others_entry_refusal(GetParam().entry.kind), GetParam().refused);
    }
}

entry_facts folder(unsigned owner, unsigned mode)
{
    return facts(entry_kind::directory, owner, mode);
}

// An entry of 2000 counts as another user's when its folder lets someone other than root and the
// user write. Mode 01770 has the group write bit 0020, so the link there is refused; 0755 under
// owner 0 or 1000 has no write bit for group or others, so the same link passes. Under owner 2000,
// 0755 is enough to refuse it. Entries owned by 1000 or 0 pass even in a folder with mode 0777 or
// 01777.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrustRule,
    testing::Values(trust_case{"LinkInAStickyWorldFolder", facts(entry_kind::link, other),
                               folder(0, 01777), true, refusal::other_users_link},
                    trust_case{"LinkInAStickyGroupFolder", facts(entry_kind::link, other),
                               folder(0, 01770), true, refusal::other_users_link},
                    // Sticky or not, a folder others may write is shared.
                    trust_case{"LinkInAGroupFolder", facts(entry_kind::link, other),
                               folder(user, 0770), true, refusal::other_users_link},
                    trust_case{"FifoInAWorldFolder", facts(entry_kind::fifo, other),
                               folder(0, 0777), true, refusal::other_users_fifo},
                    trust_case{"DeviceInAWorldFolder", facts(entry_kind::special, other),
                               folder(0, 0777), true, refusal::other_users_device},
                    trust_case{"FileInAWorldFolder", facts(entry_kind::regular, other),
                               folder(0, 01777), true, refusal::other_users_file},
                    // Another user's folder is theirs to fill, whatever its bits.
                    trust_case{"LinkInAnotherUsersFolder", facts(entry_kind::link, other),
                               folder(other, 0755), true, refusal::other_users_link},
                    trust_case{"FolderInAWorldFolder", facts(entry_kind::directory, other),
                               folder(0, 01777), true, refusal::none},
                    // The folder's owner counts for nothing but as a writer.
                    trust_case{"FolderOwnersLinkInASharedFolder", facts(entry_kind::link, other),
                               folder(other, 01777), true, refusal::other_users_link},
                    trust_case{"OwnLink", facts(entry_kind::link, user), folder(0, 01777), false,
                               refusal::none},
                    trust_case{"RootsLink", facts(entry_kind::link, 0), folder(other, 0777), false,
                               refusal::none},
                    trust_case{"AnotherUsersLinkInAFolderOnlyRootWrites",
                               facts(entry_kind::link, other), folder(0, 0755), false,
                               refusal::none},
                    trust_case{"AnotherUsersLinkInTheUsersOwnFolder",
                               facts(entry_kind::link, other), folder(user, 0755), false,
                               refusal::none}),
    row_name{});

TEST(KeptPermissions, OnlyTheUsersOwnFileWithOneNameGivesItsBits)
{
    // Only the permission bits survive: 04640 loses its set-user-ID bit 04000 and leaves 0640.
    EXPECT_EQ(kept_permissions(facts(entry_kind::regular, user, 04640), user), 0640u);
    // The last argument is the link count. A file with a second name gives no bits even though the
    // user owns it.
    EXPECT_EQ(kept_permissions(facts(entry_kind::regular, user, 0666, 2), user), std::nullopt);
    EXPECT_EQ(kept_permissions(facts(entry_kind::regular, folder_owner, 0666), user), std::nullopt);
    EXPECT_EQ(kept_permissions(facts(entry_kind::regular, other, 0666), user), std::nullopt);
}

TEST(TemporaryNames, AreFixedPerEntryAndKeptWithinTheLongestName)
{
    // The number is written as two hex digits, so 15 becomes 0f, and the same entry and number
    // give the same name again.
    EXPECT_EQ(temporary_name("song.txt.mml", 0), "song.txt.mml.partial-00");
    EXPECT_EQ(temporary_name("song.txt.mml", 15), "song.txt.mml.partial-0f");
    // A two-byte character across the cut is dropped whole.
    const std::string longest = std::string(243, 'a') + "\xc3\xa9" + std::string(20, 'b');
    // The suffix takes 11 bytes, which leaves 244 of a 255-byte name. Byte 244 is the first half
    // of the two-byte character, so the cut moves back to 243 rather than leave half a character.
    EXPECT_EQ(temporary_name(longest, 1), std::string(243, 'a') + ".partial-01");
}

TEST(TemporaryNames, UnforeseenOnesHoldSixteenRandomHexDigitsWithinTheLongestName)
{
    const std::string first = unforeseen_temporary_name("song.txt.mml");
    const std::string second = unforeseen_temporary_name("song.txt.mml");
    for (const std::string& name : {first, second}) {
        // An assertion that stops the test, because the search below starts at size() - 16: for a
        // shorter name that would wrap to a huge position, find nothing and pass.
        ASSERT_EQ(name.size(), std::string("song.txt.mml.partial-").size() + 16) << name;
        EXPECT_TRUE(name.starts_with("song.txt.mml.partial-")) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", name.size() - 16), std::string::npos)
            << name;
    }
    // Sixteen hex digits are 64 random bits, so two equal names by chance are not a practical
    // concern.
    EXPECT_NE(first, second);
    const std::string longest = std::string(229, 'a') + "\xc3\xa9" + std::string(20, 'b');
    const std::string cut = unforeseen_temporary_name(longest);
    // The 251-byte entry would fit by itself; the 25 bytes of suffix force the cut. 255 - 25 is
    // 230, again the middle of the two-byte character, so 229 bytes stay.
    EXPECT_EQ(cut.size(), 229u + 9 + 16);
    EXPECT_TRUE(cut.starts_with(std::string(229, 'a') + ".partial-")) << cut;
}

TEST(LockWait, GivesUpAfterTenSecondsOfAnotherProgramsLock)
{
    // This clock moves only when the wait pauses, so ten seconds pass without any real sleeping
    // and the counts come out exact.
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
    // One attempt at 0 and one after each of 200 pauses of 50 milliseconds, the last at 10000
    // itself: the lock is tried once more when time is up.
    EXPECT_EQ(attempts, 201u);
}

TEST(LockWait, TakesTheLockOnceItIsFree)
{
    std::uint64_t clock = 0;
    const platform::lock_result result = wait_for_lock(
        [&] {
            // With pauses of 50 the attempt at 9900 still finds the lock held and the one at 9950
            // gets it, just short of giving up.
            return platform::lock_result{
                clock < 9950 ? platform::lock_state::held : platform::lock_state::taken, {}};
        },
        [&] { return clock; }, [&](unsigned pause) { clock += pause; });
    EXPECT_EQ(result.state, platform::lock_state::taken);
}

} // namespace
