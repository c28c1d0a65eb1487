#include "capture_options.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

namespace quillmere::tools {
namespace {

// The largest width or height: Vulkan implementations need only support 4096, lavapipe 16384.
constexpr std::uint32_t LARGEST_SIDE = 16384;
constexpr std::uint32_t LARGEST_FPS = 1000;
constexpr std::uint32_t MOST_JOBS = 64;

Result<std::uint32_t> parse_whole(std::string_view text, std::uint32_t largest) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0 || value > largest) {
        return fail("expected a whole number from 1 to " + std::to_string(largest) + ", not \"" +
                    std::string(text) + "\"");
    }
    return value;
}

Result<void> set_size(CaptureOptions& options, std::string_view text) {
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) {
        return fail("expected WIDTHxHEIGHT, such as 1920x1080, not \"" + std::string(text) + "\"");
    }
    const auto width = parse_whole(text.substr(0, cross), LARGEST_SIDE);
    const auto height = parse_whole(text.substr(cross + 1), LARGEST_SIDE);
    if (!width || !height) {
        return fail("expected WIDTHxHEIGHT, each from 1 to " + std::to_string(LARGEST_SIDE) +
                    ", not \"" + std::string(text) + "\"");
    }
    options.width = *width;
    options.height = *height;
    return {};
}

Result<void> add_still(CaptureOptions& options, std::string_view text) {
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < 0.0) {
        return fail("expected seconds into the run, such as 30.0, not \"" + std::string(text) +
                    "\"");
    }
    options.stills.push_back(seconds);
    return {};
}

Result<void> set_run_seconds(std::optional<double>& field, std::string_view text) {
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < 0.0) {
        return fail("expected seconds into the run, such as 30.0, not \"" + std::string(text) +
                    "\"");
    }
    field = seconds;
    return {};
}

Result<void> set_text(std::string& field, std::string_view text, std::string_view what) {
    if (text.empty()) {
        return fail("expected " + std::string(what));
    }
    field = std::string(text);
    return {};
}

struct OptionSpec {
    std::string_view name;
    std::string_view value;  // the value's placeholder in the help; empty for a flag
    std::string_view help;
    bool repeatable;
    Result<void> (*apply)(CaptureOptions&, std::string_view);
};

const std::array OPTIONS{
    OptionSpec{"--output", "FILE",
               "write the video, with its sound, to FILE; the extension names the format "
               "(.mp4, .mkv, .mov, .webm, ...)",
               false,
               [](CaptureOptions& o, std::string_view v) -> Result<void> {
                   if (v.empty()) {
                       return fail("expected a file name");
                   }
                   o.video = std::filesystem::path(v);
                   return {};
               }},
    OptionSpec{"--size", "WxH", "frame size in pixels (default 1920x1080)", false, set_size},
    OptionSpec{"--fps", "N", "frames per second (default 60)", false,
               [](CaptureOptions& o, std::string_view v) -> Result<void> {
                   const auto fps = parse_whole(v, LARGEST_FPS);
                   if (!fps) {
                       return fail(fps.error());
                   }
                   o.fps = *fps;
                   return {};
               }},
    OptionSpec{"--codec", "NAME",
               "ffmpeg's video encoder (default libx264, or libvpx-vp9 for .webm)", false,
               [](CaptureOptions& o, std::string_view v) -> Result<void> {
                   o.video_codec.emplace();
                   return set_text(*o.video_codec, v, "an encoder name");
               }},
    OptionSpec{"--audio-codec", "NAME", "ffmpeg's audio encoder (default: the format's own)", false,
               [](CaptureOptions& o, std::string_view v) -> Result<void> {
                   o.audio_codec.emplace();
                   return set_text(*o.audio_codec, v, "an encoder name");
               }},
    OptionSpec{"--still", "SECONDS",
               "write the frame nearest SECONDS into the run as still-SECONDS.png; repeatable",
               true, add_still},
    OptionSpec{"--stills-dir", "DIR", "where stills go (default: the current directory)", false,
               [](CaptureOptions& o, std::string_view v) -> Result<void> {
                   if (v.empty()) {
                       return fail("expected a directory");
                   }
                   o.stills_dir = std::filesystem::path(v);
                   return {};
               }},
    OptionSpec{"--frames", "DIR", "write every frame to DIR as frame-NNNNNN.png", false,
               [](CaptureOptions& o, std::string_view v) -> Result<void> {
                   if (v.empty()) {
                       return fail("expected a directory");
                   }
                   o.frames_dir = std::filesystem::path(v);
                   return {};
               }},
    OptionSpec{
        "--ffmpeg", "PROGRAM", "the ffmpeg program to run (default: ffmpeg on PATH)", false,
        [](CaptureOptions& o, std::string_view v) { return set_text(o.ffmpeg, v, "a program"); }},
    OptionSpec{"--jobs", "N",
               "draw with N workers at once, each on a device of its own (default: half the "
               "cores on a software device, 1 on a GPU)",
               false,
               [](CaptureOptions& o, std::string_view v) -> Result<void> {
                   const auto jobs = parse_whole(v, MOST_JOBS);
                   if (!jobs) {
                       return fail(jobs.error());
                   }
                   o.jobs = *jobs;
                   return {};
               }},
    OptionSpec{"--benchmark", "",
               "draw every frame as fast as possible, keep none, and print the frame times "
               "(CPU and GPU) by section of the piece",
               false,
               [](CaptureOptions& o, std::string_view) -> Result<void> {
                   o.benchmark = true;
                   return {};
               }},
    OptionSpec{
        "--from", "SECONDS", "benchmark from the frame nearest SECONDS into the run", false,
        [](CaptureOptions& o, std::string_view v) { return set_run_seconds(o.from_seconds, v); }},
    OptionSpec{
        "--to", "SECONDS", "benchmark up to the frame nearest SECONDS, inclusive", false,
        [](CaptureOptions& o, std::string_view v) { return set_run_seconds(o.to_seconds, v); }},
    OptionSpec{"--csv", "FILE", "also write the benchmark's figures to FILE as CSV", false,
               [](CaptureOptions& o, std::string_view v) -> Result<void> {
                   if (v.empty()) {
                       return fail("expected a file name");
                   }
                   o.csv = std::filesystem::path(v);
                   return {};
               }},
    OptionSpec{"--format", "table|csv", "how the benchmark prints its figures (default table)",
               false,
               [](CaptureOptions& o, std::string_view v) -> Result<void> {
                   if (v != "table" && v != "csv") {
                       return fail("expected table or csv, not \"" + std::string(v) + "\"");
                   }
                   o.csv_to_stdout = v == "csv";
                   return {};
               }},
    OptionSpec{"--help", "", "show this text and exit", false,
               [](CaptureOptions& o, std::string_view) -> Result<void> {
                   o.help = true;
                   return {};
               }},
};

}  // namespace

