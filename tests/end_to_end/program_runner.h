#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct program_run {
    // The exit status; -1 when a signal ended the program.
    int status = -1;
    // The signal that ended the program, 0 when it exited.
    int signal = 0;
    // True when it was still running at the timeout and was killed.
    bool timed_out = false;
    std::string standard_output;
    std::string standard_error;
    // The most memory the program held at once, in KiB; 0 where the host
    // does not tell.
    long peak_memory_kib = 0;
};

// Runs the built converter in `directory` with `arguments` behind its name,
// standard input empty, and gathers what it wrote and its exit status.
program_run run_converter_program(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments);

#ifndef _WIN32
// The command that starts the converter where it is built for another
// machine (qemu-user, from the build's cross-compiling emulator), empty
// where it runs natively. Every run goes through it.
const std::vector<std::string>& program_emulator();

struct run_options {
    // A command and its arguments that start the converter, such as a tracer;
    // found on the search path, and put before the emulator if there is one.
    std::vector<std::string> command_prefix;
    // Every file the program writes is limited to this many bytes, with the
    // signal for exceeding it at its default disposition.
    std::optional<std::size_t> file_size_limit;
    std::optional<unsigned> umask;
    // Killed when still running after this long.
    std::optional<std::chrono::milliseconds> timeout;
    // A pipe the program waits on before it starts, until it can read one
    // byte there, so that runs from several threads can start together.
    std::optional<int> start_gate;
    // Runs as this user, with a group of the same number: any number will
    // do, no account is needed. Only root can ask for it.
    std::optional<unsigned> user;
    // Started with standard input, output and error closed; nothing it
    // writes is captured.
    bool standard_streams_closed = false;
};

program_run run_converter_program(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments,
                                  const run_options& options);
#endif

#ifdef _WIN32
// The built converter, found beside the test program.
std::filesystem::path converter_program();

// The console a program started by run_command_line gets.
enum class started_console {
    // None at all, so a failed run never waits for a key.
    none,
    // The test program's own, or none when it has none.
    inherited,
    // One of its own without a window, as a program starting a tool to
    // capture its output gives it.
    hidden,
};

// Starts `program` with exactly `command_line` (UTF-8) as its process command
// line, standard input empty and the output streams captured.
program_run run_command_line(const std::filesystem::path& directory,
                             const std::filesystem::path& program, const std::string& command_line,
                             started_console console = started_console::none);

struct console_run {
    int status = -1;
    // What the console window shows: its lines without trailing blanks, in
    // UTF-8, joined by "\n".
    std::string screen;
    // The program was still running, waiting for a key, once its console
    // showed the prompt.
    bool waited_for_key = false;
};

// Starts the converter in a console that it shares with this test program,
// its standard error on that console.
console_run run_in_shared_console(const std::filesystem::path& directory,
                                  const std::string& command_line);

// Starts the converter in a console of its own, as Explorer does, presses a
// key once the prompt shows, and reads what the console showed.
console_run run_in_own_console(const std::filesystem::path& directory,
                               const std::string& command_line);

// Starts the converter in a pseudo-console of its own, as a terminal such as
// Windows Terminal starts each program, presses a key once the prompt shows,
// and reads what the console showed.
console_run run_in_pseudo_console(const std::filesystem::path& directory,
                                  const std::string& command_line);

// How a console of the converter's own is kept from the screen.
enum class unseen_console {
    // Created without a window (CREATE_NO_WINDOW), as services, scheduled
    // tasks and launchers that capture nothing start a program.
    without_window,
    // Created with its window hidden (SW_HIDE), as scripts start one.
    hidden_window,
};

// Starts the converter in a console of its own that no one sees, its
// standard streams on that console, and gives its exit status; the runner
// fails a program that outlives a minute.
int run_in_unseen_console(const std::filesystem::path& directory, const std::string& command_line,
                          unseen_console how);
#endif
