/*
 * Runs waits_before_closing over a table of exit statuses and console facts, where a single row
 * expects a wait.
 */
#include "cli/closing_pause.h"

#include <string>

#include <gtest/gtest.h>

#include "support/table_cases.h"

namespace {

using ::PrintTo;

struct pause_case {
    std::string name;
    int status;
    console_facts console;
    bool waits;
};

class ClosingPause : public testing::TestWithParam<pause_case> {};

TEST_P(ClosingPause, OnlyAFailureInAShownConsoleOfItsOwnWaits)
{
    EXPECT_EQ(waits_before_closing(GetParam().status, GetParam().console), GetParam().waits);
}

// The first row is the one that waits. The others, apart from FailureWithoutConsole, each change a
// single value of it, such as the count from 1 to 2, so a failing row points to the condition that
// no longer holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingPause,
    testing::Values(pause_case{"FailureInOwnConsole", 1, {true, 1, true}, true},
                    pause_case{"SuccessInOwnConsole", 0, {true, 1, true}, false},
                    pause_case{"FailureInSharedConsole", 1, {true, 2, true}, false},
                    pause_case{"FailureWithoutConsole", 1, {false, 0, false}, false},
                    pause_case{"FailureInOwnConsoleWritingElsewhere", 1, {false, 1, true}, false},
                    pause_case{"FailureInOwnConsoleWithoutAWindow", 1, {true, 1, false}, false}),
    row_name{});

} // namespace
