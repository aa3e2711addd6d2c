#include "convert/marker_search.h"

#include <cstdint>
#include <cstring>

#include "convert/listing_format.h"

// The SSE2 path is built wherever SSE2 intrinsics exist: on x86-64, and for
// WebAssembly built with -msse2, whose compiler turns them into wasm SIMD.
// The AVX2 path needs x86-64 itself.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define CHAN2MML_X86_SEARCH 1
#include <immintrin.h>
#if defined(__x86_64__)
#define CHAN2MML_AVX2_SEARCH 1
#endif
#endif

namespace {

constexpr std::string_view marker_prefix = "Channel: ";

// Whether the text of a piece may end where `rest` starts: at its line end,
// at a NUL, at a Ctrl-Z that ends the data, or at the end of what is held.
bool may_end_text(std::string_view rest)
{
    if (rest.empty() || rest[0] == '\n' || rest[0] == '\0' || rest[0] == end_of_data) {
        return true;
    }
    return rest[0] == '\r' && (rest.size() == 1 || rest[1] == '\n');
}

// The tests below give 1 or 0 and are joined with & and |, not && and ||,
// so that they take no branch: near misses come in any mix, and a branch on
// each test would mostly guess wrong.
unsigned one_if(bool holds)
{
    return static_cast<unsigned>(holds);
}

unsigned ends_text(unsigned char byte, unsigned char next)
{
    return one_if(byte == '\n') | one_if(byte == '\0') | one_if(byte == end_of_data) |
           (one_if(byte == '\r') & one_if(next == '\n'));
}

// may_be_wanted_marker for a text of at least settling_length bytes.
bool is_wanted_marker_start(const char* text, channel_set wanted)
{
    const auto byte = [text](int index) { return static_cast<unsigned char>(text[index]); };
    const unsigned prefix = one_if(std::memcmp(text, marker_prefix.data(), marker_prefix.size() - 1) == 0) &
                            one_if(byte(8) == ' ');
    const unsigned first = byte(9) - '0';
    const unsigned second = byte(10) - '0';
    const unsigned one_digit = one_if(first - 1 < 9) & one_if(wanted.contains(static_cast<int>(first & 31))) &
                               ends_text(byte(10), byte(11));
    const unsigned two_digits = one_if(first == 1) & one_if(second < 7) &
                                one_if(wanted.contains(static_cast<int>((10 + second) & 31))) &
                                ends_text(byte(11), byte(12));
    return (prefix & (one_digit | two_digits)) != 0;
}

bool is_digit(char byte, char low, char high)
{
    return byte >= low && byte <= high;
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
        return is_line_start(searched, line_start) && may_be_wanted_marker(bytes.substr(line_start), wanted);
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

#ifdef CHAN2MML_X86_SEARCH

// Both vectorised paths take the bytes in stretches of 64 and test the bytes
// of a stretch side by side, 16 or 32 at a time, in three steps:
//  1. each LF followed by a 'C', and each Ctrl-Z;
//  2. of those LFs, the ones with an 'n' three bytes after the 'C' and a ':'
//     four bytes further, which few words but "Channel:" have ("Chorus:",
//     "Chapter:" and "Change:" have not);
//  3. the other bytes of "Channel: ", the digits, and a line end behind them.
// Most listings never get past step 1 and lines of other words with a ':'
// seldom past step 2. Bit i of the result stands for the LF or the Ctrl-Z i
// bytes into the stretch. The two paths are the same steps in two
// instruction sets.
constexpr std::size_t stretch_size = 64;

// The steps read at most this many bytes past a stretch.
constexpr std::size_t reach = settling_length + 1;

// Where the bytes of "Channel: " stand, counted from the LF before them.
constexpr std::size_t n_distance = 4;
constexpr std::size_t colon_distance = 8;
constexpr std::size_t number_distance = marker_prefix.size() + 1;

// Every byte the tests compare with, each repeated across a row of 32. Built
// at run time and hidden from the compiler: from a constant, g++ builds the
// vector anew wherever it is used, with three instructions where reading the
// row takes none (it becomes an operand of the comparison).
class repeated_bytes {
public:
    static constexpr std::string_view bytes = std::string_view("\n\r\x1A\0 :01Caehln\x06\x08\x10", 17);

    repeated_bytes()
    {
        for (std::size_t row = 0; row < bytes.size(); ++row) {
            std::memset(rows_[row], bytes[row], sizeof rows_[row]);
        }
        __asm__ volatile("" : : "r"(rows_) : "memory");
    }

    template <char byte>
    const char* row() const
    {
        static_assert(bytes.find(byte) != std::string_view::npos);
        return rows_[bytes.find(byte)];
    }

private:
    alignas(32) char rows_[bytes.size()][32];
};

class sse2_lanes {
public:
    explicit sse2_lanes(channel_set) {}

    // Step 3 leaves the channel to is_wanted_marker_start: SSE2 has no table
    // lookup to test it with.
    std::uint64_t possible_marker_lines(const char* stretch) const
    {
        const __m128i first = line_feeds_before_c(stretch);
        const __m128i second = line_feeds_before_c(stretch + 16);
        const __m128i third = line_feeds_before_c(stretch + 32);
        const __m128i fourth = line_feeds_before_c(stretch + 48);
        if (_mm_movemask_epi8(either(either(first, second), either(third, fourth))) == 0) {
            return 0;
        }
        return static_cast<std::uint64_t>(later_steps(stretch, first)) |
               static_cast<std::uint64_t>(later_steps(stretch + 16, second)) << 16 |
               static_cast<std::uint64_t>(later_steps(stretch + 32, third)) << 32 |
               static_cast<std::uint64_t>(later_steps(stretch + 48, fourth)) << 48;
    }

private:
    static __m128i at(const char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
    template <char byte>
    __m128i every() const
    {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(repeated_.row<byte>()));
    }
    template <char byte>
    __m128i equal(__m128i bytes) const { return _mm_cmpeq_epi8(bytes, every<byte>()); }
    static __m128i both(__m128i one, __m128i other) { return _mm_and_si128(one, other); }
    static __m128i either(__m128i one, __m128i other) { return _mm_or_si128(one, other); }
    template <char low, char high>
    __m128i within(__m128i bytes) const
    {
        // Shifted down by `low`, a byte in the range is at most high - low.
        const __m128i shifted = _mm_sub_epi8(bytes, every<low>());
        return _mm_cmpeq_epi8(_mm_max_epu8(shifted, every<char{high - low}>()), every<char{high - low}>());
    }
    // A byte that may end a text: LF, NUL, Ctrl-Z and the rarer control
    // bytes below them, which is_wanted_marker_start settles; CR only in
    // CR LF.
    __m128i text_end(__m128i bytes, __m128i next) const
    {
        const __m128i cr = equal<'\r'>(bytes);
        const __m128i at_most_end_mark = _mm_cmpeq_epi8(_mm_min_epu8(bytes, every<end_of_data>()), bytes);
        return either(_mm_andnot_si128(cr, at_most_end_mark), both(cr, equal<'\n'>(next)));
    }

    __m128i line_feeds_before_c(const char* part) const
    {
        return either(both(equal<'\n'>(at(part)), equal<'C'>(at(part + 1))), equal<end_of_data>(at(part)));
    }

    [[gnu::always_inline]] std::uint32_t later_steps(const char* part, __m128i marks) const
    {
        const __m128i end_marks = equal<end_of_data>(at(part));
        __m128i lines = both(marks, both(equal<'n'>(at(part + n_distance)), equal<':'>(at(part + colon_distance))));
        if (_mm_movemask_epi8(either(lines, end_marks)) == 0) {
            return 0;
        }
        lines = both(lines, both(both(equal<'h'>(at(part + 2)), equal<'a'>(at(part + 3))),
                                 both(equal<'n'>(at(part + 5)), equal<'e'>(at(part + 6)))));
        lines = both(lines, both(equal<'l'>(at(part + 7)), equal<' '>(at(part + 9))));
        const char* const number = part + number_distance;
        const __m128i one_digit = both(within<'1', '9'>(at(number)), text_end(at(number + 1), at(number + 2)));
        const __m128i two_digits = both(both(equal<'1'>(at(number)), within<'0', '6'>(at(number + 1))),
                                        text_end(at(number + 2), at(number + 3)));
        return static_cast<std::uint16_t>(_mm_movemask_epi8(either(end_marks, both(lines, either(one_digit, two_digits)))));
    }

    repeated_bytes repeated_;
};

#ifdef CHAN2MML_AVX2_SEARCH

#define CHAN2MML_AVX2 __attribute__((target("avx2")))

class avx2_lanes {
public:
    CHAN2MML_AVX2 explicit avx2_lanes(channel_set wanted)
    {
        for (int digit = 0; digit < 10; ++digit) {
            one_digit_wanted_[digit] = one_digit_wanted_[16 + digit] = wanted.contains(digit) ? '\xFF' : 0;
            two_digits_wanted_[digit] = two_digits_wanted_[16 + digit] = wanted.contains(10 + digit) ? '\xFF' : 0;
        }
    }

    CHAN2MML_AVX2 std::uint64_t possible_marker_lines(const char* stretch) const
    {
        const __m256i low = line_feeds_before_c(stretch);
        const __m256i high = line_feeds_before_c(stretch + 32);
        const __m256i any = either(low, high);
        if (_mm256_testz_si256(any, any)) {
            return 0;
        }
        return later_steps(stretch, low) | static_cast<std::uint64_t>(later_steps(stretch + 32, high)) << 32;
    }

private:
    CHAN2MML_AVX2 static __m256i at(const char* bytes)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    }
    template <char byte>
    CHAN2MML_AVX2 __m256i every() const
    {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(repeated_.row<byte>()));
    }
    template <char byte>
    CHAN2MML_AVX2 __m256i equal(__m256i bytes) const
    {
        return _mm256_cmpeq_epi8(bytes, every<byte>());
    }
    CHAN2MML_AVX2 static __m256i both(__m256i one, __m256i other) { return _mm256_and_si256(one, other); }
    CHAN2MML_AVX2 static __m256i either(__m256i one, __m256i other) { return _mm256_or_si256(one, other); }
    CHAN2MML_AVX2 __m256i text_end(__m256i bytes, __m256i next) const
    {
        const __m256i cr = equal<'\r'>(bytes);
        const __m256i at_most_end_mark = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, every<end_of_data>()), bytes);
        return either(_mm256_andnot_si256(cr, at_most_end_mark), both(cr, equal<'\n'>(next)));
    }
    // Whether a byte is a digit that names a wanted channel in `table`,
    // which is indexed by the digit's value and 0 from 10 on. Below '0', or
    // from '0' + 128 on, the index is negative and the lookup gives 0.
    CHAN2MML_AVX2 __m256i wanted_digit(const char* table, __m256i bytes) const
    {
        const __m256i index = _mm256_sub_epi8(bytes, every<'0'>());
        return both(_mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(table)), index),
                    _mm256_cmpgt_epi8(every<16>(), index));
    }

    CHAN2MML_AVX2 __m256i line_feeds_before_c(const char* part) const
    {
        return either(both(equal<'\n'>(at(part)), equal<'C'>(at(part + 1))), equal<end_of_data>(at(part)));
    }

    [[gnu::always_inline]] CHAN2MML_AVX2 std::uint32_t later_steps(const char* part, __m256i marks) const
    {
        const __m256i end_marks = equal<end_of_data>(at(part));
        __m256i lines = both(marks, both(equal<'n'>(at(part + n_distance)), equal<':'>(at(part + colon_distance))));
        const __m256i any = either(lines, end_marks);
        if (_mm256_testz_si256(any, any)) {
            return 0;
        }
        lines = both(lines, both(both(equal<'h'>(at(part + 2)), equal<'a'>(at(part + 3))),
                                 both(equal<'n'>(at(part + 5)), equal<'e'>(at(part + 6)))));
        lines = both(lines, both(equal<'l'>(at(part + 7)), equal<' '>(at(part + 9))));
        const char* const number = part + number_distance;
        const __m256i one_digit =
            both(wanted_digit(one_digit_wanted_, at(number)), text_end(at(number + 1), at(number + 2)));
        const __m256i two_digits = both(both(equal<'1'>(at(number)), wanted_digit(two_digits_wanted_, at(number + 1))),
                                        text_end(at(number + 2), at(number + 3)));
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(either(end_marks, both(lines, either(one_digit, two_digits)))));
    }

    repeated_bytes repeated_;
    alignas(32) char one_digit_wanted_[32] = {};
    alignas(32) char two_digits_wanted_[32] = {};
};

