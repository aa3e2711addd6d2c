#pragma once

#include <cstddef>

#include "platform/console_and_process.h"

struct console_facts {
    // Standard error writes to a console, not to a file or pipe.
    bool error_on_console;
    // The processes attached to this process's console, itself included;
    // 0 when it has none.
    std::size_t attached_processes;
    platform::console_window window;
};

// Whether a run that ended with `status` waits for a key before the process
// ends. Only a failed run in a console of its own does, which was made for
// it and goes with it (one opened for a program started from Explorer, or a
// tab a terminal opened for it), and which someone looks at: a console
// window on the screen, or one a terminal draws (a pseudo-console, as
// Windows Terminal, the default console on Windows 11, gives every program
// it starts), whose own window exists but is never shown, though the
// program's starter did not ask for it hidden. A shared console stays open;
// with no console, with standard error going elsewhere, with no window (one
// created without, as services, scheduled tasks and launchers that capture
// nothing start a program) or one hidden at the starter's wish, there is
// nothing to read, and no one would press the key.
bool waits_before_closing(int status, console_facts console);
