#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace quillmere::tools {

// The command line of quillmere-capture.
struct CaptureOptions {
    std::optional<std::filesystem::path> video;  // the video file; its extension names the format
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::uint32_t fps = 60;
    std::optional<std::string> video_codec;  // default: by the video's extension
    std::optional<std::string> audio_codec;  // default: ffmpeg's choice for the format
    std::vector<double> stills;              // run seconds, in the order given
    std::filesystem::path stills_dir = ".";
    std::optional<std::filesystem::path> frames_dir;  // every frame as a PNG file
    std::string ffmpeg = "ffmpeg";
    std::optional<std::uint32_t> jobs;  // workers drawing at once; default: by the device
    bool help = false;
    // --benchmark: every frame of the run, or of --from to --to, drawn as fast as it can be and
    // nothing kept; the frame times are printed as a table, or as CSV with --format csv, and also
    // written as CSV to --csv FILE.
    bool benchmark = false;
    std::optional<double> from_seconds;
    std::optional<double> to_seconds;
    std::optional<std::filesystem::path> csv;
    bool csv_to_stdout = false;
};

// The --help text: what the tool does and every option, from the same table the parser reads.
[[nodiscard]] std::string capture_usage();

// Parses the arguments after the program name: long options, each value either as the next
// argument or after "=". Fails on an unknown option, a missing or malformed value, an option
// other than --still given twice, or nothing to write (unless --help is given).
[[nodiscard]] Result<CaptureOptions> parse_capture_options(
    std::span<const std::string_view> arguments);

// The video codec ffmpeg is asked for: the one named, or the default for the extension
// (VP9 for .webm, H.264 otherwise).
[[nodiscard]] std::string chosen_video_codec(const CaptureOptions& options);

}  // namespace quillmere::tools
