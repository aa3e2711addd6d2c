/*
 * Checks waits_before_closing against a table of exit statuses and console states. Each row is one
 * parameter of the suite, and the single test body compares the function's answer with the row's
 * expected one.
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

TEST_P(ClosingPause, OnlyAFailureInAConsoleOfItsOwnThatSomeoneSeesWaits)
{
    EXPECT_EQ(waits_before_closing(GetParam().status, GetParam().console), GetParam().waits);
}

// Flags that decide together: with status 1 and a count of 1, the rows expect a wait for {true,
// true, false}, {true, false, false} and {true, true, true}, but none for {true, false, true}.
constexpr platform::console_window shown{true, true, false};
constexpr platform::console_window drawn_by_a_terminal{true, false, false};
constexpr platform::console_window hidden{true, false, true};
constexpr platform::console_window none{false, false, false};

// Each waiting row has status 1, a true first fact and a count of 1. Changing just one of these,
// to status 0, false or 2, turns the expected answer to false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingPause,
    testing::Values(
        pause_case{"FailureInOwnConsole", 1, {true, 1, shown}, true},
        pause_case{"FailureInOwnPseudoConsole", 1, {true, 1, drawn_by_a_terminal}, true},
        pause_case{"SuccessInOwnConsole", 0, {true, 1, shown}, false},
        pause_case{"SuccessInOwnPseudoConsole", 0, {true, 1, drawn_by_a_terminal}, false},
        pause_case{"FailureInSharedConsole", 1, {true, 2, shown}, false},
        pause_case{"FailureInSharedPseudoConsole", 1, {true, 2, drawn_by_a_terminal}, false},
        pause_case{"FailureWithoutConsole", 1, {false, 0, none}, false},
        pause_case{"FailureInOwnConsoleWritingElsewhere", 1, {false, 1, shown}, false},
        pause_case{"FailureInOwnConsoleWithoutAWindow", 1, {true, 1, none}, false},
        pause_case{"FailureInOwnConsoleHiddenAtStart", 1, {true, 1, hidden}, false},
        // Shown after all, by whoever started it hidden.
        pause_case{
            "FailureInOwnConsoleShownAfterAHiddenStart", 1, {true, 1, {true, true, true}}, true}),
    row_name{});

} // namespace
