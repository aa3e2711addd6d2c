// Faults at the system calls that write the converted file, injected into the
// real program by strace: each call failing, interrupted, and the program
// killed or signalled at it. An earlier converted file must come through each
// one whole, or give way to the new one whole, and nothing may be left beside
// it but what SIGKILL leaves once the new file has a name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "support/table_cases.h"

namespace {

using ::PrintTo;

const std::string listing = "Channel: 1\nc#\n";
const std::string converted = converted_header + "A c+\r\n";
const std::string earlier = converted_header + "A an earlier converted file\r\n";
// Not what a new file gets, so that keeping it shows.
constexpr std::filesystem::perms earlier_permissions = std::filesystem::perms::owner_read |
    std::filesystem::perms::owner_write | std::filesystem::perms::group_read |
    std::filesystem::perms::group_write;
// Every name of a file the program makes beside the converted file has this.
const std::string temporary_mark = "song.txt.mml.partial-";

// strace and the options common to every run. LeakSanitizer, where the
// program is built with it, stops the world through ptrace, which a traced
// program cannot do.
std::vector<std::string> strace_command(std::vector<std::string> options)
{
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> command{
        "env",
        "ASAN_OPTIONS=" + std::string(sanitizer_options ? sanitizer_options : "") +
            ":detect_leaks=0",
        "strace", "-f", "-qq"};
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

// Why strace cannot serve here, or nothing when it can.
std::optional<std::string> strace_unusable()
{
    static const std::optional<std::string> reason = []() -> std::optional<std::string> {
        if (!program_emulator().empty()) {
            return "the program runs under " + program_emulator().front() +
                ", whose own system calls strace would trace and fail";
        }
        run_options options;
        options.command_prefix = strace_command({"-o", "/dev/null"});
        const program_run probe = run_converter_program(".", {"missing.txt"}, options);
        if (probe.status == 1 &&
            probe.standard_error.starts_with("Can't open file missing.txt\r\n")) {
            return std::nullopt;
        }
        return "strace is missing or may not trace here (status " + std::to_string(probe.status) +
            "): " + probe.standard_error;
    }();
    return reason;
}

enum class fault { fails, interrupted, killed, terminated, interrupted_by_user, hung_up };

struct fault_point {
    std::string name;
    std::string system_call;
    // What the call's line in a trace holds: "{folder}" stands for the test's
    // directory, "(deleted)" marks the new file while it has no name.
    std::string needle;
    // The error that the call fails with, and the message that gives.
    std::string error;
    std::string message;
    // By the time of this call the new file has a name beside the converted
    // file, or is at its name already.
    bool named = false;
    bool in_place = false;
};

const std::string cannot_open = "Can't open file song.txt.mml\r\n";
const std::string cannot_write = "Can't write file song.txt.mml\r\n";
const std::string input_output = "  Input/output error\r\n";

const fault_point fault_points[] = {
    {"CreateNewFile", "openat", "O_TMPFILE", "ENOSPC",
     cannot_open + "  No space left on device\r\n"},
    {"SetPermissions", "fchmod", "(deleted)", "EIO", cannot_write + input_output},
    {"Write", "write", "(deleted)", "ENOSPC", cannot_write + "  No space left on device\r\n"},
    {"Flush", "fsync", "(deleted)", "EIO", cannot_write + input_output},
    {"Name", "linkat", "/proc/self/fd/", "EIO", cannot_write + input_output},
    {"Close", "close", "(deleted)", "EIO", cannot_write + input_output, true},
    {"Rename", "renameat", ".partial-", "EIO", cannot_write + input_output, true},
    // The new file is in place, but not yet sure to survive a power cut.
    {"FlushFolder", "fsync", "{folder}>)", "EIO", cannot_write + input_output, false, true},
};

int signal_of(fault kind)
{
    switch (kind) {
    case fault::killed:
        return SIGKILL;
    case fault::terminated:
        return SIGTERM;
    case fault::interrupted_by_user:
        return SIGINT;
    case fault::hung_up:
        return SIGHUP;
    case fault::fails:
    case fault::interrupted:
        break;
    }
    return 0;
}

// A listing and an earlier converted file, for runs under strace.
class TracedConverter : public ConverterProgram {
protected:
    void SetUp() override
    {
        if (const std::optional<std::string> reason = strace_unusable()) {
            GTEST_SKIP() << *reason;
        }
        ConverterProgram::SetUp();
        write_file("song.txt", listing);
        put_earlier_file();
    }

    void put_earlier_file() const
    {
        write_file("song.txt.mml", earlier);
        // Not on a file system that refuses permission bits, where no test
        // looks at them.
        std::error_code refused;
        std::filesystem::permissions(path("song.txt.mml"), earlier_permissions, refused);
    }

    // A run under strace, tracing `system_calls` into a file, with further
    // strace options; returns the trace's lines.
    std::vector<std::string> traced_run(const std::string& system_calls,
                                        const std::vector<std::string>& options = {}) const
    {
        const std::string trace = directory_.string() + ".trace";
        std::vector<std::string> command{"-y", "-o", trace, "-e", "trace=" + system_calls};
        command.insert(command.end(), options.begin(), options.end());
        run_options run;
        run.command_prefix = strace_command(command);
        const program_run result = run_converter_program(directory_, {"song.txt"}, run);
        EXPECT_EQ(result.status, 0) << result.standard_error;
        std::ifstream lines(trace);
        std::vector<std::string> trace_lines;
        for (std::string line; std::getline(lines, line);) {
            trace_lines.push_back(line);
        }
        std::filesystem::remove(trace);
        return trace_lines;
    }

    std::string filled_in(std::string needle) const
    {
        const std::string folder = "{folder}";
        if (const std::size_t at = needle.find(folder); at != std::string::npos) {
            needle.replace(at, folder.size(), directory_.string());
        }
        return needle;
    }

    // The number strace gives, among all calls of `system_call`, to the first
    // one whose line holds `needle`, from a run with no fault but `options`.
    // Counted afresh for each build, whose runtime may make calls of its own.
    int call_number(const std::string& system_call, const std::string& needle,
                    const std::vector<std::string>& options = {}) const
    {
        // Calls injected into are traced too: strace counts them only then.
        const std::vector<std::string> lines =
            traced_run(options.empty() ? system_call : system_call + ",openat", options);
        put_earlier_file();
        const std::string wanted = filled_in(needle);
        int number = 0;
        for (const std::string& line : lines) {
            if (line.find(" " + system_call + "(") == std::string::npos) {
                continue;
            }
            ++number;
            if (line.find(wanted) != std::string::npos) {
                return number;
            }
        }
        ADD_FAILURE() << "no " << system_call << " holding " << wanted;
        return 0;
    }

    program_run run_with(const std::vector<std::string>& injections,
                         std::optional<unsigned> umask = std::nullopt) const
    {
        std::vector<std::string> command{"-o", "/dev/null"};
        for (const std::string& injection : injections) {
            command.insert(command.end(), {"-e", "inject=" + injection});
        }
        run_options options;
        options.command_prefix = strace_command(command);
        options.umask = umask;
        return run_converter_program(directory_, {"song.txt"}, options);
    }

    // Where the file system has no unnamed files.
    std::string without_unnamed_files() const
    {
        return "openat:error=EOPNOTSUPP:when=" + std::to_string(call_number("openat", "O_TMPFILE"));
    }
};

class WriteFault : public TracedConverter,
                   public testing::WithParamInterface<std::tuple<fault_point, fault>> {};

// The line of the call that a fault met, in a trace of that call alone: the
// one strace marks as injected, or the last before a signal's.
std::string faulted_call(const std::vector<std::string>& lines)
{
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (lines[index].find("(INJECTED)") != std::string::npos) {
            return lines[index];
        }
        if (index > 0 &&
            (lines[index].find(" --- SIG") != std::string::npos ||
             lines[index].find(" +++ killed by") != std::string::npos)) {
            return lines[index - 1];
        }
    }
    return "";
}

TEST_P(WriteFault, LeavesTheEarlierFileOrTheNewOneWhole)
{
    const auto& [point, kind] = GetParam();
    const std::string effect = kind == fault::fails ? "error=" + point.error
        : kind == fault::interrupted                ? "error=EINTR"
                                                    : "signal=" + std::to_string(signal_of(kind));
    // A runtime may make a call more or less from one run to the next (one
    // built with a sanitizer does): a run whose fault met another call than
    // the one meant is run again.
    const std::string trace = directory_.string() + ".trace";
    program_run result;
    std::string faulted;
    for (int attempt = 0; attempt < 5 && faulted.find(filled_in(point.needle)) == std::string::npos;
         ++attempt) {
        for (const std::string& name : entries()) {
            if (name != "song.txt") {
                std::filesystem::remove(path(name));
            }
        }
        put_earlier_file();
        const int number = call_number(point.system_call, point.needle);
        ASSERT_GT(number, 0);
        run_options options;
        options.command_prefix = strace_command(
            {"-y", "-o", trace, "-e", "trace=" + point.system_call, "-e",
             "inject=" + point.system_call + ":" + effect + ":when=" + std::to_string(number)});
        result = run_converter_program(directory_, {"song.txt"}, options);
        std::ifstream lines(trace);
        std::vector<std::string> trace_lines;
        for (std::string line; std::getline(lines, line);) {
            trace_lines.push_back(line);
        }
        faulted = faulted_call(trace_lines);
        std::filesystem::remove(trace);
    }
    ASSERT_NE(faulted.find(filled_in(point.needle)), std::string::npos)
        << "the fault met another call: " << faulted;

    std::vector<std::string> names = entries();
    const std::string& expected = point.in_place ? converted : earlier;
    switch (kind) {
    case fault::fails:
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standard_error, point.message);
        EXPECT_EQ(read_file("song.txt.mml"), expected);
        break;
    case fault::interrupted:
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(read_file("song.txt.mml"), converted);
        break;
    case fault::killed:
        EXPECT_EQ(result.signal, SIGKILL);
        EXPECT_EQ(read_file("song.txt.mml"), expected);
        // Only once the new file has a name can one stay behind, and its
        // name says what it is.
        if (point.named && names.size() == 3) {
            EXPECT_EQ(names[2].rfind(temporary_mark, 0), 0u) << names[2];
            names.pop_back();
        }
        break;
    case fault::terminated:
    case fault::interrupted_by_user:
    case fault::hung_up:
        // The signal comes as the call begins, which may still complete.
        EXPECT_EQ(result.signal, signal_of(kind));
        EXPECT_TRUE(read_file("song.txt.mml") == earlier || read_file("song.txt.mml") == converted);
        break;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"song.txt", "song.txt.mml"}));
    EXPECT_EQ(std::filesystem::status(path("song.txt.mml")).permissions(), earlier_permissions);
}

