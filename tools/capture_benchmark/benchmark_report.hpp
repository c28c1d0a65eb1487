#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame_statistics.hpp"
#include "piece_sections.hpp"

namespace quillmere::benchmark {

// What one benchmarked frame took, in milliseconds.
struct FrameSample {
    std::uint64_t frame = 0;  // its number in the capture: it shows the piece at 4.5 + frame / fps
    double frame_ms = 0.0;    // from the start of its scene update until its results were read
    double update_ms = 0.0;   // the CPU's scene update
    double copy_ms = 0.0;     // the CPU's copy of the uniform block and records into the buffers
    double record_ms = 0.0;   // the CPU's recording and submission of the command buffer
    double gpu_ms = 0.0;      // the GPU's render pass, from its timestamps

    [[nodiscard]] double cpu_ms() const { return update_ms + copy_ms + record_ms; }
};

// The spreads of a run of frames: of the whole frame, of the CPU's share (the sum of its three
// steps, frame by frame) and of each step, and of the GPU's share.
struct ReportRow {
    std::string label;
    std::size_t frames = 0;
    double first_seconds = 0.0;  // of the sound, at its first frame
    double last_seconds = 0.0;   // ...and its last
    double fps = 0.0;            // frames over the sum of their frame times
    Spread frame;
    Spread cpu;
    Spread update;
    Spread copy;
    Spread record;
    Spread gpu;
};

// One row per section that has frames, in order, and one over them all.
struct BenchmarkReport {
    std::vector<ReportRow> sections;
    ReportRow total;
};

// Sorts `samples` into `sections` by their frame numbers at `capture_fps`. An empty set of
// samples gives no section rows and a total of zero frames.
[[nodiscard]] BenchmarkReport build_report(std::span<const FrameSample> samples, double capture_fps,
                                           std::span<const PieceSection> sections);

// Two aligned tables for a terminal: the frame, CPU and GPU times by section, then the CPU's three
// steps by section; each with the total last.
[[nodiscard]] std::string format_report_table(const BenchmarkReport& report);

// One header line and one line per row, the total last; text fields quoted when they hold a
// comma or a quote, times in milliseconds.
[[nodiscard]] std::string format_report_csv(const BenchmarkReport& report);

}  // namespace quillmere::benchmark
