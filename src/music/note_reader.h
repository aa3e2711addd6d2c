#pragma once

// The reader of note texts, for the two that take its notes as it reads
// them: the track's list of notes, and a MIDI track written as it goes.

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "music/note_text.h"

namespace note_reading {

inline constexpr std::uint64_t ticks_per_whole = 4 * ticks_per_quarter;

// Numbers past this are all too large for any command; counting stops there
// so that no run of digits overflows.
inline constexpr std::uint64_t number_ceiling = 1'000'000'000;

// A number as typed is shown whole up to this many digits.
inline constexpr std::size_t shown_digits = 12;

inline bool is_digit(char byte)
{
    return byte >= '0' && byte <= '9';
}

inline bool is_blank(char byte)
{
    return byte == ' ' || byte == '\t';
}

inline bool is_note_letter(char byte)
{
    return byte >= 'a' && byte <= 'g';
}

// Semitones above c, for the letters a to g.
inline constexpr int semitones[] = {9, 11, 0, 2, 4, 5, 7};

// A byte of the text as a slip shows it: printable ASCII as it is, any other
// as its value, so that no byte can drive a terminal.
inline std::string shown_byte(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F) {
        return std::string(1, byte);
    }
    constexpr std::string_view digits = "0123456789ABCDEF";
    return std::string("\\x").append(1, digits[value >> 4]).append(1, digits[value & 15]);
}

// The words of a slip, built by appending alone: g++ 12 takes
// "text" + std::string for overlapping copies and warns.
inline std::string words_of(std::initializer_list<std::string_view> parts)
{
    std::string words;
    for (const std::string_view part : parts) {
        words.append(part);
    }
    return words;
}

struct number {
    std::string_view digits;
    std::uint64_t value;
};

struct length {
    // Ticks before the dots; nothing when no digits were typed.
    std::optional<std::uint64_t> base;
    std::size_t dots = 0;
};

// The ticks of each length from 1 to 64, 0 where a whole note does not
// divide into it: a look-up, since most notes give their length.
inline constexpr std::array<std::uint64_t, shortest_length + 1> length_ticks = [] {
    std::array<std::uint64_t, shortest_length + 1> ticks{};
    for (std::uint64_t length = 1; length < ticks.size(); ++length) {
        ticks[length] = ticks_per_whole % length == 0 ? ticks_per_whole / length : 0;
    }
    return ticks;
}();

inline std::uint64_t ticks_of(int divisor)
{
    return length_ticks[static_cast<std::size_t>(divisor)];
}

// Each dot adds half of what the one before it added.
inline std::uint64_t dotted(std::uint64_t base, std::size_t dots)
{
    std::uint64_t ticks = base;
    std::uint64_t added = base;
    for (std::size_t dot = 0; dot < dots && added > 1; ++dot) {
        added /= 2;
        ticks += added;
    }
    return ticks;
}

// Reads a note text, handing each note, each lengthening of the last note
// and each tempo change to `Sink` as it comes (its members `note`,
// `lengthen` and `tempo`), and putting the end and the slips into `music`.
template <typename Sink>
class reader {
public:
    reader(std::string_view text, Sink& sink, track_music& music)
        : text_(text), sink_(sink), music_(music)
    {
    }

    void read()
    {
        while (at_ < text_.size()) {
            const char byte = text_[at_];
            if (is_blank(byte)) {
                ++at_;
            } else if (is_note_letter(byte)) {
                note();
            } else {
                command(byte);
            }
        }
        if (tie_open_) {
            slip_at(tie_column_, [&] {
                return words_of({"the track ends inside a tie (`&` after ", last_name_, ")"});
            });
        }
        music_.end = now_;
    }

private:
    template <typename Words>
    void slip_at(std::size_t index, Words words)
    {
        if (music_.slips.size() < kept_slips) {
            music_.slips.push_back({index + 1, words()});
        }
        ++music_.slip_count;
    }

    std::optional<number> read_number()
    {
        const std::size_t first = at_;
        std::uint64_t value = 0;
        while (at_ < text_.size() && is_digit(text_[at_])) {
            value =
                std::min(number_ceiling, value * 10 + static_cast<std::uint64_t>(text_[at_] - '0'));
            ++at_;
        }
        if (at_ == first) {
            return std::nullopt;
        }
        return number{text_.substr(first, at_ - first), value};
    }

