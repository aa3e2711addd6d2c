#include "convert/marker_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <optional>

#include "convert/listing_format.h"

#include "convert/lane_operations.h"

namespace {

// The tests below give 1 or 0 and are joined with & and |, not && and ||,
// so that they take no branch: near misses come in any mix, and a branch on
// each test would mostly guess wrong.
unsigned one_if(bool holds)
{
    return static_cast<unsigned>(holds);
}

// Whether `number`, which may be any byte's distance from '0', is a wanted
// channel. It is first cut to the bits a channel_set holds, so that no shift
// goes past them; a number that the cut changes is ruled out by the digit
// test it is joined with.
unsigned wanted_number(channel_set wanted, unsigned number)
{
    constexpr unsigned set_bits = 32;
    return one_if(wanted.contains(static_cast<int>(number % set_bits)));
}

// The highest second digit of a channel number: "16".
constexpr char highest_second_digit = '0' + channel_count - 10;

// Whether the piece that starts `text` may be the marker line of a wanted
// channel, written once for both kinds of text: one that holds every byte
// the test reads (`held` is settling_length or more, and `whole` lets the
// compiler drop every question of what is held), and one that ends before
// that, where a byte not held yet may still turn out to be any byte, so each
// test of it holds.
template <bool whole>
bool marker_test(const char* text, std::size_t held, channel_set wanted)
{
    const auto is_held = [held](std::size_t index) { return whole || index < held; };
    const auto byte = [&](std::size_t index) -> unsigned {
        return is_held(index) ? static_cast<unsigned char>(text[index]) : 0;
    };
    const auto may = [&](std::size_t index, unsigned test) {
        return test | one_if(!is_held(index));
    };
    const auto ends_text = [&](std::size_t index) {
        const unsigned ending = byte(index);
        return may(index,
                   one_if(ending == '\n') | one_if(ending == '\0') | one_if(ending == end_of_data) |
                       (one_if(ending == '\r') & may(index + 1, one_if(byte(index + 1) == '\n'))));
    };
    const std::size_t letters = marker_prefix.size() - 1;
    const std::size_t compared = whole ? letters : std::min(held, letters);
    const unsigned prefix =
        one_if(std::string_view(text, compared) == marker_prefix.substr(0, compared)) &
        may(letters, one_if(byte(letters) == ' '));
    const unsigned first = byte(9) - '0';
    const unsigned second = byte(10) - '0';
    const unsigned one_digit =
        may(9, one_if(first - 1 < 9) & wanted_number(wanted, first)) & ends_text(10);
    const unsigned two_digits = may(9, one_if(first == 1)) &
        may(10,
            one_if(second <= unsigned{highest_second_digit - '0'}) &
                wanted_number(wanted, 10 + second)) &
        ends_text(11);
    return (prefix & (one_digit | two_digits)) != 0;
}

// may_be_wanted_marker for a text of at least settling_length bytes.
bool is_wanted_marker_start(const char* text, channel_set wanted)
{
    return marker_test<true>(text, settling_length, wanted);
}

// Every marker line has its ':' this far from its start, and a line start
// is known by the LF before it.
constexpr std::size_t colon_offset = marker_prefix.size() - 2;

bool is_line_start(std::string_view bytes, std::size_t position)
{
    return position > 0 && bytes[position - 1] == '\n';
}

// The search without vector instructions: from one ':' to the next, since a
// ':' is rarer than an LF in most listings, checking the line start in front
// of each. A line start too near the end to hold its ':' yet is checked on
// its own.
std::size_t find_portable(std::string_view bytes, channel_set wanted)
{
    const std::size_t end_mark = bytes.find(end_of_data);
    const std::string_view searched = bytes.substr(0, end_mark);
    const auto possible_at = [&](std::size_t line_start) {
        return is_line_start(searched, line_start) &&
            may_be_wanted_marker(bytes.substr(line_start), wanted);
    };
    for (std::size_t colon = searched.find(':', colon_offset + 1); colon != std::string_view::npos;
         colon = searched.find(':', colon + 1)) {
        if (possible_at(colon - colon_offset)) {
            return colon - colon_offset;
        }
    }
    if (end_mark != std::string_view::npos) {
        return end_mark;
    }
    const std::size_t tail = searched.size() > colon_offset ? searched.size() - colon_offset : 1;
    for (std::size_t line_start = tail; line_start <= searched.size(); ++line_start) {
        if (possible_at(line_start)) {
            return line_start;
        }
    }
    return std::string_view::npos;
}

#ifdef CHAN2MML_SSE2_SEARCH

// The vectorised search takes the bytes in stretches of 64 and tests every
// byte of a stretch as a possible LF before a marker line, a vector of lanes
// at a time, with three tests:
//  - the line start: the LF and the bytes of "Channel: " that few other
//    lines have where a marker line has them;
//  - the number: 1 to 16 with a line end behind it and, where the
//    instruction set has a table lookup, a channel still wanted;
//  - the letters of "Channel" and the blank that the line start leaves.
// Each test joins its lanes before it branches, once per stretch, so the
// time taken does not depend on which part of a line fails; a later test
// runs only on a stretch where the one before left a lane. Every Ctrl-Z
// passes all three. Lines that are near misses of a marker keep the letters
// and differ in their number or its end, so the number comes before the
// letters; where lines pass the line-start test, the test that rejects them
// goes first (see find_in_stretches). What passes all three is settled by
// is_wanted_marker_start: a marker of a channel already found, where no
// lookup tests the channel, and a line ended by a control byte other than
// LF, NUL or Ctrl-Z.
constexpr std::size_t stretch_size = 64;

// Where the bytes of "Channel: " stand, counted from the LF before them.
constexpr std::size_t c_distance = 1;
constexpr std::size_t n_distance = 4;
constexpr std::size_t colon_distance = 8;
constexpr std::size_t blank_distance = 9;
constexpr std::size_t number_distance = marker_prefix.size() + 1;

namespace sse2_search {
#include "convert/marker_lanes.inc"
}

std::size_t find_sse2(std::string_view bytes, channel_set wanted)
{
    return sse2_search::find_in_stretches<sse2_operations>(bytes, wanted);
}

#ifdef CHAN2MML_AVX2_SEARCH

// Everything from here to CHAN2MML_END_AVX2 is compiled for AVX2, and runs only
// where search_paths_here finds it.
CHAN2MML_BEGIN_AVX2

namespace avx2_search {
#include "convert/marker_lanes.inc"
}

std::size_t find_avx2(std::string_view bytes, channel_set wanted)
{
    return avx2_search::find_in_stretches<avx2_operations>(bytes, wanted);
}

std::size_t count_avx2(std::string_view bytes)
{
    return avx2_search::count_in_vectors<avx2_operations>(bytes);
}

CHAN2MML_END_AVX2

#endif

#endif

} // namespace

