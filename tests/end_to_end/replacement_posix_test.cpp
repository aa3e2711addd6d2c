// How the converted file takes the place of what stands at its name on a
// POSIX host: links, special files, permission bits, the longest name, and
// runs that overlap.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "converter_fixture.h"
#include "support/table_cases.h"

namespace {

using ::PrintTo;

const std::string listing = "Channel: 1\nc#\n";
const std::string converted = converted_header + "A c+\r\n";
const std::string earlier = "an earlier converted file";

TEST_F(ConverterProgram, SymbolicLinkAtTheNameStaysAndItsFileIsReplaced)
{
    // A chain of two relative links into other directories, and a dangling
    // link, which creates the file that it names.
    std::filesystem::create_directories(path("kept/deeper"));
    write_file("kept/deeper/target.mml", earlier);
    std::filesystem::create_symlink("deeper/target.mml", path("kept/hop"));
    std::filesystem::create_symlink("kept/hop", path("song.txt.mml"));
    std::filesystem::create_symlink("kept/new.mml", path("dangling.txt.mml"));

    for (const std::string name : {"song.txt", "dangling.txt"}) {
        write_file(name, listing);
        const program_run result = run({name});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_TRUE(std::filesystem::is_symlink(path(name + ".mml")));
        EXPECT_EQ(read_file(name + ".mml"), converted);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(path("kept/hop")));
    EXPECT_EQ(entries("kept"), (std::vector<std::string>{"deeper", "hop", "new.mml"}));
    EXPECT_EQ(entries("kept/deeper"), std::vector<std::string>{"target.mml"});
}

TEST_F(ConverterProgram, HardLinkAtTheNameIsReplacedAndTheOtherNameKeepsTheOldFile)
{
    write_file("other.mml", earlier);
    std::filesystem::create_hard_link(path("other.mml"), path("song.txt.mml"));
    EXPECT_EQ(convert(listing), converted);
    EXPECT_EQ(read_file("other.mml"), earlier);
}

TEST_F(ConverterProgram, SpecialFilesAreWrittenDirectly)
{
    write_file("song.txt", listing);
    std::filesystem::create_symlink("/dev/null", path("song.txt.mml"));
    EXPECT_EQ(run({"song.txt"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(path("song.txt.mml")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    // A FIFO that the test holds open at both ends has a reader.
    write_file("fifo.txt", listing);
    ASSERT_EQ(::mkfifo(path("fifo.txt.mml").c_str(), 0600), 0);
    const int fifo = ::open(path("fifo.txt.mml").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    EXPECT_EQ(run({"fifo.txt"}).status, 0);
    std::string received(converted.size() + 1, '\0');
    const ssize_t count = ::read(fifo, received.data(), received.size());
    ::close(fifo);
    received.resize(static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    EXPECT_EQ(received, converted);
    EXPECT_EQ(std::filesystem::status(path("fifo.txt.mml")).type(),
              std::filesystem::file_type::fifo);
}

TEST_F(ConverterProgram, FifoReaderThatGoesAwayIsAFailedWrite)
{
    // More than a pipe holds, so that the reader is gone before the end.
    std::string lines;
    for (int channel = 1; channel <= 16; ++channel) {
        lines.append("Channel: ").append(std::to_string(channel)).append("\n");
        lines.append(65000, 'c').append("\n");
    }
    write_file("song.txt", lines);
    ASSERT_EQ(::mkfifo(path("song.txt.mml").c_str(), 0600), 0);
    // The reader is there before the program starts, since the program
    // refuses a FIFO that has none; it takes the first bytes and goes.
    const int fifo = ::open(path("song.txt.mml").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    std::promise<std::string> read_bytes;
    std::thread reader([fifo, &read_bytes] {
        // Bounded, so that a program that never writes fails the test.
        pollfd ready{fifo, POLLIN, 0};
        std::string first(10, '\0');
        const ssize_t count =
            ::poll(&ready, 1, 20000) == 1 ? ::read(fifo, first.data(), first.size()) : 0;
        ::close(fifo);
        first.resize(static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        read_bytes.set_value(first);
    });
    run_options options;
    options.timeout = std::chrono::seconds{20};
    const program_run result = run_converter_program(directory_, {"song.txt"}, options);
    reader.join();
    EXPECT_EQ(read_bytes.get_future().get(), converted_header.substr(0, 10))
        << "the reader had no bytes from the program within 20 seconds";
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, "Can't write file song.txt.mml\r\n  Broken pipe\r\n");
}

TEST_F(ConverterProgram, EarlierFileUnderAReadLeaseIsReplacedWithoutBreakingIt)
{
    // File servers hold such leases; opening the file for writing would make
    // the run wait for the holder to give the lease up.
    write_file("song.txt", listing);
    write_file("song.txt.mml", earlier);
    const int leased = ::open(path("song.txt.mml").c_str(), O_RDONLY);
    ASSERT_GE(leased, 0);
    if (::fcntl(leased, F_SETLEASE, F_RDLCK) != 0) {
        ::close(leased);
        GTEST_SKIP() << "this file system grants no leases";
    }
    run_options options;
    options.timeout = std::chrono::seconds{20};
    const program_run result = run_converter_program(directory_, {"song.txt"}, options);
    const int lease = ::fcntl(leased, F_GETLEASE);
    ::close(leased);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file("song.txt.mml"), converted);
    EXPECT_EQ(lease, F_RDLCK) << "the lease was broken";
}

TEST_F(ConverterProgram, LongestPathWorksWhereverTheConvertedNameFits)
{
    // The converted name is 4,095 bytes, the longest path the host takes;
    // the test reaches it relative to its directory, as the program does.
    std::string folder = ".";
    for (int depth = 0; depth < 20; ++depth) {
        folder += "/" + std::string(200, 'd');
    }
    std::filesystem::create_directories(path(folder));
    const std::string name = folder + "/" + std::string(4091 - folder.size() - 1 - 4, 's') + ".txt";
    ASSERT_EQ(name.size() + 4, 4095u);
    const int directory = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    const auto write_relative = [&](const std::string& file, const std::string& bytes) {
        const int output = ::openat(directory, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(output, 0) << file.size();
        ASSERT_EQ(::write(output, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(output);
    };
    write_relative(name, listing);
    write_relative(name + ".mml", earlier);
    const program_run result = run({name});
    EXPECT_EQ(result.status, 0) << result.standard_error;
    std::string bytes(converted.size() + 1, '\0');
    const int input = ::openat(directory, (name + ".mml").c_str(), O_RDONLY);
    bytes.resize(
        static_cast<std::size_t>(std::max<ssize_t>(::read(input, bytes.data(), bytes.size()), 0)));
    ::close(input);
    ::close(directory);
    EXPECT_EQ(bytes, converted);
}

TEST_F(ConverterProgram, FifoWithoutReaderIsRefusedAtOnce)
{
    write_file("song.txt", listing);
    ASSERT_EQ(::mkfifo(path("song.txt.mml").c_str(), 0600), 0);
    run_options options;
    options.timeout = std::chrono::seconds{20};
    const program_run result = run_converter_program(directory_, {"song.txt"}, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error,
              "Can't open file song.txt.mml\r\n  No such device or address\r\n");
    EXPECT_EQ(std::filesystem::status(path("song.txt.mml")).type(),
              std::filesystem::file_type::fifo);
}

using std::filesystem::perms;

struct permission_case {
    std::string name;
    // Those of an earlier converted file; none when there is none.
    std::optional<perms> earlier;
    unsigned umask;
    perms expected;
    // The earlier file has a second name, which anyone who may write a
    // folder can give another user's file.
    bool second_name = false;
};

class ConvertedFilePermissions : public ConverterProgram,
                                 public testing::WithParamInterface<permission_case> {};

TEST_P(ConvertedFilePermissions, AreTheEarlierFilesOrTheUsualOnes)
{
    write_file("song.txt", listing);
    if (GetParam().earlier) {
        write_file("song.txt.mml", earlier);
        std::filesystem::permissions(path("song.txt.mml"), *GetParam().earlier);
        if (GetParam().second_name) {
            std::filesystem::create_hard_link(path("song.txt.mml"), path("other.mml"));
        }
    }
    run_options options;
    options.umask = GetParam().umask;
    const program_run result = run_converter_program(directory_, {"song.txt"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file("song.txt.mml"), converted);
    EXPECT_EQ(std::filesystem::status(path("song.txt.mml")).permissions(), GetParam().expected);
}

constexpr perms read_write = perms::owner_read | perms::owner_write;

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertedFilePermissions,
    testing::Values(permission_case{"NewWithUmask022", std::nullopt, 022,
                                    read_write | perms::group_read | perms::others_read},
                    permission_case{"NewWithUmask077", std::nullopt, 077, read_write},
                    permission_case{"EarlierGroupWritable",
                                    read_write | perms::group_read | perms::group_write, 077,
                                    read_write | perms::group_read | perms::group_write},
                    // Replaced as mv and editors replace it: the bits guard the file's
                    // bytes, the folder's its name.
                    permission_case{"EarlierReadOnly",
                                    perms::owner_read | perms::group_read | perms::others_read, 022,
                                    perms::owner_read | perms::group_read | perms::others_read},
                    permission_case{"EarlierSetUserIdDropped",
                                    perms::set_uid | perms::owner_all | perms::others_read, 0,
                                    perms::owner_all | perms::others_read},
                    // In any folder, not only one others may write.
                    permission_case{"EarlierWithASecondNameGivesNoBits", perms(0666), 022,
                                    read_write | perms::group_read | perms::others_read, true}),
    row_name{});

TEST_F(ConverterProgram, LongestConvertedNameWorks)
{
    // 255 bytes with ".mml", the longest name a directory entry may have:
    // the new file's name beside it must be no longer.
    const std::string name = std::string(247, 'n') + ".txt";
    EXPECT_EQ(convert(listing, name), converted);
    write_file(name + ".mml", earlier);
    EXPECT_EQ(convert(listing, name), converted);
    EXPECT_EQ(entries(), (std::vector<std::string>{name, name + ".mml"}));
}

// Another user has planted every fixed temporary name in a folder anyone may
// write, where the sticky bit keeps the run from removing them: the run goes
// on under a name no one can foresee.
TEST_F(ConverterProgram, TemporaryNamesPlantedByAnotherUserStopNoRun)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as two users";
    }
    // Any numbers will do; no account is needed.
    constexpr unsigned user = 61003;
    constexpr unsigned attacker = 61004;
    std::filesystem::create_directory(path("shared"));
    std::filesystem::permissions(path("shared"), perms::all | perms::sticky_bit);
    write_file("shared/song.txt", listing);
    ASSERT_EQ(::chown(path("shared/song.txt").c_str(), user, user), 0);
    for (const char digit : std::string("0123456789abcdef")) {
        const std::string planted = "shared/song.txt.mml.partial-0" + std::string(1, digit);
        write_file(planted, "planted");
        ASSERT_EQ(::chown(path(planted).c_str(), attacker, attacker), 0);
    }
    run_options options;
    options.user = user;
    const program_run result = run_converter_program(directory_, {"shared/song.txt"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(read_file("shared/song.txt.mml"), converted);
    EXPECT_EQ(entries("shared").size(), 18u);
}

// Runs in a folder where they may make new files, and as another user in one
// where they may only rewrite the file that is there.
class OverlappingRuns : public ConverterProgram, public testing::WithParamInterface<bool> {};

TEST_P(OverlappingRuns, LeaveOneRunsWholeFile)
{
    const bool read_only_folder = GetParam();
    // Any number will do; no account is needed.
    constexpr unsigned other_user = 61003;
    if (read_only_folder && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as a user the folder refuses new files to";
    }
    // Twenty listings whose converted names all lead to one file, each
    // giving a converted file of a length of its own, up to about 1 MiB.
    constexpr int runs = 20;
    std::vector<std::string> outputs;
    for (int index = 0; index < runs; ++index) {
        const std::string name = "song" + std::to_string(index) + ".txt";
        const std::string note(static_cast<std::size_t>(index + 1) * 3000,
                               static_cast<char>('a' + index));
        std::string lines;
        std::string output = converted_header;
        for (int channel = 1; channel <= 16; ++channel) {
            lines.append("Channel: ").append(std::to_string(channel)).append("\n" + note + "\n");
            output += std::string(1, static_cast<char>('A' + channel - 1)) + " " + note + "\r\n";
        }
        write_file(name, lines);
        std::filesystem::create_symlink("shared.mml", path(name + ".mml"));
        outputs.push_back(output);
    }
    // Rounds, since runs meet only now and then in the moments that matter.
    constexpr int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        write_file("shared.mml", earlier);
        int gate[2];
        ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
        run_options options;
        options.start_gate = gate[0];
        if (read_only_folder) {
            ASSERT_EQ(::chown(path("shared.mml").c_str(), other_user, other_user), 0);
            options.user = other_user;
        }
        std::vector<program_run> results(runs);
        std::vector<std::thread> threads;
        for (int index = 0; index < runs; ++index) {
            threads.emplace_back([&, index] {
                results[static_cast<std::size_t>(index)] = run_converter_program(
                    directory_, {"song" + std::to_string(index) + ".txt"}, options);
            });
        }
        // Time for every run to reach the gate; one that comes later only
        // overlaps less.
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
        const std::string start(runs, 's');
        ASSERT_EQ(::write(gate[1], start.data(), start.size()), runs);
        for (std::thread& thread : threads) {
            thread.join();
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (const program_run& result : results) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.standard_error, "");
        }
        const std::string shared = read_file("shared.mml");
        ASSERT_NE(std::find(outputs.begin(), outputs.end(), shared), outputs.end())
            << "round " << round << ": shared.mml holds " << shared.size()
            << " bytes, no run's whole converted file";
        ASSERT_EQ(entries().size(), std::size_t{2 * runs + 1}) << "a new file was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, OverlappingRuns, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ReadOnlyFolder" : "WritableFolder";
                         });

} // namespace

namespace {

enum class lock_kind { whole_file, lockf, record, open_file_description };

struct lock_case {
    std::string name;
    lock_kind kind;
};

// Another process, holding a lock of one kind on a file until let go.
class lock_holder {
public:
    lock_holder(const std::filesystem::path& file, lock_kind kind)
    {
        int ready[2];
        // Not inherited by the program the test starts, which would hold
        // the holder waiting.
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0) {
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            const int held = ::open(file.c_str(), O_RDWR);
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            const bool locked = held >= 0 &&
                (kind == lock_kind::whole_file   ? ::flock(held, LOCK_EX) == 0
                     : kind == lock_kind::lockf  ? ::lockf(held, F_LOCK, 0) == 0
                     : kind == lock_kind::record ? ::fcntl(held, F_SETLKW, &whole) == 0
                                                 : ::fcntl(held, F_OFD_SETLKW, &whole) == 0);
            if (locked && ::write(ready[1], "l", 1) == 1) {
                char byte;
                // Until the test closes its end.
                while (::read(release_[0], &byte, 1) > 0) {
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char byte;
        locked_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    lock_holder(const lock_holder&) = delete;
    lock_holder& operator=(const lock_holder&) = delete;
    ~lock_holder() { let_go(); }

    bool locked() const { return locked_; }

    void let_go()
    {
        if (child_ > 0) {
            ::close(release_[1]);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }

private:
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
    bool locked_ = false;
};

// Another program holds a lock on the file that a run may only rewrite in
// place, by any of the ways programs lock files: the run waits, leaving the
// file as it is, and writes once the lock is let go; a lock held past the
// run's bound (10 seconds) fails the run and leaves the file whole.
class LockedRewrite : public ConverterProgram, public testing::WithParamInterface<lock_case> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to run as a user the folder refuses new files to";
        }
        write_file("song.txt", "Channel: 1\nc#\n");
        write_file("song.txt.mml", earlier_);
        std::filesystem::permissions(path("song.txt.mml"), std::filesystem::perms(0666));
        holder_.emplace(path("song.txt.mml"), GetParam().kind);
        ASSERT_TRUE(holder_->locked());
        // Any number will do; no account is needed.
        options_.user = 61003;
    }

    const std::string earlier_ = "earlier";
    std::optional<lock_holder> holder_;
    run_options options_;
};

TEST_P(LockedRewrite, WaitsForAnotherProgramsLock)
{
    // The run is seen to open the file; from then on it may change it only
    // once it holds the lock, which the test keeps until it has seen the run
    // wait.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, path("song.txt.mml").c_str(), IN_OPEN | IN_MODIFY), 0);
    auto result = std::async(std::launch::async, [&] {
        return run_converter_program(directory_, {"song.txt"}, options_);
    });
    // Bounded well inside the run's own wait for the lock.
    const auto next_event = [watch](int milliseconds) -> std::uint32_t {
        pollfd ready{watch, POLLIN, 0};
        alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
        if (::poll(&ready, 1, milliseconds) != 1 || ::read(watch, buffer, sizeof buffer) <= 0) {
            return 0;
        }
        return reinterpret_cast<const inotify_event*>(buffer)->mask;
    };
    EXPECT_EQ(next_event(5000) & IN_OPEN, IN_OPEN) << "the run did not open the file within 5 s";
    // A run without the lock empties and writes the file at once.
    EXPECT_EQ(next_event(1000), 0u) << "the run changed the file while the lock was held";
    ::close(watch);
    EXPECT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the run did not wait";
    EXPECT_EQ(read_file("song.txt.mml"), earlier_);
    holder_->let_go();
    const program_run finished = result.get();
    EXPECT_EQ(finished.status, 0) << finished.standard_error;
    EXPECT_EQ(read_file("song.txt.mml"), converted_header + "A c+\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LockedRewrite,
    testing::Values(lock_case{"Flock", lock_kind::whole_file}, lock_case{"Lockf", lock_kind::lockf},
                    lock_case{"Fcntl", lock_kind::record},
                    lock_case{"OpenFileDescription", lock_kind::open_file_description}),
    row_name{});

// The bound is the same for every kind: one of each way that the host keeps
// apart shows it.
class LockedToTheEnd : public LockedRewrite {};

TEST_P(LockedToTheEnd, GivesUp)
{
    const program_run result = run_converter_program(directory_, {"song.txt"}, options_);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error,
              "Can't write file song.txt.mml\r\n  another program holds it locked\r\n");
    EXPECT_EQ(read_file("song.txt.mml"), earlier_);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockedToTheEnd,
                         testing::Values(lock_case{"Flock", lock_kind::whole_file},
                                         lock_case{"Lockf", lock_kind::lockf}),
                         row_name{});

} // namespace