#endif

// The search over whole stretches, then the portable one over the rest.
template <typename lanes>
[[gnu::always_inline]] inline std::size_t find_in_stretches(std::string_view bytes, channel_set wanted)
{
    const lanes search(wanted);
    std::size_t start = 0;
    for (; start + stretch_size + reach <= bytes.size(); start += stretch_size) {
        for (std::uint64_t marks = search.possible_marker_lines(bytes.data() + start); marks != 0;
             marks &= marks - 1) {
            const std::size_t mark = start + static_cast<std::size_t>(__builtin_ctzll(marks));
            if (bytes[mark] == end_of_data) {
                return mark;
            }
            if (is_wanted_marker_start(bytes.data() + mark + 1, wanted)) {
                return mark + 1;
            }
        }
    }
    const std::size_t found = find_portable(bytes.substr(start), wanted);
    return found == std::string_view::npos ? found : start + found;
}

std::size_t find_sse2(std::string_view bytes, channel_set wanted)
{
    return find_in_stretches<sse2_lanes>(bytes, wanted);
}

#ifdef CHAN2MML_AVX2_SEARCH
CHAN2MML_AVX2 std::size_t find_avx2(std::string_view bytes, channel_set wanted)
{
    return find_in_stretches<avx2_lanes>(bytes, wanted);
}
#endif

#endif

} // namespace

std::vector<search_path> search_paths_here()
{
#ifdef CHAN2MML_AVX2_SEARCH
    if (__builtin_cpu_supports("avx2")) {
        return {search_path::portable, search_path::sse2, search_path::avx2};
    }
#endif
#ifdef CHAN2MML_X86_SEARCH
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
    if (!text.starts_with(marker_prefix)) {
        return marker_prefix.starts_with(text);
    }
    const std::string_view number = text.substr(marker_prefix.size());
    if (number.empty() || number == "1") {
        return true;
    }
    if (is_digit(number[0], '1', '9') && wanted.contains(number[0] - '0') && may_end_text(number.substr(1))) {
        return true;
    }
    return number[0] == '1' && is_digit(number[1], '0', '6') && wanted.contains(10 + number[1] - '0') &&
           may_end_text(number.substr(2));
}

std::size_t find_possible_marker(std::string_view bytes, channel_set wanted, search_path path)
{
    switch (path) {
#ifdef CHAN2MML_X86_SEARCH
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
