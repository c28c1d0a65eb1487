#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "capture_loop.hpp"
#include "capture_options.hpp"
#include "common/error.hpp"
#include "frame_timeline.hpp"
#include "pending_outputs.hpp"
#include "video_encoder.hpp"

namespace quillmere::tools {

// A still's file name: "still-" and its run seconds with three decimals, "still-30.000.png".
[[nodiscard]] std::string still_file_name(double run_seconds);
// A frame's file name in the frames directory: "frame-000042.png".
[[nodiscard]] std::string frame_file_name(std::uint64_t frame);

// What the options ask to be written, checked against the run, before anything is drawn.
struct OutputPlan {
    CapturePlan frames;
    std::map<std::uint64_t, std::vector<std::filesystem::path>> stills;  // by frame
};
[[nodiscard]] Result<OutputPlan> plan_outputs(const CaptureOptions& options,
                                              const FrameTimeline& timeline);

// Every output of a capture as one sink: the video through ffmpeg, the stills and the frame
// files, each written under the temporary name `pending` gives it.
class CaptureOutputs final : public FrameSink {
  public:
    // Reserves the names, makes the directories, writes the sound track for ffmpeg and starts it.
    [[nodiscard]] static Result<CaptureOutputs> open(const CaptureOptions& options,
                                                     const FrameTimeline& timeline, OutputPlan plan,
                                                     PendingOutputs& pending);

    [[nodiscard]] Result<void> take(std::uint64_t frame,
                                    std::span<const std::byte> pixels) override;
    // Waits for the video to be written.
    [[nodiscard]] Result<void> finish();

  private:
    CaptureOutputs(const CaptureOptions& options, OutputPlan plan, PendingOutputs& pending)
        : options_(&options), plan_(std::move(plan)), pending_(&pending) {}

    const CaptureOptions* options_;
    OutputPlan plan_;
    PendingOutputs* pending_;
    std::optional<VideoEncoder> video_;
};

}  // namespace quillmere::tools
