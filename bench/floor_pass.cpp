// The floor for a single-threaded scan of a listing: reads the file into a
// page-aligned buffer of the reader's size and makes one AVX2 pass over
// every byte, testing the bytes that every marker line has at fixed places
// behind its LF ('\n' at 0, 'C' at 1, 'n' at 4, ':' at 8, ' ' at 9), all
// joined before any branch. It prints how many line starts pass. A line
// start that a read cuts is missed; the count is only there so that the
// pass cannot be left out.
//
//   floor_pass LISTING
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <immintrin.h>

namespace {

constexpr std::size_t page_size = 4096;
constexpr std::size_t buffer_size = 256 * 1024;
// What the tests read past the bytes held, rounded up to a vector.
constexpr std::size_t slack = 64;

__attribute__((target("avx2"))) __m256i is(const char* bytes, char byte)
{
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)),
                             _mm256_set1_epi8(byte));
}

__attribute__((target("avx2,popcnt"))) std::uint64_t count_line_starts(const char* bytes,
                                                                       std::size_t size)
{
    std::uint64_t count = 0;
    for (std::size_t at = 0; at < size; at += 32) {
        const char* const part = bytes + at;
        const __m256i line_feed_c = _mm256_and_si256(is(part, '\n'), is(part + 1, 'C'));
        const __m256i n_colon_blank = _mm256_and_si256(
            _mm256_and_si256(is(part + 4, 'n'), is(part + 8, ':')), is(part + 9, ' '));
        const __m256i lines = _mm256_and_si256(line_feed_c, n_colon_blank);
        count += static_cast<std::uint64_t>(
            __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(lines))));
    }
    return count;
}

} // namespace

int main(int argument_count, char** arguments)
{
    if (argument_count != 2) {
        std::fputs("usage: floor_pass LISTING\n", stderr);
        return 2;
    }
    if (!__builtin_cpu_supports("avx2")) {
        std::fputs("floor_pass: this processor has no AVX2\n", stderr);
        return 2;
    }
    const int file = open(arguments[1], O_RDONLY);
    if (file < 0) {
        std::perror(arguments[1]);
        return 1;
    }
    const std::unique_ptr<char[]> allocation(new char[page_size + buffer_size + slack]);
    const auto address = reinterpret_cast<std::uintptr_t>(allocation.get());
    char* const buffer = allocation.get() + (page_size - address % page_size);
    std::uint64_t count = 0;
    for (;;) {
        const ssize_t got = read(file, buffer, buffer_size);
        if (got < 0) {
            std::perror(arguments[1]);
            return 1;
        }
        if (got == 0) {
            break;
        }
        std::memset(buffer + got, 0, slack);
        count += count_line_starts(buffer, static_cast<std::size_t>(got));
    }
    close(file);
    std::printf("%llu\n", static_cast<unsigned long long>(count));
    return 0;
}
