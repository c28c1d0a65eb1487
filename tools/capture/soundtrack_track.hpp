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

// The sample frames at `rate` a second that sound while frames `first_frame` to `last_frame` of a
// capture at `fps` show, both included. Frame k starts at sample k * rate / fps rounded to the
// nearest, halves up, so a frame rate that does not divide the rate gives frames one sample
// apart in length, and clips that follow one another join without a gap or an overlap.
struct SampleSpan {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};
[[nodiscard]] std::uint64_t frame_start_sample(std::uint64_t frame, std::uint32_t fps,
                                               std::uint32_t rate);
[[nodiscard]] SampleSpan frames_sample_span(std::uint64_t first_frame, std::uint64_t last_frame,
                                            std::uint32_t fps, std::uint32_t rate);

// The sample rate of a RIFF/WAVE file, for sizing the track.
[[nodiscard]] Result<std::uint32_t> wave_sample_rate(std::span<const std::uint8_t> wav);

}  // namespace quillmere::tools
