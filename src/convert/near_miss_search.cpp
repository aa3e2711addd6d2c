/*
 * Finds where the word of a near miss may end, by a cheap look at the few bytes around a position.
 * find_near_miss_word tests the edges of the bytes one position at a time and lets the chosen
 * vector search run through the middle; ends_near_miss_word confirms each position before it is
 * returned. may_be_near_miss applies the same test to a single line. No state is kept between
 * calls.
 */
#include "convert/near_miss_search.h"

#include <bit>
#include <cstdint>

#include "convert/lane_operations.h"

namespace {

char lowered(char byte)
{
    // Setting this bit folds only the two cases of a letter together: just "H" (0x48) and "h"
    // (0x68) give 0x68.
    return static_cast<char>(byte | 0x20);
}

// The bytes before the word's end and after it that the vector search reads.
constexpr std::size_t reach_back = 7;
// The full test reaches as far: in "Channel: 16" with CR LF the "l" is at 6 and the LF at 12,
// while an LF before the "C" is 7 back.
constexpr std::size_t reach_ahead = 6;

#ifdef CHAN2MML_SSE2_SEARCH
namespace sse2_words {
#include "convert/near_miss_lanes.inc"
}
#endif

#ifdef CHAN2MML_AVX2_SEARCH
CHAN2MML_BEGIN_AVX2
namespace avx2_words {
#include "convert/near_miss_lanes.inc"
}

std::size_t find_avx2(const char* bytes, std::size_t from, std::size_t to)
{
    return avx2_words::find_in_vectors<avx2_operations>(bytes, from, to);
}
CHAN2MML_END_AVX2
#endif

} // namespace

bool ends_near_miss_word(std::string_view bytes, std::size_t at)
{
    // Past the end this gives a NUL, which matches none of the bytes looked for; `at` itself must
    // lie inside `bytes`.
    const auto byte = [&](std::size_t index) { return index < bytes.size() ? bytes[index] : '\0'; };
    const char here = lowered(bytes[at]);
    const auto before = [&](std::size_t distance, char letter) {
        return at >= distance && lowered(bytes[at - distance]) == letter;
    };
    const char next = byte(at + 1);
    if (here == 'h' && before(1, 'c')) {
        return next == ':' || next == '.';
    }
    if (here != 'l' || !before(1, 'e') || !before(2, 'n') || !before(3, 'n') || !before(4, 'a') ||
        !before(5, 'h')) {
        return false;
    }
    const auto is_digit = [](char value, char low, char high) {
        return value >= low && value <= high;
    };
    const char after_next = byte(at + 2);
    // The first letters of the number words "zero" to "sixteen".
    constexpr std::string_view number_letters = "zotfsen";
    const bool number_start = after_next == ' ' || after_next == '\t' || after_next == '#' ||
        is_digit(after_next, '0', '9') ||
        number_letters.find(lowered(after_next)) != std::string_view::npos;
    if (!(next == ' ' || next == '\t' || next == '#' || is_digit(next, '0', '9') ||
          (next == ':' && number_start))) {
        return false;
    }
    // A marker line itself, at the start of `bytes` or after an LF, is the
    // marker search's.
    const auto line_end = [&](std::size_t index) {
        return byte(index) == '\n' || (byte(index) == '\r' && byte(index + 1) == '\n');
    };
    const char third = byte(at + 3);
    // Only 1 to 16 with a line end right behind makes a marker line. "Channel: 17" or "Channel: 5
    // " still counts as a possible near miss, and so does "Channel: 5" where `bytes` ends without
    // an LF.
    const bool number = (is_digit(third, '1', '9') && line_end(at + 4)) ||
        (third == '1' && is_digit(byte(at + 4), '0', '6') && line_end(at + 5));
    const bool marker = at >= 6 && (at == 6 || bytes[at - 7] == '\n') &&
        bytes.substr(at - 6, 7) == "Channel" && next == ':' && after_next == ' ' && number;
    return !marker;
}

bool word_behind_cr(std::string_view bytes, std::size_t at)
{
    // "Channel" and "Ch" end this far from their first letter.
    for (const std::size_t length : {std::size_t{7}, std::size_t{2}}) {
        if (at >= length && bytes[at - length] == '\r') {
            return true;
        }
    }
    return false;
}

bool may_be_near_miss(std::string_view line)
{
    const std::string_view reach = line.substr(0, word_reach);
    if (find_near_miss_word(reach, 0, search_path::portable) != std::string_view::npos) {
        return true;
    }
    for (std::size_t cr = line.find('\r'); cr != std::string_view::npos;
         cr = line.find('\r', cr + 1)) {
        for (const std::size_t length : {std::size_t{7}, std::size_t{2}}) {
            // With a CR at 60, the "l" of "Channel" is at 67: found here, though far beyond
            // word_reach. The size check comes first because ends_near_miss_word reads that byte
            // unchecked.
            if (cr + length < line.size() && ends_near_miss_word(line, cr + length)) {
                return true;
            }
        }
    }
    return false;
}

std::size_t find_near_miss_word(std::string_view bytes, std::size_t from, search_path path)
{
    std::size_t at = from;
    // The first bytes, which have too few before them for the vectors.
    for (; at < bytes.size() && at < reach_back; ++at) {
        if (ends_near_miss_word(bytes, at)) {
            return at;
        }
    }
    // The vectors read a few bytes past the last they test.
    const std::size_t vector_end = bytes.size() > reach_ahead ? bytes.size() - reach_ahead : 0;
    // With 20 bytes, vector_end is 14: the vectors test 7 to 13 and the last loop 14 to 19. For a
    // path without a case here, `stopped` stays at `at` and that loop tests everything.
    if (at < vector_end) {
        std::size_t stopped = at;
        switch (path) {
#ifdef CHAN2MML_AVX2_SEARCH
        case search_path::avx2:
            stopped = find_avx2(bytes.data(), at, vector_end);
            break;
#endif
#ifdef CHAN2MML_SSE2_SEARCH
        case search_path::sse2:
            stopped = sse2_words::find_in_vectors<sse2_operations>(bytes.data(), at, vector_end);
            break;
#endif
        default:
            break;
        }
        if (stopped < vector_end && ends_near_miss_word(bytes, stopped)) {
            return stopped;
        }
        // Positions before `stopped` are not looked at again, so the vector search must never pass
        // over a word.
        at = stopped;
    }
    for (; at < bytes.size(); ++at) {
        if (ends_near_miss_word(bytes, at)) {
            return at;
        }
    }
    return std::string_view::npos;
}
