#pragma once

#include <cstdint>
#include <vector>

// The whole soundtrack, from score to file bytes.
namespace soundtrack {

inline constexpr std::uint32_t CUE_POINT_COUNT = 12;

// Interleaved 16-bit stereo samples of the complete piece.
[[nodiscard]] std::vector<std::int16_t> render_samples();

// The RIFF/WAVE file the program carries.
[[nodiscard]] std::vector<std::uint8_t> render_wav();

}  // namespace soundtrack
