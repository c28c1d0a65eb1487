#include "capture_outputs.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>

#include "main/soundtrack.hpp"
#include "png_file.hpp"
#include "soundtrack_track.hpp"

namespace quillmere::tools {
namespace {

Result<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        return fail("could not write " + path.string());
    }
    return {};
}

// The sound track from the start of the run to the end of the video's last frame, with a little
// silence after it for the resampler to finish on; ffmpeg cuts it to the video's span.
Result<std::uint32_t> write_sound_track(const std::filesystem::path& path,
                                        const FrameTimeline& timeline, std::uint64_t last_frame) {
    const std::span<const std::uint8_t> soundtrack = shell::soundtrack_bytes();
    const auto rate = wave_sample_rate(soundtrack);
    if (!rate) {
        return fail(rate.error());
    }
    const std::uint64_t length =
        frame_start_sample(last_frame + 1, timeline.fps(), *rate) + *rate / 10;
    const auto track = faded_soundtrack(soundtrack, length);
    if (!track) {
        return fail(track.error());
    }
    if (auto written = write_file(path, *track); !written) {
        return fail(std::move(written.error()));
    }
    return *rate;
}

}  // namespace

std::string still_file_name(double run_seconds) {
    char name[64];
    std::snprintf(name, sizeof name, "still-%.3f.png", run_seconds);
    return name;
}

std::string frame_file_name(std::uint64_t frame) {
    char name[64];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    return name;
}

Result<OutputPlan> plan_outputs(const CaptureOptions& options, const FrameTimeline& timeline) {
    OutputPlan plan;
    plan.frames.frame_count = timeline.frame_count();
    plan.frames.every_frame = options.video.has_value() || options.frames_dir.has_value();
    const auto span = chosen_span(options, timeline);
    if (!span) {
        return fail(span.error());
    }
    plan.frames.first_frame = span->first;
    plan.frames.last_frame = span->last;
    for (const double seconds : options.stills) {
        const auto frame = timeline.frame_at(seconds);
        if (!frame) {
            char text[64];
            std::snprintf(text, sizeof text, "--still %g: the run's frames span 0 to 75 s",
                          seconds);
            return fail(text);
        }
        plan.frames.selected.insert(*frame);
        plan.stills[*frame].push_back(options.stills_dir / still_file_name(seconds));
    }
    if (options.video && uses_420_frames(chosen_video_codec(options)) &&
        (options.width % 2 != 0 || options.height % 2 != 0)) {
        return fail("--size: " + chosen_video_codec(options) +
                    " video needs an even width and height");
    }
    if (options.video) {
        if (auto suited = check_quality_settings(chosen_video_codec(options), options.quality,
                                                 options.preset);
            !suited) {
            return fail(std::move(suited.error()));
        }
    }
    return plan;
}

Result<CaptureOutputs> CaptureOutputs::open(const CaptureOptions& options,
                                            const FrameTimeline& timeline, OutputPlan plan,
                                            PendingOutputs& pending) {
    if (!plan.stills.empty()) {
        if (auto made = pending.make_directory(options.stills_dir); !made) {
            return fail(std::move(made.error()));
        }
    }
    if (options.frames_dir) {
        if (auto made = pending.make_directory(*options.frames_dir); !made) {
            return fail(std::move(made.error()));
        }
    }
    CaptureOutputs outputs(options, std::move(plan), pending);
    if (options.video) {
        const std::filesystem::path sound = pending.scratch(*options.video, "soundtrack.wav");
        const std::uint64_t last_frame =
            std::min(outputs.plan_.frames.last_frame, timeline.frame_count() - 1);
        const auto rate = write_sound_track(sound, timeline, last_frame);
        if (!rate) {
            return fail(std::move(rate.error()));
        }
        VideoSettings settings{
            .ffmpeg = options.ffmpeg,
            .width = options.width,
            .height = options.height,
            .fps = options.fps,
            .video_codec = chosen_video_codec(options),
            .audio_codec = chosen_audio_codec(options),
            .quality = options.quality,
            .preset = options.preset,
            .soundtrack = sound,
            .soundtrack_rate = *rate,
            .first_frame = outputs.plan_.frames.first_frame,
            .last_frame = last_frame,
            .output = pending.reserve(*options.video),
        };
        auto encoder = VideoEncoder::start(settings);
        if (!encoder) {
            return fail(std::move(encoder.error()));
        }
        outputs.video_.emplace(std::move(*encoder));
    }
    return outputs;
}

Result<void> CaptureOutputs::take(std::uint64_t frame, std::span<const std::byte> pixels) {
    // A still outside the span is drawn for itself alone.
    const bool in_span = frame >= plan_.frames.first_frame && frame <= plan_.frames.last_frame;
    if (video_ && in_span) {
        if (auto added = video_->add_frame(pixels); !added) {
            // Why ffmpeg stopped is in how it ended (its own message is on standard error).
            auto ended = video_->finish();
            video_.reset();
            if (!ended) {
                return fail(Error(added.error().message(), {ended.error().message()}));
            }
            return added;
        }
    }
    const bool still = plan_.stills.contains(frame);
    if (!still && !(options_->frames_dir && in_span)) {
        return {};
    }
    const RgbImage image = rgb_from_bgra(options_->width, options_->height, pixels);
    if (still) {
        for (const std::filesystem::path& path : plan_.stills.at(frame)) {
            if (auto written = write_png(pending_->reserve(path), image); !written) {
                return written;
            }
        }
    }
    // Frame files keep their frame's number in the run, a clip's as the whole capture's.
    if (options_->frames_dir && in_span) {
        const std::filesystem::path path = *options_->frames_dir / frame_file_name(frame);
        if (auto written = write_png(pending_->reserve(path), image); !written) {
            return written;
        }
    }
    return {};
}

Result<void> CaptureOutputs::finish() {
    if (!video_) {
        return {};
    }
    return video_->finish();
}

}  // namespace quillmere::tools
