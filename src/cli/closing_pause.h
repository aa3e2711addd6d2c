#pragma once

#include <cstddef>

struct console_facts {
    // Standard error writes to a console, not to a file or pipe.
    bool error_on_console;
    // The processes attached to this process's console, itself included;
    // 0 when it has none.
    std::size_t attached_processes;
    // The console has a window on the screen: not one created without a
    // window, or with its window hidden, as services, scheduled tasks and
    // programs that start tools out of sight have it.
    bool window_shown;
};

// Whether a run that ended with `status` waits for a key before the process
// ends. Only a failed run in a console of its own does, whose window closes
// with the process (one opened for a program started from Explorer) and which
// shows the messages: a shared console stays open, and with no console, with
// standard error going elsewhere, or with no window on the screen, there is
// nothing to read in it, and no one would press the key.
bool waits_before_closing(int status, console_facts console);