    static std::string shown_number(const number& typed)
    {
        return typed.digits.size() <= shown_digits
            ? std::string(typed.digits)
            : words_of({typed.digits.substr(0, shown_digits), "..."});
    }

    // A length in range, or nothing after a slip.
    std::optional<std::uint64_t> length_value(const number& typed, std::size_t column)
    {
        if (typed.value < 1 || typed.value > shortest_length) {
            slip_at(column, [&] {
                return words_of({"a length of ", shown_number(typed), " (lengths are 1 to ",
                                 std::to_string(shortest_length), ")"});
            });
            return std::nullopt;
        }
        const auto divisor = static_cast<int>(typed.value);
        if (ticks_of(divisor) == 0) {
            int below = divisor;
            int above = divisor;
            while (ticks_of(below) == 0) {
                --below;
            }
            while (ticks_of(above) == 0) {
                ++above;
            }
            slip_at(column, [&] {
                return words_of({"a length of ", shown_number(typed),
                                 " (a whole note does not divide into it: ", std::to_string(below),
                                 " or ", std::to_string(above), " is near)"});
            });
            return std::nullopt;
        }
        return ticks_of(divisor);
    }

    // The digits and dots after a note, a rest, a tie or `l`.
    length read_length()
    {
        length read;
        const std::size_t column = at_;
        if (const std::optional<number> typed = read_number()) {
            read.base = length_value(*typed, column);
        }
        while (at_ < text_.size() && text_[at_] == '.') {
            ++read.dots;
            ++at_;
        }
        return read;
    }

    // A length typed after a note or rest, or the default one for the parts
    // not typed.
    std::uint64_t ticks_of_length(const length& read) const
    {
        if (read.base) {
            return dotted(*read.base, read.dots);
        }
        return dotted(default_base_, default_dots_ + read.dots);
    }

