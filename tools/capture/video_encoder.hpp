#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "piped_process.hpp"

namespace quillmere::tools {

// How ffmpeg is to make the video.
struct VideoSettings {
    std::string ffmpeg = "ffmpeg";
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fps = 0;
    std::string video_codec;
    std::optional<std::string> audio_codec;
    std::filesystem::path soundtrack;  // a WAVE file whose first sample is at the first frame
    std::filesystem::path output;      // its extension names the container
};

// Whether the codec is given 4:2:0 frames, which most players need from it and which need an
// even width and height.
[[nodiscard]] bool uses_420_frames(const std::string& video_codec);

// ffmpeg's argument vector: raw frames (blue, green, red, unused byte) from standard input at the
// capture's rate, the sound track from its file, both streams from their start, and no question
// asked about the output file, which the capture has just reserved.
[[nodiscard]] std::vector<std::string> ffmpeg_arguments(const VideoSettings& settings);

// How long ffmpeg may keep the capture waiting. x264's slowest preset (placebo) at 3840x2160 on
// two cores took 1.2 s a frame of a test pattern here, a few seconds for harder pictures, so a
// minute without a byte read is a child that stopped reading. After the last frame it still has
// its lookahead (about 70 frames) to encode and the index to move to the front, a few minutes at
// worst, so it gets ten.
[[nodiscard]] ProcessLimits encoder_limits(const std::atomic<bool>* stop);

// ffmpeg running with the frames piped to it.
class VideoEncoder {
  public:
    [[nodiscard]] static Result<VideoEncoder> start(const VideoSettings& settings,
                                                    ProcessLimits limits);

    [[nodiscard]] Result<void> add_frame(std::span<const std::byte> pixels);
    // Ends the input and waits for ffmpeg to write the file.
    [[nodiscard]] Result<void> finish();
    // Whether ffmpeg is still there to be waited for (after a failed add_frame).
    [[nodiscard]] bool running() const { return process_.running(); }

  private:
    explicit VideoEncoder(PipedProcess process) : process_(std::move(process)) {}
    PipedProcess process_;
};

}  // namespace quillmere::tools
