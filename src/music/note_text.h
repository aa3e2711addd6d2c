#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The note text of one track read as music: the notes it plays, the tempo
// changes it makes, and the slips in it, bytes that the dialect of the
// converted file does not read as the writer plainly meant. One pass, front
// to back; the cost follows the length of the text.

// A quarter note lasts this many ticks, and a whole note four times as many.
inline constexpr std::uint64_t ticks_per_quarter = 480;

// What a track plays before its text says otherwise.
inline constexpr int default_tempo = 120;
inline constexpr int default_octave = 4;
inline constexpr int default_length = 4;
inline constexpr int default_volume = 8;

// The ranges the commands take. A length is one from 1 to 64 that divides
// the ticks of a whole note: 1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 16, 20, 24,
// 30, 32, 40, 48, 60 or 64.
inline constexpr int shortest_length = 64;
inline constexpr int lowest_octave = 0;
inline constexpr int highest_octave = 8;
inline constexpr int loudest_volume = 15;
inline constexpr int slowest_tempo = 4;
inline constexpr int fastest_tempo = 999;

struct sounded_note {
    std::uint64_t start;
    std::uint64_t length;
    // 60 is the c of octave 4, middle C; each semitone one more.
    int pitch;
    // 0 to 15; a note at 0 sounds not at all.
    int volume;
};

struct tempo_change {
    std::uint64_t start;
    int quarters_a_minute;
};

struct slip {
    // Counted from 1 at the first byte of the note text.
    std::size_t column;
    std::string words;
};

// Only the first few slips keep their words; the rest are counted.
inline constexpr std::size_t kept_slips = 3;

struct track_music {
    // In the order they start; none overlaps the next.
    std::vector<sounded_note> notes;
    std::vector<tempo_change> tempo_changes;
    // Where the last note or rest ends.
    std::uint64_t end = 0;
    std::vector<slip> slips;
    std::size_t slip_count = 0;
};

track_music read_note_text(std::string_view note_text);
