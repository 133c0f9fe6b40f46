#pragma once

// Four floats in one vector register, for the render and meter procedures (GCC and Clang vector
// extensions; where the target has no SIMD the compiler lowers them to scalar code with the same
// results). Every helper is the same IEEE operation, lane by lane, as its scalar counterpart.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tonlark::simd {

using Vec4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

inline Vec4 splat(float x) { return Vec4{x, x, x, x}; }
inline Int4 splat(std::int32_t x) { return Int4{x, x, x, x}; }
inline Int4 bits(Vec4 v) { return std::bit_cast<Int4>(v); }
inline Vec4 floats(Int4 v) { return std::bit_cast<Vec4>(v); }
inline Vec4 load(const float* p) {
    Vec4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(float* p, Vec4 v) { std::memcpy(p, &v, sizeof v); }
inline Vec4 abs(Vec4 v) { return floats(bits(v) & splat(0x7FFFFFFF)); }
inline Vec4 select(Int4 mask, Vec4 a, Vec4 b) { return floats((bits(a) & mask) | (bits(b) & ~mask)); }
// NaN fails the comparison, infinities exceed the largest float.
inline float finiteOrZero(float x) { return std::fabs(x) <= FLT_MAX ? x : 0.0f; }
inline Vec4 finiteOrZero(Vec4 x) { return floats(bits(x) & (abs(x) <= splat(FLT_MAX))); }
// The same comparisons as std::max(x, lo) and std::min(x, hi), lane by lane.
// (MAXPS and MINPS return their second operand unless the first compares greater or less.)
#if defined(__SSE2__)
inline Vec4 atLeast(Vec4 x, Vec4 lo) { return _mm_max_ps(lo, x); }
inline Vec4 atMost(Vec4 x, Vec4 hi) { return _mm_min_ps(hi, x); }
#else
inline Vec4 atLeast(Vec4 x, Vec4 lo) { return select(x < lo, lo, x); }
inline Vec4 atMost(Vec4 x, Vec4 hi) { return select(hi < x, hi, x); }
#endif
inline Vec4 clampSample(Vec4 x) { return atMost(atLeast(x, splat(-8.0f)), splat(8.0f)); }
inline Vec4 sqrt(Vec4 v) {
#if defined(__SSE2__)
    return _mm_sqrt_ps(v);
#else
    return Vec4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}
inline bool any(Int4 mask) {
#if defined(__SSE2__)
    return _mm_movemask_ps(floats(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

}  // namespace tonlark::simd
