/*
 * Feeds note text to read_note_text and compares the notes, tempo changes, slips and end tick that
 * come back with expected values. Rows of one table pass through a single parameterized test,
 * which compares list sizes before elements so that no index runs past a list. A second test
 * builds tracks of up to 65535 bytes, too long for rows, and checks their totals and a few values
 * rather than each note. Starts and lengths are in ticks throughout, counted from the start of the
 * track.
 */
#include "music/note_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/table_cases.h"

namespace {

using ::PrintTo;

// A rest has no entry of its own and shows only as a gap between starts: "r8. c r" expects one
// note, at 360.
struct expected_note {
    std::uint64_t start;
    std::uint64_t length;
    int pitch;
    // Rows that give only three values, such as {0, q, 60}, still have their volume checked,
    // against this default.
    int volume = default_volume;
};

struct expected_slip {
    // Counted from 1, blanks included, and pointing at the part refused: "o9c" gives 2, the digit,
    // while "o8 > c" gives 4, the command itself.
    std::size_t column;
    // Compared in full, so a change to a message's wording has to be made in the rows too.
    std::string words;
};

struct music_case {
    const char* name;
    std::string_view text;
    std::vector<expected_note> notes;
    // Rests count towards the end, so it can lie past the last note: "r8. c r" ends at 360 + 2 * q
    // although its note stops at 360 + q.
    std::uint64_t end;
    // Rows are filled by position, so one that expects slips but no tempos has to write {} here
    // first.
    std::vector<tempo_change> tempos = {};
    std::vector<expected_slip> slips = {};
    // Slips past those that keep their words.
    std::size_t more_slips = 0;
};

// A length of n lasts 4 * q / n ticks. The rows also hold plain numbers, such as 30 for c64 and
// 720 for a dotted quarter, which fit only 480 ticks to a quarter.
constexpr std::uint64_t q = ticks_per_quarter;

class note_text_reading : public testing::TestWithParam<music_case> {};

TEST_P(note_text_reading, gives_its_notes_tempos_and_slips)
{
    const music_case& row = GetParam();
    const track_music music = read_note_text(row.text);
    // A mismatch ends the row here, since the loop indexes both lists by the row's size. A tie
    // that failed to merge "c4&c8" into one note would show up at this point.
    ASSERT_EQ(music.notes.size(), row.notes.size());
    for (std::size_t index = 0; index < row.notes.size(); ++index) {
        // Adds the note's index to a failure's message, for this pass of the loop only.
        SCOPED_TRACE("note " + std::to_string(index));
        EXPECT_EQ(music.notes[index].start, row.notes[index].start);
        // A refused length falls back to the default one: "c7" leaves a slip and still sounds for
        // q.
        EXPECT_EQ(music.notes[index].length, row.notes[index].length);
        // A pitch is 12 * (octave + 1) plus the letter's step, so b of octave 8 is 108 + 11 = 119.
        // Accidentals may leave the octave range, as c- of octave 0 does with 11.
        EXPECT_EQ(music.notes[index].pitch, row.notes[index].pitch);
        EXPECT_EQ(music.notes[index].volume, row.notes[index].volume);
    }
    EXPECT_EQ(music.end, row.end);
    // Changes on the same tick are all expected, in the order written: "t4 t999" gives two at tick
    // 0.
    ASSERT_EQ(music.tempo_changes.size(), row.tempos.size());
    for (std::size_t index = 0; index < row.tempos.size(); ++index) {
        EXPECT_EQ(music.tempo_changes[index].start, row.tempos[index].start);
        EXPECT_EQ(music.tempo_changes[index].quarters_a_minute,
                  row.tempos[index].quarters_a_minute);
    }
    // The count covers slips whose words were dropped as well: "xyzw" keeps three and counts 3 + 1
    // = 4.
    EXPECT_EQ(music.slip_count, row.slips.size() + row.more_slips);
    ASSERT_EQ(music.slips.size(), row.slips.size());
    for (std::size_t index = 0; index < row.slips.size(); ++index) {
        EXPECT_EQ(music.slips[index].column, row.slips[index].column);
        EXPECT_EQ(music.slips[index].words, row.slips[index].words);
    }
}

// Pitches: 60 is the c of octave 4.
const music_case cases[] = {
    {"empty", "", {}, 0},
    {"defaults_quarter_c_of_octave_4_volume_8", "c", {{0, q, 60}}, q},
    {"every_letter",
     "cdefgab",
     {{0, q, 60},
      {q, q, 62},
      {2 * q, q, 64},
      {3 * q, q, 65},
      {4 * q, q, 67},
      {5 * q, q, 69},
      {6 * q, q, 71}},
     7 * q},
    {"sharp_flat_and_hash", "c+ d- f#", {{0, q, 61}, {q, q, 61}, {2 * q, q, 66}}, 3 * q},
    {"lengths_1_to_64",
     "c1 c64 c3 c5",
     {{0, 4 * q, 60}, {4 * q, 30, 60}, {4 * q + 30, 640, 60}, {4 * q + 670, 384, 60}},
     4 * q + 1054},
    {"length_that_divides_no_whole_note",
     "c7",
     {{0, q, 60}},
     q,
     {},
     {{2, "a length of 7 (a whole note does not divide into it: 6 or 8 is near)"}}},
    {"dots", "c4. c4.. c.", {{0, 720, 60}, {720, 840, 60}, {1560, 720, 60}}, 2280},
    {"rest_with_length_and_dots", "r8. c r", {{360, q, 60}}, 360 + 2 * q},
    {"default_length_with_dots",
     "l8 c l2. c c4",
     {{0, 240, 60}, {240, 1440, 60}, {1680, q, 60}},
     2160},
    {"default_dots_and_own_dots_add", "l4. c.", {{0, 840, 60}}, 840},
    {"octaves_0_and_8", "o0 c o8 b", {{0, q, 12}, {q, q, 119}}, 2 * q},
    {"octave_ends_with_accidentals", "o0 c- o8 b+", {{0, q, 11}, {q, q, 120}}, 2 * q},
    {"up_and_down", "o4 b > c < b", {{0, q, 71}, {q, q, 72}, {2 * q, q, 71}}, 3 * q},
    {"up_past_8_stays", "o8 > c", {{0, q, 108}}, q, {}, {{4, "octave 9 (octaves are 0 to 8)"}}},
    {"down_past_0_stays", "o0<c", {{0, q, 12}}, q, {}, {{3, "octave -1 (octaves are 0 to 8)"}}},
    {"octave_9", "o9c", {{0, q, 60}}, q, {}, {{2, "octave 9 (octaves are 0 to 8)"}}},
    {"tempo_changes", "t96 c t200 c", {{0, q, 60}, {q, q, 60}}, 2 * q, {{0, 96}, {q, 200}}},
    {"tempo_ends", "t4 t999", {}, 0, {{0, 4}, {0, 999}}},
    {"tempo_0_and_10000",
     "t0 t10000",
     {},
     0,
     {},
     {{2, "a tempo of 0 (tempos are 4 to 999)"}, {5, "a tempo of 10000 (tempos are 4 to 999)"}}},
    {"volumes_0_and_15", "v0 c v15 c", {{0, q, 60, 0}, {q, q, 60, 15}}, 2 * q},
    {"volume_16", "v16 c", {{0, q, 60}}, q, {}, {{2, "volume 16 (volumes are 0 to 15)"}}},
    {"tie_by_length", "c4&8 d", {{0, 720, 60}, {720, q, 62}}, 1200},
    {"tie_by_length_with_dots", "c4&8. d", {{0, 840, 60}, {840, q, 62}}, 1320},
    {"tie_of_one_note", "c4&c8", {{0, 720, 60}}, 720},
    {"tie_of_a_rest", "r4&8 c", {{720, q, 60}}, 1200},
    {"slur_joins_two_notes", "c4&d4", {{0, q, 60}, {q, q, 62}}, 2 * q},
    {"slur_after_a_tie_is_a_slip",
     "c4&8 c4&d4",
     {{0, 720, 60}, {720, q, 60}, {1200, q, 62}},
     1680,
     {},
     {{8, "`&` joins c to d"}}},
    {"blanks_after_a_tie", "c4& \t8", {{0, 720, 60}}, 720},
    {"length_44_plays_the_default",
     "c44 d",
     {{0, q, 60}, {q, q, 62}},
     2 * q,
     {},
     {{2, "a length of 44 (a whole note does not divide into it: 40 or 48 is near)"}}},
    {"lengths_0_and_1000",
     "c0 l1000 r0",
     {{0, q, 60}},
     2 * q,
     {},
     {{2, "a length of 0 (lengths are 1 to 64)"},
      {5, "a length of 1000 (lengths are 1 to 64)"},
      {11, "a length of 0 (lengths are 1 to 64)"}}},
    {"only_three_slips_keep_words",
     "xyzw",
     {},
     0,
     {},
     {{1, "no MML command `x`"}, {2, "no MML command `y`"}, {3, "no MML command `z`"}},
     1},
    {"no_command_passes",
     "c x d",
     {{0, q, 60}, {q, q, 62}},
     2 * q,
     {},
     {{3, "no MML command `x`"}}},
    {"control_byte_shown_as_value", "\x01", {}, 0, {}, {{1, "no MML command `\\x01`"}}},
    {"capitals_are_no_commands", "C", {}, 0, {}, {{1, "no MML command `C`"}}},
    {"number_after_a_blank", "c 8", {{0, q, 60}}, q, {}, {{3, "`8` follows no note or command"}}},
    {"commands_without_number",
     "o t v",
     {},
     0,
     {},
     {{1, "`o` without a number (octaves are 0 to 8)"},
      {3, "`t` without a number (tempos are 4 to 999)"},
      {5, "`v` without a number (volumes are 0 to 15)"}}},
    {"l_without_length",
     "l c",
     {{0, q, 60}},
     q,
     {},
     {{1, "`l` without a length (lengths are 1 to 64)"}}},
    {"tie_first", "&8 c", {{0, q, 60}}, q, {}, {{1, "`&` follows no note"}}},
    {"tie_at_the_end",
     "c4&",
     {{0, q, 60}},
     q,
     {},
     {{3, "the track ends inside a tie (`&` after c)"}}},
    {"tie_to_a_command",
     "c&o5",
     {{0, q, 60}},
     q,
     {},
     {{2, "`&` after c is followed by no length or note"}}},
    {"huge_number_shown_short",
     "o12345678901234567",
     {},
     0,
     {},
     {{2, "octave 123456789012... (octaves are 0 to 8)"}}},
};

// Row names become part of the test names, so they must be unique and made of letters, digits and
// underscores, or GoogleTest refuses them.
INSTANTIATE_TEST_SUITE_P(table, note_text_reading, testing::ValuesIn(cases), row_name{});

// The largest note text a converted file holds, of every kind: whole
// tracks of notes, of slips and of settings, read to their ends.
TEST(note_text_reading, reads_a_longest_track_to_its_end)
{
    constexpr std::size_t longest = 65535;
    std::string notes;
    // Each round adds three bytes, and 65535 = 3 * 21845, so the text reaches the limit exactly
    // with 21845 notes.
    while (notes.size() + 3 <= longest) {
        notes += "c8 ";
    }
    const track_music played = read_note_text(notes);
    EXPECT_EQ(played.notes.size(), notes.size() / 3);
    EXPECT_EQ(played.end, played.notes.size() * 240);
    EXPECT_EQ(played.slip_count, 0u);

    // No command starts with this byte, so each one is a slip of its own, while the list of kept
    // slips stops growing at its limit.
    const track_music slipped = read_note_text(std::string(longest, '!'));
    EXPECT_EQ(slipped.slip_count, longest);
    EXPECT_EQ(slipped.slips.size(), kept_slips);

    // Filled in place: "c" + a string is flagged by GCC 12 off x86-64 as an
    // overlapping copy (-Wrestrict).
    std::string tie_after_tie(longest, '&');
    // One note followed by 65534 ties that bring no length, so it must stay a single quarter.
    tie_after_tie.front() = 'c';
    const track_music tied = read_note_text(tie_after_tie);
    ASSERT_EQ(tied.notes.size(), 1u);
    EXPECT_EQ(tied.notes[0].length, q);

    const track_music climbing = read_note_text(std::string(longest, '>'));
    // The octave starts at 4, so four steps reach 8. Each later one is refused and leaves the
    // octave at 8, which makes it a slip again.
    EXPECT_EQ(climbing.slip_count, longest - 4);
    EXPECT_EQ(climbing.slips[0].words, "octave 9 (octaves are 0 to 8)");

    // Two bytes, 65532 dots and the note fill the limit. Halving in whole ticks gives 1920 + 960 +
    // 480 + 240 + 120 + 60 + 30 + 15 + 7 + 3 + 1 = 3836, and the dots after that add nothing.
    const track_music dotted = read_note_text("l1" + std::string(longest - 3, '.') + "c");
    ASSERT_EQ(dotted.notes.size(), 1u);
    // Each dot adds half the one before, down to a single tick.
    EXPECT_EQ(dotted.notes[0].length, 3836u);
}

} // namespace
