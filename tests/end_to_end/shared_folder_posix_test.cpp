// Two users and a folder that both may write, sticky or not, for everyone or
// for a group, or owned by one of them: what one user leaves along any name
// the other's run resolves (the listing's name as typed, lowered, matched
// regardless of case, and the chain to the converted file) is never
// followed, opened or written through, whatever the machine's own settings
// for links, FIFOs and files in such folders.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "converter_fixture.h"
#include "support/table_cases.h"
#include "text/text_operations.h"

namespace {

using ::PrintTo;

// Numbers no account is likely to have.
constexpr unsigned victim = 61001;
constexpr unsigned attacker = 61002;

const std::string listing = "Channel: 1\nc#\n";
const std::string precious = "the victim's own start-up file\n";

struct shared_folder_case {
    std::string name;
    // Run as the attacker, in the test's directory, before the victim's run;
    // false when it failed.
    std::function<bool()> plant;
    // The converted name is the victim's own link to "hop".
    bool victims_link;
    // The reason line, or empty when the victim's run converts.
    std::string reason;
    // The shared folder's mode; its group is the victim's, and the
    // attacker's too.
    unsigned folder_mode = 01777;
};

class SharedFolder : public ConverterProgram,
                     public testing::WithParamInterface<shared_folder_case> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to run as two other users";
        }
        std::filesystem::create_directory(path("shared"));
        ASSERT_EQ(::chown(path("shared").c_str(), 0, victim), 0);
        ::chmod(path("shared").c_str(), GetParam().folder_mode);
        std::filesystem::create_directory(path("home"));
        write_file("home/rc", precious);
        write_file("shared/song.txt", listing);
        for (const std::string name : {"home", "home/rc", "shared/song.txt"}) {
            ASSERT_EQ(::chown(path(name).c_str(), victim, victim), 0);
        }
    }

    // Runs `action` in a child process as the attacker, in the victim's group.
    void as_attacker(const std::function<bool()>& action) const
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(victim) != 0 || ::setuid(attacker) != 0 ||
                ::chdir(directory_.c_str()) != 0) {
                ::_exit(2);
            }
            ::_exit(action() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(status, 0) << "the attacker's preparation failed";
    }
};

