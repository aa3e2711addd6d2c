/*
 * Checks the texts the program gives on request: which arguments ask for one, how its lines end,
 * and what it says under the posix and windows naming rules. The first test ties requested_text to
 * help_text, so the later ones can look at help_text and usage_line alone.
 */
#include "cli/help.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(RequestedText, OnlyTheExactRequestsAnswer)
{
    for (const name_rules rules : {name_rules::posix, name_rules::windows}) {
        // The slash form answers under the posix rules too. The rules choose both the wording and
        // the line ends.
        for (const std::string request : {"--help", "-h", "/?"}) {
            EXPECT_EQ(requested_text(rules, request),
                      help_text(rules, rules == name_rules::windows ? "\r\n" : "\n"))
                << request;
        }
        // Padded, shortened and lengthened forms must all be refused, so a listing with such a
        // name is not taken for a request.
        for (const std::string other : {"", "-", "--", "-help", "--helpme", "--help ", " --help",
                                        "help", "/h", "-v", "--version=1", "--vers"}) {
            EXPECT_EQ(requested_text(rules, other), std::nullopt) << other;
        }
    }
    const std::string version =
        "chan2mml " CHAN2MML_VERSION "\nCopyright (c) 2026 the chan2mml authors\n"
        "License MIT: <https://opensource.org/licenses/MIT>\n";
    EXPECT_EQ(requested_text(name_rules::posix, "--version"), version);
    // Built from the posix text, each LF becoming CR LF, so that both expectations share one
    // wording.
    std::string windows_version;
    for (const char byte : version) {
        windows_version += byte == '\n' ? "\r\n" : std::string(1, byte);
    }
    EXPECT_EQ(requested_text(name_rules::windows, "--version"), windows_version);
}

TEST(HelpText, StartsWithTheUsageLineAndEndsEveryLineAlike)
{
    for (const std::string line_end : {"\n", "\r\n"}) {
        const std::string help = help_text(name_rules::posix, line_end);
        // usage_line ends in CR LF even under the posix rules, so it is cut to the length of the
        // help's first line before the two are compared.
        EXPECT_TRUE(help.starts_with(usage_line(name_rules::posix).substr(0, help.find(line_end))));
        EXPECT_TRUE(help.ends_with(line_end));
        // No bare LF where lines end in CR LF, and no CR where they end in LF.
        for (std::size_t at = help.find('\n'); at != std::string::npos;
             at = help.find('\n', at + 1)) {
            // An equality, so it checks both ways: every LF needs a CR before it in one round, and
            // none may have one in the other.
            EXPECT_EQ(at > 0 && help[at - 1] == '\r', line_end == "\r\n") << at;
        }
    }
}

TEST(HelpText, PointsToWhatEachHostHas)
{
    const std::string posix = help_text(name_rules::posix, "\n");
    const std::string windows = help_text(name_rules::windows, "\r\n");
    EXPECT_NE(posix.find("man chan2mml"), std::string::npos);
    EXPECT_EQ(posix.find("how-to-use.txt"), std::string::npos);
    // No manual page on Windows: the text beside the program, and drag and drop.
    EXPECT_EQ(windows.find("man "), std::string::npos);
    EXPECT_NE(windows.find("how-to-use.txt"), std::string::npos);
    EXPECT_NE(windows.find("Drop one or more listings onto chan2mml.exe"), std::string::npos);
    EXPECT_NE(usage_line(name_rules::windows).find("see how-to-use.txt)\r\n"), std::string::npos);
    EXPECT_NE(usage_line(name_rules::posix).find("see man chan2mml)\r\n"), std::string::npos);
}

TEST(HelpText, FitsEightyColumnsAndNamesEveryOption)
{
    for (const name_rules rules : {name_rules::posix, name_rules::windows}) {
        const std::string help = help_text(rules, "\n");
        // The LF itself is not counted, so a line may hold 80 bytes of text.
        for (std::size_t start = 0, end = help.find('\n'); end != std::string::npos;
             start = end + 1, end = help.find('\n', start)) {
            EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
        }
        // The blanks around each option make "--" match only as an entry of its own, not as the
        // start of "--midi".
        for (const std::string option : {"--midi", "--check", "--help", "--version", "--"}) {
            EXPECT_NE(help.find("  " + option + " "), std::string::npos) << option;
        }
    }
}

} // namespace
