#pragma once

#include "platform/host_errors.h"
#include "platform/replacement_calls.h"

// Runs `call` again, a few times over about a second, while `passing` says
// of its error that it may pass: where another program holds a file for a
// moment (an editor, a virus scanner, a sync tool) and the host refuses it
// to this one meanwhile. `call` gives a value with an `error`.
template <typename Call, typename Passing>
auto retried_while(Call call, Passing passing)
{
    constexpr unsigned waits_ms[] = {50, 100, 200, 300, 400};
    auto outcome = call();
    for (const unsigned wait : waits_ms) {
        if (!outcome.error || !passing(outcome.error)) {
            break;
        }
        platform::pause_milliseconds(wait);
        outcome = call();
    }
    return outcome;
}

// Whether the host says another program has the file open in a way that
// shuts this use out, or holds a lock on it.
inline bool held_by_another_program(platform::host_error error)
{
    return platform::kind_of(error) == platform::error_kind::in_use;
}