    void note()
    {
        const std::size_t first = at_;
        int pitch = 12 * (octave_ + 1) + semitones[text_[at_] - 'a'];
        ++at_;
        if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '#')) {
            ++pitch;
            ++at_;
        } else if (at_ < text_.size() && text_[at_] == '-') {
            --pitch;
            ++at_;
        }
        const std::string_view name = text_.substr(first, at_ - first);
        const std::uint64_t ticks = ticks_of_length(read_length());
        if (tie_open_) {
            tie_open_ = false;
            if (last_is_note_ && last_pitch_ == pitch) {
                sink_.lengthen(ticks);
                now_ += ticks;
                tied_one_note_ = true;
                last_name_ = name;
                return;
            }
            if (tied_one_note_) {
                slip_at(tie_column_, [&] {
                    return words_of({"`&` joins ", last_name_, " to ", name});
                });
            }
        }
        sink_.note(now_, ticks, pitch, volume_);
        last_pitch_ = pitch;
        now_ += ticks;
        last_is_note_ = true;
        last_name_ = name;
    }

    void rest()
    {
        ++at_;
        now_ += ticks_of_length(read_length());
        last_is_note_ = false;
        last_name_ = "r";
    }

    // `&` then a length lengthens what came before it; `&` then a note
    // plays it on without a gap, or lengthens the note before when it is the
    // same one.
    void tie()
    {
        const std::size_t column = at_;
        ++at_;
        while (at_ < text_.size() && is_blank(text_[at_])) {
            ++at_;
        }
        const bool length_follows =
            at_ < text_.size() && (is_digit(text_[at_]) || text_[at_] == '.');
        const std::uint64_t ticks = length_follows ? ticks_of_length(read_length()) : 0;
        if (last_name_.empty()) {
            slip_at(column, [] { return std::string("`&` follows no note"); });
            return;
        }
        if (length_follows) {
            if (last_is_note_) {
                sink_.lengthen(ticks);
                tied_one_note_ = true;
            }
            now_ += ticks;
            return;
        }
        if (at_ == text_.size() || is_note_letter(text_[at_])) {
            tie_open_ = true;
            tie_column_ = column;
            return;
        }
        slip_at(column, [&] {
            return words_of({"`&` after ", last_name_, " is followed by no length or note"});
        });
    }

    // A command's number in `lowest` to `highest`, or nothing after a slip.
    std::optional<int> setting(std::string_view what, std::string_view plural, int lowest,
                               int highest)
    {
        const std::size_t column = at_;
        const char command = text_[at_];
        ++at_;
        const std::optional<number> typed = read_number();
        if (!typed) {
            slip_at(column, [&] {
                return words_of({"`", std::string(1, command), "` without a number (", plural,
                                 " are ", std::to_string(lowest), " to ", std::to_string(highest),
                                 ")"});
            });
            return std::nullopt;
        }
        if (typed->value < static_cast<std::uint64_t>(lowest) ||
            typed->value > static_cast<std::uint64_t>(highest)) {
            slip_at(column + 1, [&] {
                return words_of({what, " ", shown_number(*typed), " (", plural, " are ",
                                 std::to_string(lowest), " to ", std::to_string(highest), ")"});
            });
            return std::nullopt;
        }
        return static_cast<int>(typed->value);
    }

    void default_length_setting()
    {
        const std::size_t column = at_;
        ++at_;
        if (at_ == text_.size() || !is_digit(text_[at_])) {
            slip_at(column, [] {
                return words_of({"`l` without a length (lengths are 1 to ",
                                 std::to_string(shortest_length), ")"});
            });
            return;
        }
        const length read = read_length();
        if (read.base) {
            default_base_ = *read.base;
            default_dots_ = read.dots;
        }
    }

    void octave_step(int step)
    {
        const int octave = octave_ + step;
        if (octave < lowest_octave || octave > highest_octave) {
            slip_at(at_, [&] {
                return words_of({"octave ", std::to_string(octave), " (octaves are ",
                                 std::to_string(lowest_octave), " to ",
                                 std::to_string(highest_octave), ")"});
            });
        } else {
            octave_ = octave;
        }
        ++at_;
    }

    void command(char byte)
    {
        switch (byte) {
        case 'r':
            rest();
            return;
        case '&':
            tie();
            return;
        case 'l':
            default_length_setting();
            return;
        case 'o':
            if (const std::optional<int> octave =
                    setting("octave", "octaves", lowest_octave, highest_octave)) {
                octave_ = *octave;
            }
            return;
        case '>':
            octave_step(1);
            return;
        case '<':
            octave_step(-1);
            return;
        case 't':
            if (const std::optional<int> tempo =
                    setting("a tempo of", "tempos", slowest_tempo, fastest_tempo)) {
                sink_.tempo(now_, *tempo);
            }
            return;
        case 'v':
            if (const std::optional<int> volume = setting("volume", "volumes", 0, loudest_volume)) {
                volume_ = *volume;
            }
            return;
        default:
            break;
        }
        const std::size_t column = at_;
        if (is_digit(byte) || byte == '.') {
            const std::size_t first = at_;
            while (at_ < text_.size() && (is_digit(text_[at_]) || text_[at_] == '.')) {
                ++at_;
            }
            slip_at(column, [&] {
                const std::string_view typed = text_.substr(first, at_ - first);
                const bool whole = typed.size() <= shown_digits;
                return words_of({"`", typed.substr(0, shown_digits), whole ? "" : "...",
                                 "` follows no note or command"});
            });
            return;
        }
        ++at_;
        slip_at(column, [&] { return words_of({"no MML command `", shown_byte(byte), "`"}); });
    }

    std::string_view text_;
    Sink& sink_;
    track_music& music_;
    std::size_t at_ = 0;
    std::uint64_t now_ = 0;
    int octave_ = default_octave;
    int volume_ = default_volume;
    std::uint64_t default_base_ = ticks_of(default_length);
    std::size_t default_dots_ = 0;
    // What came last: a note (when last_is_note_) or a rest, as typed;
    // empty before either.
    std::string_view last_name_;
    bool last_is_note_ = false;
    int last_pitch_ = 0;
    // An `&` waits for the note after it.
    bool tie_open_ = false;
    std::size_t tie_column_ = 0;
    // The track has tied a note to itself, so an `&` is its writer's tie.
    bool tied_one_note_ = false;
};

} // namespace note_reading
