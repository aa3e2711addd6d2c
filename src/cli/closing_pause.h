#pragma once

#include "platform/platform.h"

// Whether a run that ended with `status` waits for a key before the process
// ends. Only a failed run in a console of its own does, whose window closes
// with the process (one opened for a program started from Explorer) and which
// shows the messages: a shared console stays open, and with no console, or
// with standard error going elsewhere, there is nothing to read in it.
bool waits_before_closing(int status, platform::console_facts console);