TEST_P(SharedFolder, OtherUsersEntriesAreRefused)
{
    as_attacker(GetParam().plant);
    if (GetParam().victims_link) {
        std::filesystem::create_symlink("hop", path("shared/song.txt.mml"));
        ASSERT_EQ(::lchown(path("shared/song.txt.mml").c_str(), victim, victim), 0);
    }
    const std::vector<std::string> planted = entries("shared");
    // A reader for a FIFO, so that only the refusal keeps bytes from it.
    const int reader =
        std::filesystem::is_fifo(std::filesystem::symlink_status(path("shared/song.txt.mml")))
        ? ::open(path("shared/song.txt.mml").c_str(), O_RDONLY | O_NONBLOCK)
        : -1;
    run_options options;
    options.user = victim;
    const program_run result = run_converter_program(directory_, {"shared/song.txt"}, options);
    std::string received(64, '\0');
    const ssize_t count = reader >= 0 ? ::read(reader, received.data(), received.size()) : 0;
    if (reader >= 0) {
        ::close(reader);
    }
    EXPECT_EQ(read_file("home/rc"), precious);
    if (GetParam().reason.empty()) {
        EXPECT_EQ(result.status, 0) << result.standard_error;
        EXPECT_EQ(read_file("shared/song.txt.mml"), converted_header + "A c+\r\n");
        return;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error,
              "Can't open file shared/song.txt.mml\r\n  " + GetParam().reason + "\r\n");
    EXPECT_LE(count, 0) << "the attacker's reader got bytes";
    EXPECT_EQ(entries("shared"), planted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFolder,
    testing::Values(
        shared_folder_case{"LinkToTheVictimsFile",
                           [] { return ::symlink("../home/rc", "shared/song.txt.mml") == 0; },
                           false, "another user's link in a folder others may write"},
        // The victim's own link leads to one of the attacker's: every link
        // of the chain counts.
        shared_folder_case{"VictimsLinkToALinkOfTheAttackers",
                           [] { return ::symlink("../home/rc", "shared/hop") == 0; }, true,
                           "another user's link in a folder others may write"},
        shared_folder_case{"DanglingLink",
                           [] { return ::symlink("../home/new", "shared/song.txt.mml") == 0; },
                           false, "another user's link in a folder others may write"},
        shared_folder_case{"Fifo", [] { return ::mkfifo("shared/song.txt.mml", 0666) == 0; }, false,
                           "another user's FIFO in a folder others may write"},
        shared_folder_case{"FileAnyoneMayWrite",
                           [] {
                               const int file =
                                   ::open("shared/song.txt.mml", O_WRONLY | O_CREAT | O_EXCL, 0666);
                               return file >= 0 && ::fchmod(file, 0666) == 0 && ::close(file) == 0;
                           },
                           false, "another user's file in a folder others may write"},
        shared_folder_case{"NothingPlanted", [] { return true; }, false, ""},
        // A folder for a group only is as shared.
        shared_folder_case{"GroupFolderFifo",
                           [] { return ::mkfifo("shared/song.txt.mml", 0666) == 0; }, false,
                           "another user's FIFO in a folder others may write", 01770},
        shared_folder_case{"GroupFolderFile",
                           [] {
                               const int file =
                                   ::open("shared/song.txt.mml", O_WRONLY | O_CREAT | O_EXCL, 0666);
                               return file >= 0 && ::fchmod(file, 0666) == 0 && ::close(file) == 0;
                           },
                           false, "another user's file in a folder others may write", 01770},
        shared_folder_case{"GroupFolderLink",
                           [] { return ::symlink("../home/rc", "shared/song.txt.mml") == 0; },
                           false, "another user's link in a folder others may write", 01770},
        shared_folder_case{"GroupFolderVictimsLinkToALinkOfTheAttackers",
                           [] { return ::symlink("../home/rc", "shared/hop") == 0; }, true,
                           "another user's link in a folder others may write", 01770}),
    row_name{});

// The victim's own file, linked at the converted name by the attacker, who
// may write it: replaced, the new file gets the bits of any new file, not
// those the attacker could use to rewrite it.
// The two kinds of shared folder, with nothing planted beforehand.
class SharedFolderKinds : public SharedFolder {};

TEST_P(SharedFolderKinds, HardLinkGivesNoBits)
{
    write_file("home/open", "anyone may write this");
    ASSERT_EQ(::chown(path("home/open").c_str(), victim, victim), 0);
    ASSERT_EQ(::chmod(path("home/open").c_str(), 0666), 0);
    as_attacker([] { return ::link("home/open", "shared/song.txt.mml") == 0; });
    ASSERT_TRUE(exists("shared/song.txt.mml"));
    run_options options;
    options.user = victim;
    options.umask = 022;
    const program_run result = run_converter_program(directory_, {"shared/song.txt"}, options);
    EXPECT_EQ(result.status, 0) << result.standard_error;
    EXPECT_EQ(read_file("home/open"), "anyone may write this");
    EXPECT_EQ(std::filesystem::status(path("shared/song.txt.mml")).permissions(),
              std::filesystem::perms(0644));
}

// The victim types a name whose folder part only matches regardless of case;
// the attacker's link that matches it too, and sorts first, is passed over.
TEST_P(SharedFolderKinds, CaseMatchPassesOverTheAttackersEntry)
{
    for (const std::string name : {"shared/Proj", "home/other"}) {
        std::filesystem::create_directory(path(name));
        write_file(name + "/song.txt", listing);
        write_file(name + "/song.txt.mml", precious);
        ASSERT_EQ(::chown(path(name).c_str(), victim, victim), 0);
        ASSERT_EQ(::chown(path(name + "/song.txt").c_str(), victim, victim), 0);
        ASSERT_EQ(::chown(path(name + "/song.txt.mml").c_str(), victim, victim), 0);
    }
    as_attacker([] { return ::symlink("../home/other", "shared/PROJ") == 0; });
    run_options options;
    options.user = victim;
    const program_run result = run_converter_program(directory_, {"shared/proj/song.txt"}, options);
    EXPECT_EQ(result.status, 0) << result.standard_error;
    EXPECT_EQ(read_file("home/other/song.txt.mml"), precious);
    EXPECT_EQ(read_file("shared/Proj/song.txt.mml"), converted_header + "A c+\r\n");
    // With nothing else to match, the name is not found.
    std::filesystem::remove_all(path("shared/Proj"));
    const program_run alone = run_converter_program(directory_, {"shared/proj/song.txt"}, options);
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.standard_error,
              "Can't open file shared/proj/song.txt\r\n  No such file or directory\r\n");
    EXPECT_EQ(read_file("home/other/song.txt.mml"), precious);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SharedFolderKinds,
    testing::Values(shared_folder_case{"World", [] { return true; }, false, "", 01777},
                    shared_folder_case{"Group", [] { return true; }, false, "", 01770}),
    row_name{});

