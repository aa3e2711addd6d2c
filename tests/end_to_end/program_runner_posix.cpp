/*
 * Runs the converter as a child process on POSIX systems and gathers its exit status, signal, peak
 * memory and output. The command line is put together before the fork; the child then redirects
 * its streams to capture files, applies the requested options and replaces itself with the
 * command. Meanwhile the parent waits, with or without a timeout, and reads the capture files once
 * the child has ended. Runs share only the capture counter, the emulator's words and one copy of
 * the program for runs as another user.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/file_bytes.h"

namespace {

// Runs may overlap, from several threads: each captures into files of its own.
std::filesystem::path capture_path()
{
    // The process id keeps test processes apart, and the atomic count keeps threads within one
    // process apart.
    static std::atomic<unsigned> count{0};
    return std::filesystem::temp_directory_path() /
        ("chan2mml_capture_" + std::to_string(::getpid()) + "_" + std::to_string(count++));
}

// Without a timeout, wait4 blocks and the deadline is never looked at. With one, it polls every 5
// ms; past the deadline it kills the child and sets `timed_out`, which turns the next wait4 into a
// blocking one, so the killed child is still reaped and its usage read.
int wait_for(pid_t child, std::optional<std::chrono::milliseconds> timeout, bool& timed_out,
             long& peak_memory_kib)
{
    const auto deadline =
        std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds{0});
    int wait_status = 0;
    for (;;) {
        rusage usage{};
        const pid_t waited =
            ::wait4(child, &wait_status, timeout && !timed_out ? WNOHANG : 0, &usage);
        if (waited == child) {
            peak_memory_kib = usage.ru_maxrss;
            return wait_status;
        }
        if (waited < 0) {
            if (errno != EINTR) {
                throw std::runtime_error("wait4 failed");
            }
        } else if (std::chrono::steady_clock::now() > deadline) {
            timed_out = true;
            ::kill(child, SIGKILL);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds{5});
        }
    }
}

// The program as another user can start it. The build may sit where only
// its owner may enter (root's home, a private temporary folder), so a run
// as another user starts a copy in a folder of its own in the system's
// temporary folder, which every user may enter; it goes with the tests.
class program_copy {
public:
    program_copy()
        : folder_(std::filesystem::temp_directory_path() /
                  ("chan2mml_program_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder_);
        // Set explicitly, since the umask may have narrowed the mode the folder was created with.
        std::filesystem::permissions(folder_, std::filesystem::perms(0755));
        const std::filesystem::path built(CHAN2MML_PROGRAM);
        path_ = folder_ / built.filename();
        std::filesystem::copy_file(built, path_, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
    }
    program_copy(const program_copy&) = delete;
    program_copy& operator=(const program_copy&) = delete;
    ~program_copy()
    {
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

std::string program_for(const run_options& options)
{
    if (!options.user) {
        return CHAN2MML_PROGRAM;
    }
    // Made on the first run that names a user, once even when threads race here, and shared by
    // later ones.
    static const program_copy copy;
    return copy.path().string();
}

} // namespace

const std::vector<std::string>& program_emulator()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> split;
#ifdef CHAN2MML_EMULATOR
        // Words separated by single blanks.
        const std::string_view command = CHAN2MML_EMULATOR;
        // For "a b", `start` goes 0, 2, 4: the words are "a" and "b", and 4 is past the size of 3,
        // which ends the loop.
        for (std::size_t start = 0; start <= command.size();) {
            const std::size_t end = std::min(command.find(' ', start), command.size());
            split.emplace_back(command.substr(start, end - start));
            start = end + 1;
        }
#endif
        return split;
    }();
    return words;
}

program_run run_converter_program(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments,
                                  const run_options& options)
{
    const std::filesystem::path capture = capture_path();
    const std::string output_path = capture.string() + ".out";
    const std::string error_path = capture.string() + ".err";

    std::vector<std::string> words = options.command_prefix;
    words.insert(words.end(), program_emulator().begin(), program_emulator().end());
    words.push_back(program_for(options));
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into `words`, which must not change from here until the exec.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        // Opened before the change of directory, user and umask, so the paths mean the same as in
        // the parent and the files stay the test user's own.
        const int output = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int error = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input < 0 || output < 0 || error < 0 || ::chdir(directory.c_str()) != 0 ||
            ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(error, 2) < 0) {
            ::_exit(127);
        }
        if (options.file_size_limit) {
            // The program must itself keep the signal from ending it.
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{*options.file_size_limit, *options.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.umask) {
            ::umask(*options.umask);
        }
        // The user goes last: once it is given up, the process may no longer change its groups.
        if (options.user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 ||
             ::setuid(*options.user) != 0)) {
            ::_exit(126);
        }
        if (options.standard_streams_closed) {
            ::close(0);
            ::close(1);
            ::close(2);
        }
        // All set-up is done by now, so only the exec remains after the byte. End of file opens
        // the gate too. The parent's timeout is already running during this wait.
        if (options.start_gate) {
            char byte;
            while (::read(*options.start_gate, &byte, 1) < 0 && errno == EINTR) {
            }
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    program_run run;
    const int wait_status = wait_for(child, options.timeout, run.timed_out, run.peak_memory_kib);
    // An exit with 3 gives status 3 and signal 0; a kill at the timeout gives status -1 and signal
    // 9. A child that fails before the exec shows up as status 126 or 127.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    run.standard_output = take_file_bytes(output_path);
    run.standard_error = take_file_bytes(error_path);
    return run;
}

program_run run_converter_program(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments)
{
    return run_converter_program(directory, arguments, run_options{});
}
