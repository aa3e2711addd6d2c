#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The process, its command line and its console.
namespace platform {

// The process command line as one string, program name first. Where the host
// keeps it only as separate arguments it is rebuilt from `arguments`: the
// program name in double quotes, then each argument behind one space.
std::string command_line(int argument_count, char** arguments);

// Settles what the host would otherwise do on its own before any file is
// touched: standard streams that are closed at start point nowhere instead
// of at the first file opened; a write past the file size limit, or to a pipe
// whose reader has gone, fails like any write instead of ending the process
// without a word; every signal that ends the process removes the run's named
// new file first, then ends it as it would have.
void prepare_process();

// Writes a message to standard error, unbuffered. On a console it shows the
// UTF-8 text as the characters it stands for.
void write_error(std::string_view message);

// Writes `text` to standard output, unbuffered, shown on a console as
// write_error shows it. False when it could not all be written.
bool write_output(std::string_view text);

// Whether standard error writes to a console, not to a file or pipe.
bool error_on_console();

// The processes attached to this process's console, itself included; 0 when
// it has none.
std::size_t attached_processes();

struct console_window {
    // The console has a window: not one created without a window, and not
    // where there is no console.
    bool exists = false;
    // That window is on the screen.
    bool shown = false;
    // The process was started asking for its window hidden (SW_HIDE).
    bool started_hidden = false;
};

// What this process's console window is.
console_window console_window_facts();

// Waits until a key is pressed in this process's console. Returns at once
// when the console can give no input.
void wait_for_key();

[[noreturn]] void end_process(int status);

} // namespace platform