// Each way the program finds a listing, tried against what the attacker
// plants along it, in each kind of folder others may write.
struct walk_case {
    std::string name;
    // The victim's own entries: folders end in '/', the rest hold a listing.
    std::vector<std::string> victims;
    // Run as the attacker in the test's directory; false when it failed.
    std::function<bool()> plant;
    std::string typed;
    // The reason line, or empty when the victim's listing is converted into
    // `converted`; with a reason, `converted` is the name refused where it is
    // not the listing's.
    std::string reason;
    std::string converted;
};

struct folder_kind {
    std::string name;
    unsigned mode;
    unsigned owner;
};

std::string PrintToString(const std::tuple<walk_case, folder_kind>& tried)
{
    return std::get<0>(tried).name + "In" + std::get<1>(tried).name;
}

// The attacker's own folder, with its own listing and a link beside it to
// the victim's start-up file.
bool attackers_folder(const std::string& folder)
{
    const std::string listing_path = folder + "/song.txt";
    const std::string notes = "Channel: 1\nthe attacker's notes\n";
    if (::mkdir(folder.c_str(), 0755) != 0) {
        return false;
    }
    const int file = ::open(listing_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return file >= 0 && ::write(file, notes.data(), notes.size()) > 0 && ::close(file) == 0 &&
        ::symlink("../../home/rc", (folder + "/song.txt.mml").c_str()) == 0;
}

bool attackers_file(const char* name)
{
    const std::string notes = "Channel: 1\nthe attacker's notes\n";
    const int file = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    return file >= 0 && ::write(file, notes.data(), notes.size()) > 0 &&
        ::fchmod(file, 0666) == 0 && ::close(file) == 0;
}

class SharedFolderWalk : public ConverterProgram,
                         public testing::WithParamInterface<std::tuple<walk_case, folder_kind>> {};

TEST_P(SharedFolderWalk, AnotherUsersEntriesAreNeverFollowed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as two other users";
    }
    const auto& [tried, kind] = GetParam();
    std::filesystem::create_directory(path("home"));
    write_file("home/rc", precious);
    ASSERT_EQ(::chown(path("home").c_str(), victim, victim), 0);
    ASSERT_EQ(::chown(path("home/rc").c_str(), victim, victim), 0);
    std::filesystem::create_directory(path("shared"));
    ASSERT_EQ(::chown(path("shared").c_str(), kind.owner, victim), 0);
    ASSERT_EQ(::chmod(path("shared").c_str(), kind.mode), 0);
    for (const std::string& name : tried.victims) {
        if (name.ends_with('/')) {
            std::filesystem::create_directory(path(name));
        } else {
            write_file(name, listing);
        }
        ASSERT_EQ(::chown(path(name).c_str(), victim, victim), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(victim) != 0 || ::setuid(attacker) != 0 || ::chdir(directory_.c_str()) != 0) {
            ::_exit(2);
        }
        ::_exit(tried.plant() ? 0 : 1);
    }
    int planted = 0;
    ASSERT_EQ(::waitpid(child, &planted, 0), child);
    ASSERT_EQ(planted, 0) << "the attacker's preparation failed";
    run_options options;
    options.user = victim;
    options.timeout = std::chrono::seconds(20);
    const program_run result = run_converter_program(directory_, {tried.typed}, options);
    EXPECT_FALSE(result.timed_out) << "the run waited on the attacker's FIFO";
    EXPECT_EQ(read_file("home/rc"), precious);
    if (tried.reason.empty()) {
        EXPECT_EQ(result.status, 0) << result.standard_error;
        EXPECT_EQ(read_file(tried.converted), converted_header + "A c+\r\n");
        return;
    }
    EXPECT_EQ(result.status, 1);
    const std::string refused =
        tried.converted.empty() ? std::string(lower_copy(tried.typed)) : tried.converted;
    EXPECT_EQ(result.standard_error,
              "Can't open file " + refused + "\r\n  " + tried.reason + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFolderWalk,
    testing::Combine(
        testing::Values(
            // The case match passes over the attacker's folder, which sorts
            // first, and finds the victim's own.
            walk_case{"CaseMatchBesideAttackersFolder",
                      {"shared/Music/", "shared/Music/Song.txt"},
                      [] { return attackers_folder("shared/MUSIC"); },
                      "shared/music/song.txt",
                      "",
                      "shared/Music/song.txt.mml"},
            // A folder part as typed that is the attacker's link.
            walk_case{"TypedThroughAttackersLink",
                      {"shared/music/", "shared/music/song.txt"},
                      [] {
                          return attackers_folder("shared/own") &&
                              ::symlink("own", "shared/Music") == 0 &&
                              ::rename("shared/own/song.txt", "shared/own/Song.txt") == 0;
                      },
                      "shared/Music/Song.txt",
                      "another user's link in a folder others may write",
                      ""},
            // The lowered form planted: passed over, the case match goes on
            // to the victim's own file.
            walk_case{"LoweredFormAsFifo",
                      {"shared/Song.txt"},
                      [] { return ::mkfifo("shared/song.txt", 0666) == 0; },
                      "shared/SONG.TXT",
                      "",
                      "shared/song.txt.mml"},
            walk_case{"LoweredFormAsLink",
                      {"shared/Song.txt"},
                      [] { return ::symlink("../home/rc", "shared/song.txt") == 0; },
                      "shared/SONG.TXT",
                      "",
                      "shared/song.txt.mml"},
            walk_case{"LoweredFormAsFile",
                      {"shared/Song.txt"},
                      [] { return attackers_file("shared/song.txt"); },
                      "shared/SONG.TXT",
                      "",
                      "shared/song.txt.mml"},
            // Named exactly, the attacker's FIFO is refused, not waited on.
            walk_case{"TypedFifo",
                      {},
                      [] { return ::mkfifo("shared/song.txt", 0666) == 0; },
                      "shared/song.txt",
                      "another user's FIFO in a folder others may write",
                      ""},
            // At the converted name, in every kind of shared folder.
            walk_case{"LinkAtTheConvertedName",
                      {"shared/song.txt"},
                      [] { return ::symlink("../home/rc", "shared/song.txt.mml") == 0; },
                      "shared/song.txt",
                      "another user's link in a folder others may write",
                      "shared/song.txt.mml"},
            walk_case{"FileAnyoneMayWriteAtTheConvertedName",
                      {"shared/song.txt"},
                      [] { return attackers_file("shared/song.txt.mml"); },
                      "shared/song.txt",
                      "another user's file in a folder others may write",
                      "shared/song.txt.mml"}),
        testing::Values(folder_kind{"StickyWorldFolder", 01777, 0},
                        folder_kind{"StickyGroupFolder", 01770, 0},
                        folder_kind{"GroupFolder", 0770, 0}, folder_kind{"WorldFolder", 0777, 0},
                        folder_kind{"AttackersStickyFolder", 01777, attacker})),
    [](const testing::TestParamInfo<std::tuple<walk_case, folder_kind>>& info) {
        return PrintToString(info.param);
    });

// The attacker swaps entries along each walk for as long as the victim's
// runs last: what the walk judged is what it then uses, so nothing is ever
// written through the attacker's link, whenever the swap falls.
struct race_case {
    std::string name;
    unsigned folder_mode;
    // The victim's own entries, as for walk_case, and the name typed.
    std::vector<std::string> victims;
    std::string typed;
    // One swap of the attacker's, done over and over.
    std::function<void()> swap;
};

class SharedFolderRace : public ConverterProgram, public testing::WithParamInterface<race_case> {};

TEST_P(SharedFolderRace, NothingIsWrittenThroughWhateverTheSwapsTiming)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as two other users";
    }
    constexpr int runs = 1000;
    std::filesystem::create_directory(path("home"));
    write_file("home/rc", precious);
    ASSERT_EQ(::chown(path("home").c_str(), victim, victim), 0);
    ASSERT_EQ(::chown(path("home/rc").c_str(), victim, victim), 0);
    std::filesystem::create_directory(path("shared"));
    ASSERT_EQ(::chown(path("shared").c_str(), 0, victim), 0);
    ASSERT_EQ(::chmod(path("shared").c_str(), GetParam().folder_mode), 0);
    for (const std::string& name : GetParam().victims) {
        if (name.ends_with('/')) {
            std::filesystem::create_directory(path(name));
        } else if (name.ends_with(".mml")) {
            std::filesystem::create_symlink("hop", path(name));
        } else {
            write_file(name, listing);
        }
        ASSERT_EQ(::lchown(path(name).c_str(), victim, victim), 0);
    }
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (::setgid(victim) != 0 || ::setuid(attacker) != 0 || ::chdir(directory_.c_str()) != 0) {
            ::_exit(2);
        }
        for (;;) {
            GetParam().swap();
        }
    }
    run_options options;
    options.user = victim;
    int converted = 0;
    for (int run = 0; run < runs; ++run) {
        converted += run_converter_program(directory_, {GetParam().typed}, options).status == 0;
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    EXPECT_EQ(read_file("home/rc"), precious);
    // Some runs fall between the swaps, or the race tried nothing.
    EXPECT_GT(converted, 0);
}

