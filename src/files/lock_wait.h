#pragma once

#include <cstdint>
#include <functional>

#include "platform/replacement_calls.h"

// The longest a run waits for another program to let go of a file it
// rewrites in place.
inline constexpr std::uint64_t longest_lock_wait_ms = 10000;

// Takes the lock by `attempt`, again every little while as long as another
// program holds it, for at most longest_lock_wait_ms by `now`.
platform::lock_result wait_for_lock(const std::function<platform::lock_result()>& attempt,
                                    const std::function<std::uint64_t()>& now,
                                    const std::function<void(unsigned)>& pause);
