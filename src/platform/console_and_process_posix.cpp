#include "platform/console_and_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>

#include "platform/files_and_folders.h"
#include "platform/posix_calls.h"

namespace platform {

std::string command_line(int argument_count, char** arguments)
{
    std::string line = "\"";
    if (argument_count > 0) {
        const std::string_view program = arguments[0];
        std::copy_if(program.begin(), program.end(), std::back_inserter(line),
                     [](char byte) { return byte != '"'; });
    }
    line += '"';
    for (int index = 1; index < argument_count; ++index) {
        line.append(" ").append(arguments[index]);
    }
    return line;
}

void prepare_process()
{
    // A standard stream closed at start would be the first file opened: a
    // message meant for standard error would land in the converted file.
    // Where not even /dev/null opens, no file is safe to open: the run ends
    // at once, with nothing touched and nowhere to say why.
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) < 0 && errno == EBADF &&
            ::open("/dev/null", O_RDWR) != stream) {
            std::_Exit(1);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    posix::remove_pending_name_on_signals();
}

void write_error(std::string_view message)
{
    write_file(file{STDERR_FILENO}, message);
}

bool write_output(std::string_view text)
{
    return !write_file(file{STDOUT_FILENO}, text);
}

// A terminal belongs to the shell or the terminal program that started the
// converter and outlives it: there is never a window of its own to hold open,
// so nothing here waits.
bool error_on_console()
{
    return false;
}

std::size_t attached_processes()
{
    return 0;
}

console_window console_window_facts()
{
    return {};
}

void wait_for_key()
{
}

void end_process(int status)
{
    std::exit(status);
}

} // namespace platform
