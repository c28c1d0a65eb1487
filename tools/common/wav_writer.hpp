#pragma once

#include <cstdint>
#include <span>
#include <vector>

// RIFF/WAVE encoding of 16-bit integer PCM, the one format the tools write: the soundtrack
// synthesizer's file and the capture tool's sound track for ffmpeg.
namespace quillmere::tools {

struct WavFormat {
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 0;
};

inline constexpr std::uint16_t WAV_BITS_PER_SAMPLE = 16;

// A marker in the "cue " chunk: its identifier and the sample frame it points at.
struct CuePoint {
    std::uint32_t identifier;
    std::uint32_t frame;
};

// The whole file: RIFF header, "fmt " (16 bytes, integer PCM), "data" with the interleaved
// samples, then, when there are cue points, "cue " with one 24-byte record per point.
// Little-endian throughout. The samples must fit a RIFF file (below 4 GiB).
[[nodiscard]] std::vector<std::uint8_t> encode_wav(const WavFormat& format,
                                                   std::span<const std::int16_t> interleaved,
                                                   std::span<const CuePoint> cue_points = {});

}  // namespace quillmere::tools
