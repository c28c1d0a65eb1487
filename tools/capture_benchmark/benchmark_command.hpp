#pragma once

#include <atomic>
#include <cstdio>

#include "benchmark_run.hpp"
#include "capture_options.hpp"
#include "common/error.hpp"
#include "frame_timeline.hpp"
#include "offscreen_capture.hpp"

namespace quillmere::benchmark {

// The frames --from and --to name (each the frame nearest its time), or the whole run.
[[nodiscard]] Result<BenchmarkFrames> benchmark_frames(const tools::CaptureOptions& options,
                                                       const tools::FrameTimeline& timeline);

// quillmere-capture --benchmark: moves the scene through the frames before the range without
// drawing them, runs the range with progress on standard error, then prints the report to `out`
// (the table, or CSV with --format csv) and writes the CSV file --csv names. Ends with
// "interrupted" between frames once `stop` is set.
[[nodiscard]] Result<void> run_benchmark_command(const tools::CaptureOptions& options,
                                                 const tools::FrameTimeline& timeline,
                                                 tools::OffscreenCapture& capture,
                                                 const std::atomic<bool>& stop, std::FILE* out);

}  // namespace quillmere::benchmark
