#include "benchmark_command.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "benchmark_output.hpp"
#include "benchmark_report.hpp"
#include "piece_sections.hpp"
#include "platform/terminal.hpp"
#include "progress_report.hpp"
#include "vulkan/app/frame_timestamps.hpp"

namespace quillmere::benchmark {
namespace {

Result<std::uint64_t> frame_of(const char* option, double seconds,
                               const tools::FrameTimeline& timeline) {
    const auto frame = timeline.frame_at(seconds);
    if (!frame) {
        std::array<char, 96> text{};
        std::snprintf(text.data(), text.size(), "%s %g: the run's frames span 0 to 75 s", option,
                      seconds);
        return fail(text.data());
    }
    return *frame;
}

std::string device_name(const vulkan::DeviceContext& device) {
    VkPhysicalDeviceProperties properties{};
    device.vki.vkGetPhysicalDeviceProperties(device.physical_device, &properties);
    return properties.deviceName;
}

}  // namespace

Result<BenchmarkFrames> benchmark_frames(const tools::CaptureOptions& options,
                                         const tools::FrameTimeline& timeline) {
    BenchmarkFrames frames{0, timeline.frame_count() - 1};
    if (options.from_seconds) {
        auto first = frame_of("--from", *options.from_seconds, timeline);
        if (!first) {
            return std::unexpected(first.error());
        }
        frames.first_frame = *first;
    }
    if (options.to_seconds) {
        auto last = frame_of("--to", *options.to_seconds, timeline);
        if (!last) {
            return std::unexpected(last.error());
        }
        frames.last_frame = *last;
    }
    if (frames.last_frame < frames.first_frame) {
        return fail("--from comes after --to");
    }
    return frames;
}

Result<void> run_benchmark_command(const tools::CaptureOptions& options,
                                   const tools::FrameTimeline& timeline,
                                   tools::OffscreenCapture& capture, const std::atomic<bool>& stop,
                                   std::FILE* out) {
    const auto frames = benchmark_frames(options, timeline);
    if (!frames) {
        return std::unexpected(frames.error());
    }
    const vulkan::DeviceContext& device = capture.device();
    const auto timestamps = vulkan::graphics_timestamp_properties(device);
    if (!timestamps) {
        return std::unexpected(timestamps.error());
    }
    // The scene's speed follows each frame's record count, so the frames before the range are
    // stepped through as a capture steps through them.
    for (std::uint64_t frame = 0; frame < frames->first_frame; ++frame) {
        if (stop.load()) {
            return fail("interrupted");
        }
        capture.advance(frame);
    }

    const std::uint64_t total = frames->last_frame - frames->first_frame + 1;
    tools::ProgressReport progress(total, platform::stderr_is_terminal(), stderr);
    const BenchmarkSetup setup{
        .device = device,
        .renderer = capture.renderer(),
        .target = capture.target(),
        .show_frame = [&](std::uint64_t frame) { capture.show_frame(frame); },
        .meter = platform::system_clock(),
        .progress = [&](std::uint64_t done,
                        std::uint64_t) { progress.frame_finished(done - 1, true); },
        .stop = &stop,
    };
    const auto samples = run_benchmark(setup, *frames);
    progress.finish();
    if (!samples) {
        return std::unexpected(samples.error());
    }

    const double fps = static_cast<double>(timeline.fps());
    const BenchmarkReport report = build_report(*samples, fps, piece_sections());
    const std::string csv = format_report_csv(report);
    if (options.csv) {
        if (auto written = write_report_file(*options.csv, csv); !written) {
            return written;
        }
    }
    if (options.csv_to_stdout) {
        return write_report_stream(out, csv, "the report");
    }
    const BenchmarkDescription description{
        .device_name = device_name(device),
        .extent = capture.target().extent,
        .fps = fps,
        .frames = *frames,
        .timestamps = *timestamps,
    };
    return write_report_stream(
        out, format_report_header(description) + "\n" + format_report_table(report), "the report");
}

}  // namespace quillmere::benchmark
