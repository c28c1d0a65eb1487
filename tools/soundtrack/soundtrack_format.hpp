#pragma once

#include <cstdint>
#include <vector>

#include "wav_writer.hpp"

// The soundtrack's file: 16-bit stereo PCM at 22,050 Hz, with a cue chunk after the samples that
// marks where each section of the piece begins.
namespace soundtrack {

inline constexpr std::uint16_t WAV_CHANNELS = 2;
inline constexpr std::uint32_t WAV_SAMPLE_RATE = 22'050;
inline constexpr std::uint16_t WAV_BITS_PER_SAMPLE = quillmere::tools::WAV_BITS_PER_SAMPLE;
inline constexpr quillmere::tools::WavFormat WAV_FORMAT{.channels = WAV_CHANNELS,
                                                        .sample_rate = WAV_SAMPLE_RATE};

using quillmere::tools::CuePoint;

// `count` points, identifiers 0 to count - 1, point k at frame ceil(k * frame_count / count).
[[nodiscard]] std::vector<CuePoint> evenly_spaced_cue_points(std::uint32_t frame_count,
                                                             std::uint32_t count);

}  // namespace soundtrack
