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
             // The bidirectional marks, and the line and paragraph separators.
             shown_case{"\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f",
                        "\\xD8\\x9C\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},
             shown_case{"a\xe2\x80\xa8z\xe2\x80\xa9", "a\\xE2\\x80\\xA8z\\xE2\\x80\\xA9"},
             // Their neighbours are characters like any other: U+00A0 and
             // U+00C9, U+061B and U+061D, U+200D and U+2010, U+2027 and
             // U+202F, U+2065 and U+206A, U+10FFFF.
             shown_case{"\xc2\xa0\xc3\x89", "\xc2\xa0\xc3\x89"},
             shown_case{"\xd8\x9b\xd8\x9d\xe2\x80\x8d\xe2\x80\x90",
                        "\xd8\x9b\xd8\x9d\xe2\x80\x8d\xe2\x80\x90"},
             shown_case{"\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xf4\x8f\xbf\xbf",
                        "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xf4\x8f\xbf\xbf"},
             shown_case{"Chanson Été.txt", "Chanson Été.txt"},
             shown_case{"曲 の.txt", "曲 の.txt"},
             shown_case{"C:\\Music\\x0D.txt", "C:\\Music\\x0D.txt"},
             // Each byte that is no part of well-formed UTF-8: a lone lead or
             // continuation byte (0x9B is CSI to an 8-bit terminal), a
             // sequence cut short, an overlong form, a surrogate, a code
             // point past U+10FFFF, and bytes that never occur.
             shown_case{"\xc2", "\\xC2"},
             shown_case{"\xc2z\xc2\xc2\x85", "\\xC2z\\xC2\\xC2\\x85"},
             shown_case{"\xe2", "\\xE2"},
             shown_case{"\xe2\x80", "\\xE2\\x80"},
             shown_case{"\xe2\x80\n", "\\xE2\\x80\\x0A"},
             shown_case{"a\x9b"
                        "2J",
                        "a\\x9B2J"},
             shown_case{"\x80\x9b\xff\xfe", "\\x80\\x9B\\xFF\\xFE"},
             shown_case{"\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf",
                        "\\xC0\\xAF\\xE0\\x80\\xAF\\xF0\\x80\\x80\\xAF"},
             shown_case{"\xed\xa0\x80", "\\xED\\xA0\\x80"},
             shown_case{"\xf4\x90\x80\x80\xf5\x80", "\\xF4\\x90\\x80\\x80\\xF5\\x80"},
             shown_case{"", ""},
         }) {
        EXPECT_EQ(shown_name(name.name), name.shown) << name.name;
    }
}

TEST(FailureLine, ShowsTheNameEscaped)
{
    // The name tries to add lines of its own, one of them shaped like another failure. Its CR LF
    // pairs come out as text, and the one real line end is the one that closes the message.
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