std::string name_of(fault kind)
{
    switch (kind) {
    case fault::fails:
        return "Fails";
    case fault::interrupted:
        return "Interrupted";
    case fault::killed:
        return "Killed";
    case fault::terminated:
        return "Terminated";
    case fault::interrupted_by_user:
        return "InterruptedByTheUser";
    case fault::hung_up:
        return "HungUp";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(Calls, WriteFault,
                         testing::Combine(testing::ValuesIn(fault_points),
                                          testing::Values(fault::fails, fault::interrupted,
                                                          fault::killed, fault::terminated,
                                                          fault::interrupted_by_user,
                                                          fault::hung_up)),
                         [](const testing::TestParamInfo<WriteFault::ParamType>& info) {
                             return std::get<0>(info.param).name + name_of(std::get<1>(info.param));
                         });

TEST_F(TracedConverter, FolderIsFlushedAfterTheRename)
{
    // What a power cut right after the run finds depends on this order: the
    // new file's bytes on the disk before it has a name, the folder holding
    // its new entry on the disk before the program ends.
    const std::vector<std::string> lines = traced_run("fsync,linkat,renameat,exit_group");
    std::vector<std::string> calls;
    for (const std::string& line : lines) {
        if (line.find("(deleted)") != std::string::npos &&
            line.find("fsync(") != std::string::npos) {
            calls.push_back("flush new file");
        } else if (line.find("linkat(") != std::string::npos) {
            calls.push_back("name it");
        } else if (line.find("renameat(") != std::string::npos &&
                   line.find("\"song.txt.mml\") = 0") != std::string::npos) {
            calls.push_back("rename");
        } else if (line.find("fsync(") != std::string::npos &&
                   line.find(directory_.string() + ">)") != std::string::npos) {
            calls.push_back("flush folder");
        } else if (line.find("exit_group(0)") != std::string::npos) {
            calls.push_back("exit");
        }
    }
    EXPECT_EQ(
        calls,
        (std::vector<std::string>{"flush new file", "name it", "rename", "flush folder", "exit"}));
    EXPECT_EQ(read_file("song.txt.mml"), converted);
}

TEST_F(TracedConverter, WithoutUnnamedFilesTheNewFileIsMadeOnlyWhereNothingStands)
{
    // A file at the new file's name, or a link there, must never be opened:
    // the name is created, exclusively, or another is tried.
    const std::vector<std::string> lines =
        traced_run("openat", {"-e", "inject=" + without_unnamed_files()});
    std::size_t created = 0;
    for (const std::string& line : lines) {
        if (line.find(temporary_mark) != std::string::npos &&
            line.find("O_CREAT") != std::string::npos) {
            ++created;
            EXPECT_NE(line.find("O_CREAT|O_EXCL|O_NOFOLLOW"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(created, 1u);
    EXPECT_EQ(read_file("song.txt.mml"), converted);
    EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
}

TEST_F(TracedConverter, NamedNewFileIsPrivateUntilItHasTheEarlierBits)
{
    // Killed just before it gets the earlier file's bits, with nothing masked
    // by the umask: what stays behind shows the bits it was made with.
    const std::string unnamed = without_unnamed_files();
    const int number = call_number("fchmod", ".partial-", {"-e", "inject=" + unnamed});
    ASSERT_GT(number, 0);
    put_earlier_file();
    const program_run result =
        run_with({unnamed, "fchmod:signal=SIGKILL:when=" + std::to_string(number)}, 0);
    EXPECT_EQ(result.signal, SIGKILL);
    const std::vector<std::string> names = entries();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(std::filesystem::status(path(names[2])).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(read_file("song.txt.mml"), earlier);
}

TEST_F(TracedConverter, SignalRemovesTheNamedNewFile)
{
    const std::string unnamed = without_unnamed_files();
    const int number = call_number("write", ".partial-", {"-e", "inject=" + unnamed});
    ASSERT_GT(number, 0);
    put_earlier_file();
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        const program_run result = run_with(
            {unnamed,
             "write:signal=" + std::to_string(signal_number) + ":when=" + std::to_string(number)});
        EXPECT_EQ(result.signal, signal_number);
        EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
        EXPECT_EQ(read_file("song.txt.mml"), earlier);
    }
}

TEST_F(TracedConverter, DirectoryRefusingNewFilesGetsTheEarlierFileRewrittenInPlace)
{
    // Refused as a directory without write permission refuses it, which root
    // would not see.
    const int number = call_number("openat", "O_TMPFILE");
    ASSERT_GT(number, 0);
    struct stat before;
    ASSERT_EQ(::stat(path("song.txt.mml").c_str(), &before), 0);
    // The truncation that starts the rewrite is interrupted as well.
    const program_run result = run_with(
        {"openat:error=EACCES:when=" + std::to_string(number), "ftruncate:error=EINTR:when=1"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(read_file("song.txt.mml"), converted);
    struct stat after;
    ASSERT_EQ(::stat(path("song.txt.mml").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not rewritten";
}

// The MIDI file goes through the same replacement as the converted file: a
// fault at its write or at putting it in place leaves an earlier MIDI file
// whole, the new converted file in place, and nothing beside them.
TEST_F(TracedConverter, MidiFileFaultLeavesTheEarlierOneWholeAndNothingBehind)
{
    const std::string earlier_midi = "an earlier MIDI file";
    const std::string trace = directory_.string() + ".trace";
    // The number of the last call of `system_call` whose line holds
    // `needle`, in a run with no fault: the MIDI file is written last.
    const auto last_call = [&](const std::string& system_call, const std::string& needle) {
        run_options options;
        options.command_prefix = strace_command({"-y", "-o", trace, "-e", "trace=" + system_call});
        EXPECT_EQ(run_converter_program(directory_, {"--midi", "song.txt"}, options).status, 0);
        std::ifstream lines(trace);
        int number = 0;
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" " + system_call + "(") != std::string::npos) {
                ++number;
                found = line.find(needle) != std::string::npos ? number : found;
            }
        }
        std::filesystem::remove(trace);
        return found;
    };
    struct midi_fault {
        std::string system_call;
        std::string needle;
        std::string error;
        std::string message;
    };
    for (const midi_fault& point : {
             midi_fault{"write", "(deleted)", "ENOSPC",
                        "Can't write file song.txt.mid\r\n  No space left on device\r\n"},
             midi_fault{"renameat", "\"song.txt.mid\")", "EIO",
                        "Can't write file song.txt.mid\r\n" + input_output},
         }) {
        write_file("song.txt.mid", earlier_midi);
        const int number = last_call(point.system_call, point.needle);
        ASSERT_GT(number, 0) << point.system_call;
        put_earlier_file();
        write_file("song.txt.mid", earlier_midi);
        run_options options;
        options.command_prefix =
            strace_command({"-o", "/dev/null", "-e",
                            "inject=" + point.system_call + ":error=" + point.error +
                                ":when=" + std::to_string(number)});
        const program_run result =
            run_converter_program(directory_, {"--midi", "song.txt"}, options);
        EXPECT_EQ(result.status, 1) << point.system_call;
        EXPECT_EQ(result.standard_error, point.message);
        EXPECT_EQ(read_file("song.txt.mml"), converted);
        EXPECT_EQ(read_file("song.txt.mid"), earlier_midi);
        EXPECT_EQ(entries(),
                  (std::vector<std::string>{"song.txt", "song.txt.mid", "song.txt.mml"}));
    }
}

TEST_F(TracedConverter, ClosedStandardStreamsAreNotTakenByFiles)
{
    // Else the listing, the folder or the new file would be standard error,
    // and a message would be written into it.
    const std::string trace = directory_.string() + ".trace";
    run_options options;
    options.standard_streams_closed = true;
    options.command_prefix = strace_command({"-y", "-o", trace, "-e", "trace=openat"});
    run_converter_program(directory_, {"song.txt"}, options);
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // The listing, its folder and the new file; not what a runtime
        // opens before the program starts.
        if (line.find("\"song.txt") != std::string::npos ||
            line.find("\".\"") != std::string::npos) {
            EXPECT_EQ(line.find(") = 0<"), std::string::npos) << line;
            EXPECT_EQ(line.find(") = 1<"), std::string::npos) << line;
            EXPECT_EQ(line.find(") = 2<"), std::string::npos) << line;
        }
    }
    std::filesystem::remove(trace);
    EXPECT_EQ(read_file("song.txt.mml"), converted);
}

} // namespace

namespace {

// The test's directory as a FUSE file system (bindfs), which offers no
// unnamed files, refuses every change of permission bits, and keeps flock
// locks as any other.
class FuseFolder : public TracedConverter {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0 || !std::filesystem::exists("/dev/fuse") ||
            std::system("command -v bindfs >/dev/null") != 0) {
            GTEST_SKIP() << "needs root, /dev/fuse and bindfs (apt-get install bindfs fuse3)";
        }
        std::filesystem::create_directory(store_);
        const std::string mount =
            "bindfs --chmod-deny " + store_.string() + " " + directory_.string();
        ASSERT_EQ(std::system(mount.c_str()), 0) << mount;
        mounted_ = true;
        TracedConverter::SetUp();
    }

    void TearDown() override
    {
        if (mounted_) {
            const std::string unmount = "umount " + directory_.string();
            EXPECT_EQ(std::system(unmount.c_str()), 0);
            std::filesystem::remove_all(store_);
        }
    }

    std::filesystem::path store_ = directory_.string() + ".store";
    bool mounted_ = false;
};

enum class file_system {
    // The test's own, with unnamed files.
    unnamed,
    // The same, its unnamed files refused by strace.
    named,
    fuse,
};

// Every signal whose default action ends the process, delivered as each
// call that writes the new file returns, on each file system: the earlier
// file or the new one stays whole, and no temporary file stays.
class SignalAtAWrite : public FuseFolder,
                       public testing::WithParamInterface<std::tuple<const char*, file_system>> {
protected:
    void SetUp() override
    {
        if (std::get<1>(GetParam()) == file_system::fuse) {
            FuseFolder::SetUp();
        } else {
            TracedConverter::SetUp();
        }
    }
};

TEST_P(SignalAtAWrite, LeavesNothingBehind)
{
    const auto [signal_name, kind] = GetParam();
    std::size_t leftovers = 0;
    for (const char* call : {"fchmod", "write", "fsync", "linkat", "renameat"}) {
        std::vector<std::string> injections{std::string(call) + ":signal=" + signal_name +
                                            ":when=1"};
        if (kind == file_system::named) {
            injections.push_back(without_unnamed_files());
        }
        run_with(injections);
        const std::string now = read_file("song.txt.mml");
        EXPECT_TRUE(now == earlier || now == converted) << call;
        for (const std::string& name : entries()) {
            leftovers += name.starts_with(temporary_mark) ? 1 : 0;
        }
        EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"})) << call;
        put_earlier_file();
    }
    EXPECT_EQ(leftovers, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalAtAWrite,
    testing::Combine(testing::Values("SIGHUP", "SIGINT", "SIGQUIT", "SIGTERM", "SIGUSR1", "SIGUSR2",
                                     "SIGALRM", "SIGVTALRM", "SIGPROF", "SIGXCPU", "SIGABRT",
                                     "SIGBUS", "SIGFPE", "SIGILL", "SIGSEGV", "SIGSYS", "SIGTRAP"),
                     testing::Values(file_system::unnamed, file_system::named, file_system::fuse)),
    [](const auto& info) {
        const file_system kind = std::get<1>(info.param);
        return std::string(std::get<0>(info.param)) +
            (kind == file_system::unnamed     ? "Unnamed"
                 : kind == file_system::named ? "Named"
                                              : "Fuse");
    });

// A run killed where no handler can run leaves its new file under a name of
// its own; the next run for the name removes it.
TEST_F(TracedConverter, WhatAKilledRunLeftIsRemovedByTheNext)
{
    for (const bool unnamed : {true, false}) {
        std::vector<std::string> injections{"renameat:signal=SIGKILL:when=1"};
        if (!unnamed) {
            injections.push_back(without_unnamed_files());
        }
        run_with(injections);
        EXPECT_EQ(entries().size(), 3u) << "the killed run's file stays";
        EXPECT_EQ(run({"song.txt"}).status, 0);
        EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
        EXPECT_EQ(read_file("song.txt.mml"), converted);
        put_earlier_file();
    }
}

TEST_F(FuseFolder, WhatAKilledRunLeftIsRemovedByTheNext)
{
    run_with({"renameat:signal=SIGKILL:when=1"});
    EXPECT_EQ(entries().size(), 3u) << "the killed run's file stays";
    EXPECT_EQ(run({"song.txt"}).status, 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
    EXPECT_EQ(read_file("song.txt.mml"), converted);
}

// Permission bits that cannot be changed do not stop a replacement.
TEST_F(FuseFolder, FileSystemRefusingPermissionBitsIsReplacedAgainAndAgain)
{
    std::filesystem::remove(path("song.txt.mml"));
    for (int round = 0; round < 2; ++round) {
        const program_run result = run({"song.txt"});
        EXPECT_EQ(result.status, 0) << result.standard_error;
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(read_file("song.txt.mml"), converted);
    }
}

// Another program's lock on a temporary name marks it as a live run's: it
// stays, and the run takes the next name.
TEST_F(TracedConverter, ALiveRunsNewFileIsLeftAlone)
{
    write_file(temporary_mark + "00", "a live run's");
    const int held = ::open(path(temporary_mark + "00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    run_with({without_unnamed_files()});
    ::close(held);
    EXPECT_EQ(read_file(temporary_mark + "00"), "a live run's");
    EXPECT_EQ(read_file("song.txt.mml"), converted);
}

// A run whose new file has a name and which is still writing it: a run for
// the same name meanwhile leaves that file alone and takes the next name.
TEST_F(TracedConverter, ALaterRunLeavesALiveRunsNewFileAlone)
{
    std::vector<std::string> command{"-o", "/dev/null",
                                     "-e", "inject=write:delay_enter=1000000",
                                     "-e", "inject=" + without_unnamed_files()};
    run_options slow;
    slow.command_prefix = strace_command(command);
    auto first = std::async(std::launch::async,
                            [&] { return run_converter_program(directory_, {"song.txt"}, slow); });
    // Its write waits a second, with the new file named.
    while (!exists(temporary_mark + "00") &&
           first.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout) {
    }
    ASSERT_TRUE(exists(temporary_mark + "00"));
    EXPECT_EQ(run({"song.txt"}).status, 0);
    const program_run slow_run = first.get();
    EXPECT_EQ(slow_run.status, 0) << slow_run.standard_error;
    EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
}

// A fact that cannot be learned refuses the write with the host's reason:
// the folder's own facts (is it a shared one?), and the listing's (is the
// converted name the listing itself?). The listing's are asked twice: once
// when it is opened (no directory), then for the converted name.
TEST_F(TracedConverter, FactsThatCannotBeLearnedRefuse)
{
    struct unlearned {
        const char* needle;
        int after;
    };
    for (const unlearned fact : {unlearned{", \".\", ", 0}, unlearned{"song.txt>, \"\"", 1}}) {
        const int number = call_number("newfstatat", fact.needle) + fact.after;
        const program_run result =
            run_with({"newfstatat:error=EIO:when=" + std::to_string(number)});
        EXPECT_EQ(result.status, 1) << fact.needle;
        EXPECT_EQ(result.standard_error, cannot_open + input_output) << fact.needle;
        EXPECT_EQ(read_file("song.txt.mml"), earlier);
        EXPECT_EQ(entries(), (std::vector<std::string>{"song.txt", "song.txt.mml"}));
    }
}

} // namespace
