#pragma once

#include "files/name_rules.h"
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
    for (const unsigned wait : waits_ms) {
        auto outcome = call();
        if (!outcome.error || !passing(outcome.error)) {
            return outcome;
        }
        platform::pause_milliseconds(wait);
    }
    return call();
}

// Whether the host says another program has the file open in a way that
// shuts this use out, or holds a lock on it: such an error may pass, when
// a file is opened or read as when it is replaced.
inline bool held_by_another_program(platform::host_error error)
{
    return platform::kind_of(error) == platform::error_kind::in_use;
}

// Whether an error replacing or rewriting a file may pass: one of another
// program's hold, or a denial where the host words a file held open
// elsewhere as a plain denial (Windows). A denial that stays there costs
// the retries' second.
inline bool replacement_may_pass(platform::host_error error)
{
    return held_by_another_program(error) ||
        (host_name_rules() == name_rules::windows &&
         platform::kind_of(error) == platform::error_kind::access_denied);
}
