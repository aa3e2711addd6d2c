#pragma once

#include <cstddef>

struct console_facts {
    // Standard error writes to a console, not to a file or pipe.
    bool error_on_console;
    // The processes attached to this process's console, itself included;
    // 0 when it has none.
    std::size_t attached_processes;
};

// Whether a run that ended with `status` waits for a key before the process
// ends. Only a failed run in a console of its own does, whose window closes
// with the process (one opened for a program started from Explorer) and which
// shows the messages: a shared console stays open, and with no console, or
// with standard error going elsewhere, there is nothing to read in it.
bool waits_before_closing(int status, console_facts console);
