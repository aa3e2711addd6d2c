// Faults at the system calls that write the converted file, injected into the
// real program by strace: each call failing, interrupted, and the program
// killed at it. An earlier converted file must come through each one whole,
// or give way to the new one whole.
#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "converter_fixture.h"

namespace {

const std::string listing = "Channel: 1\nc#\n";
const std::string converted = converted_header + "A c+\r\n";
const std::string earlier = converted_header + "A an earlier converted file\r\n";
// Not what a new file gets, so that keeping it shows.
constexpr std::filesystem::perms earlier_permissions =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
    std::filesystem::perms::group_read | std::filesystem::perms::group_write;
// Every name of a file the program makes beside the converted file has this.
const std::string temporary_mark = "song.txt.mml.partial-";

// strace and the options common to every run. LeakSanitizer, where the
// program is built with it, stops the world through ptrace, which a traced
// program cannot do.
std::vector<std::string> strace_command(std::vector<std::string> options)
{
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> command{
        "env", "ASAN_OPTIONS=" + std::string(sanitizer_options ? sanitizer_options : "") +
                   ":detect_leaks=0",
        "strace", "-f", "-qq"};
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

// Why strace cannot serve here, or nothing when it can.
std::optional<std::string> strace_unusable()
{
    static const std::optional<std::string> reason = []() -> std::optional<std::string> {
        run_options options;
        options.command_prefix = strace_command({"-o", "/dev/null"});
        const program_run probe = run_converter_program(".", {"missing.txt"}, options);
        if (probe.status == 1 && probe.standard_error == "Can't open file missing.txt\r\n") {
            return std::nullopt;
        }
        return "strace is missing or may not trace here (status " +
               std::to_string(probe.status) + "): " + probe.standard_error;
    }();
    return reason;
}

enum class fault { fails, interrupted, killed };

struct fault_point {
    std::string name;
    std::string system_call;
    // The error that the call fails with, and the message that gives.
    std::string error;
    std::string message;
};

void PrintTo(const fault_point& value, std::ostream* out)
{
    *out << value.name;
}

const std::string cannot_open = "Can't open file song.txt.mml\r\n";
const std::string cannot_write = "Can't write file song.txt.mml\r\n";

const fault_point fault_points[] = {
    {"CreateNewFile", "openat", "ENOSPC", cannot_open},
    {"SetPermissions", "fchmod", "EPERM", cannot_write},
    {"Write", "write", "ENOSPC", cannot_write},
    {"Flush", "fsync", "EIO", cannot_write},
    {"Close", "close", "EIO", cannot_write},
    {"Rename", "rename", "EIO", cannot_write},
};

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
        std::filesystem::permissions(path("song.txt.mml"), earlier_permissions);
    }

    // The number strace gives, among all calls of `system_call`, to the first
    // one on the new file beside the converted file, from a run with no fault.
    // Counted afresh for each build, whose runtime may make calls of its own.
    int call_number(const std::string& system_call) const
    {
        const std::string trace = directory_.string() + ".trace";
        run_options options;
        options.command_prefix =
            strace_command({"-y", "-o", trace, "-e", "trace=" + system_call});
        const program_run result = run_converter_program(directory_, {"song.txt"}, options);
        EXPECT_EQ(result.status, 0) << result.standard_error;
        put_earlier_file();
        std::ifstream lines(trace);
        int number = 0;
        for (std::string line; std::getline(lines, line);) {
            ++number;
            if (line.find(temporary_mark) != std::string::npos) {
                std::filesystem::remove(trace);
                return number;
            }
        }
        std::filesystem::remove(trace);
        ADD_FAILURE() << "no " << system_call << " on the new file";
        return 0;
    }
};

class WriteFault : public TracedConverter,
                   public testing::WithParamInterface<std::tuple<fault_point, fault>> {};

TEST_P(WriteFault, LeavesTheEarlierFileOrTheNewOneWhole)
{
    const auto& [point, kind] = GetParam();
    const int number = call_number(point.system_call);
    ASSERT_GT(number, 0);
    const std::string effect = kind == fault::fails         ? "error=" + point.error
                               : kind == fault::interrupted ? "error=EINTR"
                                                            : "signal=SIGKILL";
    run_options options;
    options.command_prefix =
        strace_command({"-o", "/dev/null", "-e", "trace=" + point.system_call, "-e",
                        "inject=" + point.system_call + ":" + effect +
                            ":when=" + std::to_string(number)});
    const program_run result = run_converter_program(directory_, {"song.txt"}, options);

    std::vector<std::string> names = entries();
    switch (kind) {
    case fault::fails:
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standard_error, point.message);
        EXPECT_EQ(read_file("song.txt.mml"), earlier);
        break;
    case fault::interrupted:
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(read_file("song.txt.mml"), converted);
        break;
    case fault::killed:
        EXPECT_EQ(result.signal, SIGKILL);
        EXPECT_EQ(read_file("song.txt.mml"), earlier);
        // At most one new file stays behind, and its name says what it is.
        if (names.size() == 3) {
            EXPECT_EQ(names[2].rfind(temporary_mark, 0), 0u) << names[2];
            names.pop_back();
        }
        break;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"song.txt", "song.txt.mml"}));
    EXPECT_EQ(std::filesystem::status(path("song.txt.mml")).permissions(), earlier_permissions);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, WriteFault,
    testing::Combine(testing::ValuesIn(fault_points),
                     testing::Values(fault::fails, fault::interrupted, fault::killed)),
    [](const testing::TestParamInfo<WriteFault::ParamType>& info) {
        const fault kind = std::get<1>(info.param);
        return std::get<0>(info.param).name + (kind == fault::fails         ? "Fails"
                                               : kind == fault::interrupted ? "Interrupted"
                                                                            : "Killed");
    });

TEST_F(TracedConverter, DirectoryRefusingNewFilesGetsTheEarlierFileRewrittenInPlace)
{
    // Refused as a directory without write permission refuses it, which root
    // would not see.
    const int number = call_number("openat");
    ASSERT_GT(number, 0);
    struct stat before;
    ASSERT_EQ(::stat(path("song.txt.mml").c_str(), &before), 0);
    run_options options;
    // The truncation that starts the rewrite is interrupted as well.
    options.command_prefix = strace_command(
        {"-o", "/dev/null", "-e", "trace=openat,ftruncate", "-e",
         "inject=openat:error=EACCES:when=" + std::to_string(number), "-e",
         "inject=ftruncate:error=EINTR:when=1"});
    const program_run result = run_converter_program(directory_, {"song.txt"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(read_file("song.txt.mml"), converted);
    struct stat after;
    ASSERT_EQ(::stat(path("song.txt.mml").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not rewritten";
}

} // namespace
