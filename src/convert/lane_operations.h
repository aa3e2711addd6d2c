#pragma once

// The vector operations of each instruction set the listing scans use, over
// which each scan is written once.

#include <cstddef>
#include <cstdint>

// SSE2 is there wherever the compiler offers its operations: on every
// x86-64 target, and on WebAssembly when built with them. AVX2 and the check
// of the processor are x86-64's alone.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define CHAN2MML_SSE2_SEARCH 1
#include <emmintrin.h>
#endif
#if defined(CHAN2MML_SSE2_SEARCH) && defined(__x86_64__)
#define CHAN2MML_AVX2_SEARCH 1
#include <immintrin.h>
#endif

#ifdef CHAN2MML_SSE2_SEARCH

// The bytes of a table that a lookup picks from by the low four bits.
constexpr std::size_t table_size = 16;

// The operations the steps need, in SSE2's 16 lanes.
struct sse2_operations {
    using vector = __m128i;
    static constexpr std::size_t width = 16;
    static constexpr bool looks_up = false;

    static vector at(const char* bytes)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }
    static vector every(char byte) { return _mm_set1_epi8(byte); }
    static vector equal(vector one, vector other) { return _mm_cmpeq_epi8(one, other); }
    static vector both(vector one, vector other) { return _mm_and_si128(one, other); }
    static vector either(vector one, vector other) { return _mm_or_si128(one, other); }
    static vector minus(vector one, vector other) { return _mm_sub_epi8(one, other); }
    static vector unsigned_min(vector one, vector other) { return _mm_min_epu8(one, other); }
    static vector signed_greater(vector one, vector other) { return _mm_cmpgt_epi8(one, other); }
    static vector exclusive_or(vector one, vector other) { return _mm_xor_si128(one, other); }
    // Each lane from `if_set` where `mask` is all ones there, else from
    // `if_clear`.
    static vector select(vector mask, vector if_set, vector if_clear)
    {
        return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
    }
    static bool none(vector lanes) { return _mm_movemask_epi8(lanes) == 0; }
    static std::uint64_t bits(vector lanes)
    {
        return static_cast<std::uint16_t>(_mm_movemask_epi8(lanes));
    }
};

#endif

#ifdef CHAN2MML_AVX2_SEARCH

// What stands between these two is compiled for AVX2, and for the POPCNT
// that every processor with AVX2 has; it may run only where
// search_paths_here finds AVX2.
#ifdef __clang__
#define CHAN2MML_BEGIN_AVX2                                                                        \
    _Pragma("clang attribute push(__attribute__((target(\"avx2,popcnt\"))), apply_to = function)")
#define CHAN2MML_END_AVX2 _Pragma("clang attribute pop")
#else
#define CHAN2MML_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,popcnt\")")
#define CHAN2MML_END_AVX2 _Pragma("GCC pop_options")
#endif

CHAN2MML_BEGIN_AVX2

// The same in AVX2's 32 lanes, with a table lookup.
struct avx2_operations {
    using vector = __m256i;
    static constexpr std::size_t width = 32;
    static constexpr bool looks_up = true;

    static vector at(const char* bytes)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    }
    // Built where it is used, so that the compiler may keep each row in a
    // register or build it again as it sees fit; rows read from memory are
    // no faster.
    static vector every(char byte) { return _mm256_set1_epi8(byte); }
    static vector equal(vector one, vector other) { return _mm256_cmpeq_epi8(one, other); }
    static vector both(vector one, vector other) { return _mm256_and_si256(one, other); }
    static vector either(vector one, vector other) { return _mm256_or_si256(one, other); }
    static vector exclusive_or(vector one, vector other) { return _mm256_xor_si256(one, other); }
    static vector select(vector mask, vector if_set, vector if_clear)
    {
        return _mm256_blendv_epi8(if_clear, if_set, mask);
    }
    static vector minus(vector one, vector other) { return _mm256_sub_epi8(one, other); }
    static vector unsigned_min(vector one, vector other) { return _mm256_min_epu8(one, other); }
    static vector signed_greater(vector one, vector other) { return _mm256_cmpgt_epi8(one, other); }
    static bool none(vector lanes) { return _mm256_testz_si256(lanes, lanes) != 0; }
    static std::uint64_t bits(vector lanes)
    {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
    }
    // Each lane's byte of `table` (repeated in both halves) at the low four
    // bits of `index`; 0 where its top bit is set.
    static vector look_up(vector table, vector index) { return _mm256_shuffle_epi8(table, index); }
    static vector table(const char (&bytes)[table_size])
    {
        return _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }
};

CHAN2MML_END_AVX2

#endif
