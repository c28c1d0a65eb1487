#include "video_encoder.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace quillmere::tools {

bool uses_420_frames(const std::string& video_codec) {
    constexpr std::array CODECS{std::string_view{"libx264"},    std::string_view{"libx265"},
                                std::string_view{"libvpx"},     std::string_view{"libvpx-vp9"},
                                std::string_view{"libaom-av1"}, std::string_view{"mpeg4"}};
    for (const std::string_view codec : CODECS) {
        if (video_codec == codec) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ffmpeg_arguments(const VideoSettings& settings) {
    std::vector<std::string> arguments{
        settings.ffmpeg, "-hide_banner", "-loglevel", "error", "-nostats", "-y",
        // The frames, exactly as read back.
        "-f", "rawvideo", "-pixel_format", "bgr0", "-video_size",
        std::to_string(settings.width) + "x" + std::to_string(settings.height), "-framerate",
        std::to_string(settings.fps), "-i", "pipe:0",
        // The sound, its first sample at the first frame.
        "-i", settings.soundtrack.string(), "-map", "0:v:0", "-map", "1:a:0", "-c:v",
        settings.video_codec};
    if (uses_420_frames(settings.video_codec)) {
        arguments.insert(arguments.end(), {"-pix_fmt", "yuv420p"});
    }
    if (settings.audio_codec) {
        arguments.insert(arguments.end(), {"-c:a", *settings.audio_codec});
    }
    const std::string extension = settings.output.extension().string();
    if (extension == ".mp4" || extension == ".mov" || extension == ".m4v") {
        // The index at the front, so that the file plays while it downloads.
        arguments.insert(arguments.end(), {"-movflags", "+faststart"});
    }
    arguments.push_back(settings.output.string());
    return arguments;
}

ProcessLimits encoder_limits(const std::atomic<bool>* stop) {
    return {.stop = stop,
            .input_stall = std::chrono::seconds(60),
            .exit_wait = std::chrono::minutes(10)};
}

Result<VideoEncoder> VideoEncoder::start(const VideoSettings& settings, ProcessLimits limits) {
    auto process = PipedProcess::start(ffmpeg_arguments(settings), limits);
    if (!process) {
        return fail(std::move(process.error()));
    }
    return VideoEncoder(std::move(*process));
}

Result<void> VideoEncoder::add_frame(std::span<const std::byte> pixels) {
    return process_.write(pixels);
}

Result<void> VideoEncoder::finish() {
    return process_.finish();
}

}  // namespace quillmere::tools