std::string capture_usage() {
    std::string text =
        "Usage: quillmere-capture [OPTION]...\n"
        "Renders Tolmar #1 offline, frame by frame, as a viewer with a perfect display would see\n"
        "it: to a video with its soundtrack, to stills, or to every frame. Needs no window, "
        "display\n"
        "or sound device. Frame k is drawn k / fps seconds into the 75-second run.\n\n"
        "Options:\n";
    for (const OptionSpec& option : OPTIONS) {
        std::string left = "  " + std::string(option.name);
        if (!option.value.empty()) {
            left += " " + std::string(option.value);
        }
        left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
        text += left + std::string(option.help) + "\n";
    }
    text +=
        "\nAt least one of --output, --still and --frames is needed, or --benchmark alone.\n"
        "Examples:\n"
        "  quillmere-capture --output tolmar.mp4 --still 30.0\n"
        "  quillmere-capture --benchmark --size 640x360 --from 20 --to 30 --csv bench.csv\n";
    return text;
}

Result<CaptureOptions> parse_capture_options(std::span<const std::string_view> arguments) {
    CaptureOptions options;
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const OptionSpec* entry = nullptr;
        for (const OptionSpec& option : OPTIONS) {
            if (option.name == name) {
                entry = &option;
            }
        }
        if (entry == nullptr || !name.starts_with("--")) {
            return fail("unknown option \"" + std::string(argument) + "\"");
        }
        if (!entry->repeatable && !seen.insert(entry->name).second) {
            return fail(std::string(entry->name) + " given twice");
        }
        std::string_view value;
        if (entry->value.empty()) {
            if (equals != std::string_view::npos) {
                return fail(std::string(entry->name) + " takes no value");
            }
        } else if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return fail(std::string(entry->name) + " needs a value (" + std::string(entry->value) +
                        ")");
        }
        if (auto applied = entry->apply(options, value); !applied) {
            return fail(std::string(entry->name) + ": " + applied.error().message());
        }
    }
    if (options.help) {
        return options;
    }
    const bool writes = options.video || !options.stills.empty() || options.frames_dir;
    if (options.benchmark && writes) {
        return fail("--benchmark keeps no frames: give it without --output, --still and --frames");
    }
    if (options.benchmark && options.jobs) {
        return fail("--benchmark draws on one device: give it without --jobs");
    }
    if (!options.benchmark) {
        if (seen.contains("--from") || seen.contains("--to") || seen.contains("--csv") ||
            seen.contains("--format")) {
            return fail("--from, --to, --csv and --format go with --benchmark");
        }
        if (!writes) {
            return fail("nothing to write: give --output, --still or --frames");
        }
    }
    if (options.from_seconds && options.to_seconds && *options.from_seconds > *options.to_seconds) {
        return fail("--from comes after --to");
    }
    return options;
}

std::string chosen_video_codec(const CaptureOptions& options) {
    if (options.video_codec) {
        return *options.video_codec;
    }
    if (options.video && options.video->extension() == ".webm") {
        return "libvpx-vp9";
    }
    return "libx264";
}

}  // namespace quillmere::tools
