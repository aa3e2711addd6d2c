/*
 * Polls for a lock, checking the clock only after an attempt, so at least one attempt is made even
 * if no time is left.
 */
#include "files/lock_wait.h"

platform::lock_result wait_for_lock(const std::function<platform::lock_result()>& attempt,
                                    const std::function<std::uint64_t()>& now,
                                    const std::function<void(unsigned)>& pause)
{
    constexpr unsigned between_attempts_ms = 50;
    const std::uint64_t start = now();
    for (;;) {
        const platform::lock_result result = attempt();
        if (result.state != platform::lock_state::held || now() - start >= longest_lock_wait_ms) {
            // Returns success, failure or, once time is up, the last "held" result.
            return result;
        }
        pause(between_attempts_ms);
    }
}
