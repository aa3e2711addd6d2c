#include "cli/messages.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct shown_case {
    std::string name;
    std::string shown;
};

TEST(ShownName, EscapesEachByteOfAControlAndShowsTheRestAsItIs)
{
    using namespace std::string_literals;
    for (const shown_case& name : {
             shown_case{"nope\r\n  Permission denied", "nope\\x0D\\x0A  Permission denied"},
             shown_case{"\x1b]0;title\a\x1b[2J.txt", "\\x1B]0;title\\x07\\x1B[2J.txt"},
             shown_case{"tab\there", "tab\\x09here"},
             shown_case{"a\0b"s, "a\\x00b"},
             shown_case{"\x1f\x20\x7e\x7f", "\\x1F ~\\x7F"},
             // C1 controls in UTF-8: the first, CSI, and the last.
             shown_case{"\xc2\x80\xc2\x9b"
                        "2J\xc2\x9f",
                        "\\xC2\\x80\\xC2\\x9B2J\\xC2\\x9F"},
             // The bidirectional embeddings, overrides and isolates.
             shown_case{"\xe2\x80\xaetxt.exe", "\\xE2\\x80\\xAEtxt.exe"},
             shown_case{"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
                        "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD"},
             shown_case{"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
                        "\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9"},
             // Their neighbours are characters like any other: U+00A0 and
             // U+00C9, U+2029 and U+202F, U+2065 and U+206A.
             shown_case{"\xc2\xa0\xc3\x89", "\xc2\xa0\xc3\x89"},
             shown_case{"\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                        "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
             shown_case{"Chanson Été.txt", "Chanson Été.txt"},
             shown_case{"曲 の.txt", "曲 の.txt"},
             shown_case{"C:\\Music\\x0D.txt", "C:\\Music\\x0D.txt"},
             // Bytes that are no control's UTF-8 form stay, even where they
             // are no UTF-8 at all.
             shown_case{"\xc2", "\xc2"},
             shown_case{"\xc2z\xc2\xc2\x85", "\xc2z\xc2\\xC2\\x85"},
             shown_case{"\xe2", "\xe2"},
             shown_case{"\xe2\x80", "\xe2\x80"},
             shown_case{"\xe2\x80\n", "\xe2\x80\\x0A"},
             shown_case{"\x80\x9b\xff\xfe", "\x80\x9b\xff\xfe"},
             shown_case{"", ""},
         }) {
        EXPECT_EQ(shown_name(name.name), name.shown) << name.name;
    }
}

TEST(FailureLine, ShowsTheNameEscaped)
{
    EXPECT_EQ(
        failure_line(cannot_open, "nope\r\n  permission denied\r\ncan't open file x.txt"),
        "Can't open file nope\\x0D\\x0A  permission denied\\x0D\\x0Acan't open file x.txt\r\n");
    EXPECT_EQ(failure_line(cannot_write, "\xe2\x80\xaetxt.mml"),
              "Can't write file \\xE2\\x80\\xAEtxt.mml\r\n");
}

TEST(ClashReason, NamesEachListingShown)
{
    EXPECT_EQ(clash_reason({"Song.txt", "song.txt"}),
              "  Song.txt and song.txt would each be converted to it\r\n");
    EXPECT_EQ(clash_reason({"SONG.TXT", "Song.txt", "song\r.txt"}),
              "  SONG.TXT, Song.txt and song\\x0D.txt would each be converted to it\r\n");
}

} // namespace
