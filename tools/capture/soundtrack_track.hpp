#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.hpp"

namespace quillmere::tools {

// The piece raises the soundtrack's volume linearly from silence to full over its first 3 s.
inline constexpr double FADE_IN_SECONDS = 3.0;

// The soundtrack as a video's sound track: the samples of a 16-bit PCM RIFF/WAVE file (the
// built-in one) with the piece's fade-in applied, the gain min(t, 3) / 3 at t = n / rate seconds
// for sample frame n, then silence up to `length_frames` frames if the samples end sooner. The
// result is a plain WAVE file of the same format, fmt and data chunks only.
[[nodiscard]] Result<std::vector<std::uint8_t>> faded_soundtrack(std::span<const std::uint8_t> wav,
                                                                 std::uint64_t length_frames);

// The sample rate of a RIFF/WAVE file, for sizing the track.
[[nodiscard]] Result<std::uint32_t> wave_sample_rate(std::span<const std::uint8_t> wav);

}  // namespace quillmere::tools
