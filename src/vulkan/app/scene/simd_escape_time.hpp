#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmere::scene {

// The iteration limit of the escape-time test.
inline constexpr std::uint8_t ESCAPE_ITERATION_LIMIT = 100;

// For every starting point (start_re[i], start_im[i]): how many steps of z -> z² + c, with
// c = (c_re, c_im), keep z² + c inside the squared modulus 4 (exactly 4 stays inside), up to the
// limit. Several points run side by side in SIMD lanes; every lane does the same single-precision
// operations in the same order as one point at a time, so the counts are those of the plain loop.
void escape_counts(float c_re, float c_im, const float* start_re, const float* start_im,
                   std::uint8_t* counts, std::size_t point_count);

// The plain loop for one point: the definition the lanes follow.
[[nodiscard]] std::uint8_t escape_count(float c_re, float c_im, float start_re, float start_im);

}  // namespace quillmere::scene
