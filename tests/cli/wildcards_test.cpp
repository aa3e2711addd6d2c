#include "cli/wildcards.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(MatchedListings, AreLoweredBehindTheFolderAsWrittenInNameOrder)
{
    EXPECT_EQ(matched_listings(R"(My Songs\*.txt)", {"waltz.txt", "Anthem.TXT", "march.txt"}),
              (std::vector<std::string>{R"(My Songs\anthem.txt)", R"(My Songs\march.txt)",
                                        R"(My Songs\waltz.txt)"}));
    EXPECT_EQ(matched_listings("C:song?.txt", {"song2.txt", "song1.txt"}),
              (std::vector<std::string>{"C:song1.txt", "C:song2.txt"}));
    EXPECT_EQ(matched_listings("d:/lists/*", {"b", "a"}),
              (std::vector<std::string>{"d:/lists/a", "d:/lists/b"}));
    EXPECT_EQ(matched_listings("*.txt", {"b.txt", "a.txt"}),
              (std::vector<std::string>{"a.txt", "b.txt"}));
}

} // namespace
