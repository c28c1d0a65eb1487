#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <vulkan/vulkan.h>

#include "benchmark_run.hpp"
#include "common/error.hpp"
#include "vulkan/app/frame_timestamps.hpp"

namespace quillmere::benchmark {

// What a benchmark ran on and over, for the lines above its table.
struct BenchmarkDescription {
    std::string device_name;
    VkExtent2D extent{0, 0};
    double fps = 0.0;
    BenchmarkFrames frames;
    vulkan::TimestampProperties timestamps;
};

// The run's size, frame rate, frames and seconds of the piece, the device and its timestamps, and
// how the statistics are defined; each line ends in a newline.
[[nodiscard]] std::string format_report_header(const BenchmarkDescription& description);

// Writes `text` to a temporary file beside `path` and renames it over `path` once it is complete,
// so that a failed write leaves neither a partial file nor the temporary one.
[[nodiscard]] Result<void> write_report_file(const std::filesystem::path& path,
                                             std::string_view text);

}  // namespace quillmere::benchmark
