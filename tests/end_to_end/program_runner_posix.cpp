#include "end_to_end/program_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <stdexcept>

#include "file_bytes.h"

namespace {

program_run run(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                std::optional<std::size_t> file_size_limit)
{
    const std::filesystem::path capture = std::filesystem::temp_directory_path() /
                                          ("chan2mml_capture_" + std::to_string(::getpid()));
    const std::string output_path = capture.string() + ".out";
    const std::string error_path = capture.string() + ".err";

    std::vector<char*> argv;
    std::string program = CHAN2MML_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        const int output = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int error = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input < 0 || output < 0 || error < 0 || ::chdir(directory.c_str()) != 0 ||
            ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(error, 2) < 0) {
            ::_exit(127);
        }
        if (file_size_limit) {
            // Writes past the limit then fail with EFBIG instead of a signal.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*file_size_limit, *file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int wait_status = 0;
    while (::waitpid(child, &wait_status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
    }
    program_run run;
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.standard_output = take_file_bytes(output_path);
    run.standard_error = take_file_bytes(error_path);
    return run;
}

} // namespace

program_run run_converter_program(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments)
{
    return run(directory, arguments, std::nullopt);
}

program_run run_converter_program_with_file_size_limit(const std::filesystem::path& directory,
                                                       const std::vector<std::string>& arguments,
                                                       std::size_t file_size_limit)
{
    return run(directory, arguments, file_size_limit);
}
