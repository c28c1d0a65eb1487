#pragma once

#include <cstdint>
#include <span>
#include <vector>

// RIFF/WAVE encoding of 16-bit stereo PCM at 22,050 Hz, with a cue chunk after the samples that
// marks where each section of the piece begins.
namespace soundtrack {

inline constexpr std::uint16_t WAV_CHANNELS = 2;
inline constexpr std::uint32_t WAV_SAMPLE_RATE = 22'050;
inline constexpr std::uint16_t WAV_BITS_PER_SAMPLE = 16;

struct CuePoint {
    std::uint32_t identifier;
    std::uint32_t frame;
};

// `count` points, identifiers 0 to count - 1, point k at frame ceil(k * frame_count / count).
[[nodiscard]] std::vector<CuePoint> evenly_spaced_cue_points(std::uint32_t frame_count,
                                                             std::uint32_t count);

// The whole file: RIFF header, "fmt " (16 bytes, integer PCM), "data" with the interleaved left,
// right samples, then "cue " with one 24-byte record per point. Little-endian throughout.
[[nodiscard]] std::vector<std::uint8_t> encode_wav(std::span<const std::int16_t> interleaved,
                                                   std::span<const CuePoint> cue_points);

}  // namespace soundtrack
