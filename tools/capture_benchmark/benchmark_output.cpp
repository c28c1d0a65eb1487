#include "benchmark_output.hpp"

#include <array>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace quillmere::benchmark {
namespace {

std::string fixed(double value, int decimals) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return text.data();
}

}  // namespace

std::string format_report_header(const BenchmarkDescription& description) {
    const BenchmarkFrames& frames = description.frames;
    const std::uint64_t count = frames.last_frame - frames.first_frame + 1;
    const auto seconds = [&](std::uint64_t frame) {
        return fixed(static_cast<double>(frame) / description.fps, 3);
    };
    std::array<char, 32> rate{};
    std::snprintf(rate.data(), rate.size(), "%g", description.fps);
    std::string out = "Benchmark: " + std::to_string(description.extent.width) + "x" +
                      std::to_string(description.extent.height) + " at " + rate.data() +
                      " fps, frames " + std::to_string(frames.first_frame) + " to " +
                      std::to_string(frames.last_frame) + " (" + std::to_string(count) +
                      " frames, " + seconds(frames.first_frame) + " s to " +
                      seconds(frames.last_frame) + " s of the piece)\n";
    out += "Device: " + description.device_name +
           "; GPU timestamps: " + std::to_string(description.timestamps.valid_bits) +
           " valid bits, " + fixed(static_cast<double>(description.timestamps.period_ns), 3) +
           " ns a tick\n";
    out +=
        "Times in milliseconds. Frame: scene update, copy, recording and submission, then the\n"
        "wait for the GPU and the timestamp read. CPU: the first three steps; GPU: the render\n"
        "pass between its timestamps. Median: the middle value, or the mean of the two middle\n"
        "ones; p99: nearest rank, the sorted value at rank ceil(0.99 n). fps: frames over the\n"
        "sum of their frame times.\n";
    return out;
}

Result<void> write_report_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path partial = path;
    partial += ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        if (!file) {
            return fail("Could not open " + partial.string() + " to write the report");
        }
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return fail("Could not write the report to " + partial.string());
        }
    }
    std::error_code renamed;
    std::filesystem::rename(partial, path, renamed);
    if (renamed) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return fail("Could not move the report to " + path.string() + ": " + renamed.message());
    }
    return {};
}

}  // namespace quillmere::benchmark
