#pragma once

#include <atomic>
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
#include "png_file.hpp"
#include "video_encoder.hpp"

namespace quillmere::tools {

// A still's file name: "still-" and its run seconds with three decimals, "still-30.000.png".
[[nodiscard]] std::string still_file_name(double run_seconds);
// A frame's file name in the frames directory: "frame-000042.png".
[[nodiscard]] std::string frame_file_name(std::uint64_t frame);

// Whether `name` is a frame file's name, as frame_file_name makes them.
[[nodiscard]] bool is_frame_file_name(const std::string& name);

// What the options ask to be written, checked against the run and the file system, before
// anything is drawn: a video path that is a directory, and a frames directory holding an earlier
// capture's frames without --replace, are refused here.
struct OutputPlan {
    CapturePlan frames;
    std::map<std::uint64_t, std::vector<std::filesystem::path>> stills;  // by frame
    std::vector<std::filesystem::path> earlier_frames;  // in the frames directory, to replace
};
[[nodiscard]] Result<OutputPlan> plan_outputs(const CaptureOptions& options,
                                              const FrameTimeline& timeline);

// Every output of a capture as one sink: the video through ffmpeg, the stills and the frame
// files, each written under the temporary name `pending` gives it.
class CaptureOutputs final : public FrameSink {
  public:
    // Removes what killed captures left in the output directories, reserves the names, makes
    // the directories, writes the sound track for ffmpeg and starts it. `stop` (set by a signal
    // handler) ends any wait on ffmpeg.
    [[nodiscard]] static Result<CaptureOutputs> open(const CaptureOptions& options,
                                                     const FrameTimeline& timeline, OutputPlan plan,
                                                     PendingOutputs& pending,
                                                     const std::atomic<bool>* stop = nullptr);

    [[nodiscard]] Result<void> take(std::uint64_t frame,
                                    std::span<const std::byte> pixels) override;
    // Waits for the video to be written.
    [[nodiscard]] Result<void> finish();

  private:
    CaptureOutputs(const CaptureOptions& options, OutputPlan plan, PendingOutputs& pending)
        : options_(&options), plan_(std::move(plan)), pending_(&pending) {}
    // A still or frame file, under its temporary name; a failure names the user's file.
    [[nodiscard]] Result<void> write_picture(const std::filesystem::path& path,
                                             const RgbImage& image);

    const CaptureOptions* options_;
    OutputPlan plan_;
    PendingOutputs* pending_;
    std::optional<VideoEncoder> video_;
    std::filesystem::path video_temporary_;
};

}  // namespace quillmere::tools
