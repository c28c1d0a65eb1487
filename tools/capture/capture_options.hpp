#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "frame_timeline.hpp"

namespace quillmere::tools {

// The command line of quillmere-capture.
struct CaptureOptions {
    std::optional<std::filesystem::path> video;  // the video file; its extension names the format
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::uint32_t fps = 60;
    std::optional<std::string> video_codec;  // default: by the video's extension
    std::optional<std::string> audio_codec;  // default: AAC for .mp4, .mov and .m4v, else ffmpeg's
    std::optional<std::uint32_t> quality;    // the encoder's constant quality (CRF)
    std::optional<std::string> preset;       // the encoder's speed against size
    std::vector<double> stills;              // run seconds, in the order given
    std::filesystem::path stills_dir = ".";
    std::optional<std::filesystem::path> frames_dir;  // every frame as a PNG file
    bool replace_frames = false;  // the frames directory may hold an earlier capture's frames
    std::string ffmpeg = "ffmpeg";
    std::optional<std::uint32_t> jobs;  // workers drawing at once; default: by the device
    bool help = false;
    bool version = false;
    // --from and --to: the span of the run the video, the frame files or the benchmark hold.
    std::optional<double> from_seconds;
    std::optional<double> to_seconds;
    // --benchmark: every frame of the span drawn as fast as it can be and nothing kept; the frame
    // times are printed as a table, or as CSV with --format csv, and also written as CSV to
    // --csv FILE.
    bool benchmark = false;
    std::optional<std::filesystem::path> csv;
    bool csv_to_stdout = false;
};

// The --help text: what the tool does and every option, from the same table the parser reads.
[[nodiscard]] std::string capture_usage();

// Parses the arguments after the program name: long options, each value either as the next
// argument or after "=". Fails on an unknown option, a missing or malformed value, an option
// other than --still given twice, or nothing to write (unless --help or --version is given).
[[nodiscard]] Result<CaptureOptions> parse_capture_options(
    std::span<const std::string_view> arguments);

// The video containers the tool makes, by extension: ".mp4", ".m4v", ".mov", ".mkv", ".webm",
// ".avi".
[[nodiscard]] bool is_video_extension(const std::filesystem::path& extension);

// The video codec ffmpeg is asked for: the one named, or the default for the extension
// (VP9 for .webm, H.264 otherwise).
[[nodiscard]] std::string chosen_video_codec(const CaptureOptions& options);

// The audio codec ffmpeg is asked for: the one named, AAC for the MPEG-4 family (.mp4, .mov,
// .m4v), or none, leaving ffmpeg the format's own.
[[nodiscard]] std::optional<std::string> chosen_audio_codec(const CaptureOptions& options);

// The frames of the run from the one nearest --from to the one nearest --to, both included; the
// whole run without them. The video, the frame files and the benchmark all keep to it.
struct FrameSpan {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};
[[nodiscard]] Result<FrameSpan> chosen_span(const CaptureOptions& options,
                                            const FrameTimeline& timeline);

}  // namespace quillmere::tools