std::vector<search_path> search_paths_here()
{
#if defined(CHAN2MML_AVX2_SEARCH)
    if (__builtin_cpu_supports("avx2")) {
        return {search_path::portable, search_path::sse2, search_path::avx2};
    }
    return {search_path::portable, search_path::sse2};
#elif defined(CHAN2MML_SSE2_SEARCH)
    return {search_path::portable, search_path::sse2};
#else
    return {search_path::portable};
#endif
}

search_path fastest_search_path()
{
    static const search_path fastest = search_paths_here().back();
    return fastest;
}

bool may_be_wanted_marker(std::string_view text, channel_set wanted)
{
    if (text.size() >= settling_length) {
        return is_wanted_marker_start(text.data(), wanted);
    }
    return marker_test<false>(text.data(), text.size(), wanted);
}

std::size_t find_possible_marker(std::string_view bytes, channel_set wanted, search_path path)
{
    switch (path) {
#ifdef CHAN2MML_SSE2_SEARCH
    case search_path::sse2:
        return find_sse2(bytes, wanted);
#endif
#ifdef CHAN2MML_AVX2_SEARCH
    case search_path::avx2:
        return find_avx2(bytes, wanted);
#endif
    default:
        return find_portable(bytes, wanted);
    }
}

std::size_t count_line_feeds(std::string_view bytes, search_path path)
{
    switch (path) {
#ifdef CHAN2MML_SSE2_SEARCH
    case search_path::sse2:
        return sse2_search::count_in_vectors<sse2_operations>(bytes);
#endif
#ifdef CHAN2MML_AVX2_SEARCH
    case search_path::avx2:
        return count_avx2(bytes);
#endif
    default:
        return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    }
}