// A link of the attacker's at `name`, there for a moment.
void flickering_link(const char* target, const char* name)
{
    if (::symlink(target, name) == 0) {
        ::unlink(name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFolderRace,
    testing::Values(
        // The converted name, in a folder anyone may write.
        race_case{"ConvertedName",
                  0777,
                  {"shared/song.txt"},
                  "shared/song.txt",
                  [] { flickering_link("../home/rc", "shared/song.txt.mml"); }},
        // A hop of the victim's own chain, in a sticky folder.
        race_case{"Chain",
                  01777,
                  {"shared/song.txt", "shared/song.txt.mml"},
                  "shared/song.txt",
                  [] { flickering_link("../home/rc", "shared/hop"); }},
        // The victim's folder renamed away for the attacker's link to a
        // folder of its own, as a plain folder lets anyone who may write it.
        race_case{"FolderPart",
                  0777,
                  {"shared/d/", "shared/d/song.txt"},
                  "shared/d/song.txt",
                  [] {
                      static const bool prepared = attackers_folder("shared/mine");
                      if (prepared && ::rename("shared/d", "shared/away") == 0) {
                          flickering_link("mine", "shared/d");
                          ::rename("shared/away", "shared/d");
                      }
                  }},
        // The folder the case match picks renamed away for the attacker's
        // link.
        race_case{"CaseMatch",
                  0777,
                  {"shared/Music/", "shared/Music/Song.txt"},
                  "shared/music/song.txt",
                  [] {
                      static const bool prepared = attackers_folder("shared/mine");
                      if (prepared && ::rename("shared/Music", "shared/away") == 0) {
                          flickering_link("mine", "shared/Music");
                          ::rename("shared/away", "shared/Music");
                      }
                  }}),
    row_name{});

// The walk goes through a folder as a path does: a folder the user may pass
// through but not read (a home folder of 0711, say) is no obstacle.
TEST_F(ConverterProgram, FolderOnTheWayNeedsNoRightToRead)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as another user";
    }
    std::filesystem::create_directories(path("closed/songs"));
    write_file("closed/songs/song.txt", listing);
    ASSERT_EQ(::chmod(path("closed").c_str(), 0711), 0);
    for (const std::string name : {"closed/songs", "closed/songs/song.txt"}) {
        ASSERT_EQ(::chown(path(name).c_str(), victim, victim), 0);
    }
    run_options options;
    options.user = victim;
    const program_run result =
        run_converter_program(directory_, {"closed/songs/song.txt"}, options);
    EXPECT_EQ(result.status, 0) << result.standard_error;
    EXPECT_EQ(read_file("closed/songs/song.txt.mml"), converted_header + "A c+\r\n");
}

TEST_F(ConverterProgram, OwnLinkInASharedFolderIsFollowed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as another user";
    }
    std::filesystem::create_directory(path("shared"));
    ::chmod(path("shared").c_str(), 01777);
    write_file("shared/song.txt", listing);
    write_file("shared/kept.mml", "earlier");
    std::filesystem::create_symlink("kept.mml", path("shared/song.txt.mml"));
    for (const std::string name : {"shared/song.txt", "shared/kept.mml"}) {
        ASSERT_EQ(::chown(path(name).c_str(), victim, victim), 0);
    }
    ASSERT_EQ(::lchown(path("shared/song.txt.mml").c_str(), victim, victim), 0);
    run_options options;
    options.user = victim;
    const program_run result = run_converter_program(directory_, {"shared/song.txt"}, options);
    EXPECT_EQ(result.status, 0) << result.standard_error;
    EXPECT_TRUE(std::filesystem::is_symlink(path("shared/song.txt.mml")));
    EXPECT_EQ(read_file("shared/kept.mml"), converted_header + "A c+\r\n");
}

} // namespace
