// The command line: what each option sets, what is refused and why, and what ffmpeg is asked for.
#include "capture_options.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "capture_outputs.hpp"
#include "video_encoder.hpp"

namespace quillmere::tools {
namespace {

// The list starts at the first option, with no program name in front. Taking a vector lets the
// tests write a command line as a braced list, the empty one included.
Result<CaptureOptions> parse(std::vector<std::string_view> arguments) {
    return parse_capture_options(arguments);
}

TEST(CaptureOptions, DefaultsAreA1080pVideoAt60Fps) {
    const auto options = parse({"--output", "piece.mp4"});
    ASSERT_TRUE(options) << options.error().message();
    EXPECT_EQ(options->video, std::filesystem::path("piece.mp4"));
    EXPECT_EQ(options->width, 1920u);
    EXPECT_EQ(options->height, 1080u);
    EXPECT_EQ(options->fps, 60u);
    // Asked through the function because the encoder follows the file's extension when --codec is
    // absent: .mp4 gives libx264 here, .webm gives libvpx-vp9 in the next test.
    EXPECT_EQ(chosen_video_codec(*options), "libx264");
    EXPECT_FALSE(options->audio_codec);
    EXPECT_EQ(options->ffmpeg, "ffmpeg");
}

TEST(CaptureOptions, EveryOptionTakesItsValueAfterASpaceOrAnEqualsSign) {
    const auto options = parse({"--size=640x360", "--fps", "30", "--codec=libx265", "--audio-codec",
                                "libopus", "--still", "5", "--still=30.5", "--stills-dir", "shots",
                                "--frames=all", "--ffmpeg", "/opt/ffmpeg", "--output=a.mkv"});
    ASSERT_TRUE(options) << options.error().message();
    EXPECT_EQ(options->width, 640u);
    EXPECT_EQ(options->height, 360u);
    EXPECT_EQ(options->fps, 30u);
    EXPECT_EQ(chosen_video_codec(*options), "libx265");
    EXPECT_EQ(options->audio_codec, "libopus");
    // --still may be repeated and its times add up in the order given; a second --output is
    // refused instead.
    EXPECT_EQ(options->stills, (std::vector<double>{5.0, 30.5}));
    EXPECT_EQ(options->stills_dir, std::filesystem::path("shots"));
    EXPECT_EQ(options->frames_dir, std::filesystem::path("all"));
    EXPECT_EQ(options->ffmpeg, "/opt/ffmpeg");
    EXPECT_EQ(options->video, std::filesystem::path("a.mkv"));

    const auto webm = parse({"--output", "a.webm"});
    ASSERT_TRUE(webm);
    EXPECT_EQ(chosen_video_codec(*webm), "libvpx-vp9");
    // The extension is matched whatever its case, so .WEBM picks the same encoder as .webm.
    const auto upper = parse({"--output", "A.WEBM"});
    ASSERT_TRUE(upper);
    EXPECT_EQ(chosen_video_codec(*upper), "libvpx-vp9");
    // Awkward names that must still pass: one starts with a dash yet is the value of --output, and
    // one has a dot in its directory and a space in the file name.
    for (const char* name : {"a.mp4", "a.m4v", "a.mov", "a.MKV", "-a.avi", "dir.d/a b.mp4"}) {
        EXPECT_TRUE(parse({"--output", name})) << name;
    }
    // Zero is a valid time, and pictures are enough without --output. --replace is accepted here
    // because --frames is present.
    const auto zero = parse({"--still", "0", "--frames", "f", "--replace"});
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->stills, std::vector<double>{0.0});
    EXPECT_TRUE(zero->replace_frames);
    // --help and --version stand alone: neither meets the refusal that an empty command line gets
    // for having nothing to write.
    const auto help = parse({"--help"});
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);
    const auto version = parse({"--version"});
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->version);
}

TEST(CaptureOptions, BadCommandLinesAreRefusedWithTheReason) {
    // Several rows differ by a hair. A bare --output lacks a value, while --codec= has one that is
    // empty; -1 and -0 are read as values of --still, not as options; and -0 is refused although 0
    // is accepted above.
    const struct {
        std::vector<std::string_view> arguments;
        // The start of the expected message. Some rows stop early and so leave the rest of the
        // wording free.
        std::string message;
    } cases[] = {
        {{}, "nothing to write: give --output, --still or --frames"},
        {{"--output"}, "--output needs a value (FILE)"},
        {{"--output", "a.mp4", "--output", "b.mp4"}, "--output given twice"},
        {{"--still", "5", "--bogus"}, "unknown option \"--bogus\""},
        {{"still.png"}, "unknown option \"still.png\""},
        {{"--help=yes"}, "--help takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"--still", "5", "--size", "640"}, "--size: expected WIDTHxHEIGHT"},
        {{"--still", "5", "--size", "0x360"}, "--size: expected WIDTHxHEIGHT"},
        {{"--still", "5", "--size", "20000x10"}, "--size: expected WIDTHxHEIGHT"},
        {{"--still", "5", "--fps", "0"}, "--fps: expected a whole number from 1 to 1000"},
        {{"--still", "5", "--fps", "29.97"}, "--fps: expected a whole number from 1 to 1000"},
        {{"--still", "-1"}, "--still: expected seconds into the run"},
        {{"--still", "nan"}, "--still: expected seconds into the run"},
        {{"--still", "5", "--codec="}, "--codec: expected an encoder name"},
        {{"--still", "-0"}, "--still: expected seconds into the run, such as 30.0, not \"-0\""},
        {{"--benchmark", "--from", "-0.0"}, "--from: expected seconds into the run"},
        {{"--output", "a.gif"},
         "--output: \"a.gif\" names a picture, not a video: use --still SECONDS for single "
         "frames or --frames DIR for every frame"},
        {{"--output", "shot.PNG"}, "--output: \"shot.PNG\" names a picture, not a video"},
        {{"--output", "a.xyz"},
         "--output: \"a.xyz\" has an unknown video extension: give a file ending in .mp4, .m4v, "
         ".mov, .mkv, .webm or .avi (for pictures, --still or --frames)"},
        {{"--output", "video"}, "--output: \"video\" has no extension: give a file ending in"},
        {{"--still", "5", "--replace"}, "--replace goes with --frames"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto options = parse(arguments);
        ASSERT_FALSE(options) << message;
        EXPECT_TRUE(options.error().message().starts_with(message)) << options.error().message();
    }
}

TEST(CaptureOptions, TheHelpNamesEveryOption) {
    const std::string usage = capture_usage();
    for (const char* option :
         {"--output FILE", "--size WxH", "--fps N", "--codec NAME", "--audio-codec NAME",
          "--still SECONDS", "--stills-dir DIR", "--frames DIR", "--replace", "--ffmpeg PROGRAM",
          "--help", "--version"}) {
        // The option is searched for together with its value's placeholder, so renaming SECONDS or
        // DIR in the help fails this test too.
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(OutputPlan, StillsOnlyRunToTheLastStillAndAVideoRunsEveryFrame) {
    const FrameTimeline timeline(60);
    // The later time is given first, so the length of the run has to follow the largest time, not
    // the last one on the command line.
    const auto stills = parse({"--still", "30", "--still", "5.0", "--stills-dir", "d"});
    ASSERT_TRUE(stills);
    const auto plan = plan_outputs(*stills, timeline);
    ASSERT_TRUE(plan) << plan.error().message();
    EXPECT_FALSE(plan->frames.every_frame);
    // Second 30 at 60 fps is frame 1800, and counting from frame 0 makes 1801 frames to run.
    EXPECT_EQ(plan->frames.frames_to_run(), 1801u);
    // Frame 300 is the still at 5.0 s. Frame 301 belongs to the run but is no still, so it is run
    // without being drawn.
    EXPECT_TRUE(plan->frames.draws(300));
    EXPECT_FALSE(plan->frames.draws(301));
    EXPECT_EQ(plan->stills.at(1800),
              std::vector<std::filesystem::path>{std::filesystem::path("d/still-30.000.png")});

    const auto video = parse({"--output", "v.mp4", "--still", "30"});
    ASSERT_TRUE(video);
    const auto every = plan_outputs(*video, timeline);
    ASSERT_TRUE(every);
    // The 75 s run at 60 fps has 75 * 60 + 1 = 4501 frames; the still at 30 s no longer sets the
    // end. Frame 17 is drawn although no still falls on it.
    EXPECT_EQ(every->frames.frames_to_run(), 4501u);
    EXPECT_TRUE(every->frames.draws(17));
}

TEST(OutputPlan, RefusesStillsAfterTheRunAndOddSizesFor420Video) {
    const FrameTimeline timeline(60);
    // Parsing is given no timeline and accepts 80. The plan refuses it, as 80 s would be frame
    // 4800 and the last one is 4500.
    const auto late = parse({"--still", "80"});
    ASSERT_TRUE(late);
    const auto refused = plan_outputs(*late, timeline);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "--still 80: the run's frames span 0 to 75 s");

    // 641 is odd. 4:2:0 colour keeps one sample for two pixels each way, so libx264 video needs
    // both sides even here.
    const auto odd = parse({"--output", "v.mp4", "--size", "641x360"});
    ASSERT_TRUE(odd);
    const auto odd_plan = plan_outputs(*odd, timeline);
    ASSERT_FALSE(odd_plan);
    EXPECT_EQ(odd_plan.error().message(), "--size: libx264 video needs an even width and height");
    // Stills have no such limit, nor has a codec that takes full-resolution colour.
    EXPECT_TRUE(plan_outputs(*parse({"--still", "1", "--size", "641x361"}), timeline));
    EXPECT_TRUE(plan_outputs(*parse({"--output", "v.mkv", "--codec", "ffv1", "--size", "641x361"}),
                             timeline));
}

TEST(FfmpegArguments, PipeRawFramesWithTheSoundAndAskForPlayableOutput) {
    VideoSettings settings{.ffmpeg = "/usr/bin/ffmpeg",
                           .width = 640,
                           .height = 360,
                           .fps = 60,
                           .video_codec = "libx264",
                           .audio_codec = std::nullopt,
                           .soundtrack = "dir/.sound.wav",
                           .output = "dir/.v.partial.mp4"};
    const std::vector<std::string> arguments = ffmpeg_arguments(settings);
    // Gives the argument after the first occurrence of a flag, or an empty string when the flag is
    // absent or comes last.
    const auto after = [&](std::string_view flag) -> std::string {
        const auto found = std::find(arguments.begin(), arguments.end(), flag);
        return found == arguments.end() || found + 1 == arguments.end() ? "" : *(found + 1);
    };
    EXPECT_EQ(arguments.front(), "/usr/bin/ffmpeg");
    EXPECT_EQ(after("-pixel_format"), "bgr0");
    EXPECT_EQ(after("-video_size"), "640x360");
    EXPECT_EQ(after("-framerate"), "60");
    EXPECT_EQ(after("-c:v"), "libx264");
    EXPECT_EQ(after("-pix_fmt"), "yuv420p");
    // Moves the MP4 index to the front of the file, so that playback can start before the whole
    // file has been read.
    EXPECT_EQ(after("-movflags"), "+faststart");
    EXPECT_EQ(after("-c:a"), "");
    // Two inputs, the piped frames and the sound file. after() finds the first -i, so the next
    // check also fixes the frames as the first input.
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-i"), 2);
    EXPECT_EQ(after("-i"), "pipe:0");
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "dir/.sound.wav"), arguments.end());
    EXPECT_EQ(arguments.back(), "dir/.v.partial.mp4");

    settings.video_codec = "ffv1";
    settings.audio_codec = "flac";
    settings.output = "dir/.v.partial.mkv";
    const std::vector<std::string> lossless = ffmpeg_arguments(settings);
    // No pixel format is forced on ffv1, which would otherwise lose colour resolution, and the MP4
    // flag is left out for a Matroska file.
    EXPECT_EQ(std::find(lossless.begin(), lossless.end(), "-pix_fmt"), lossless.end());
    EXPECT_EQ(std::find(lossless.begin(), lossless.end(), "-movflags"), lossless.end());
    EXPECT_NE(std::find(lossless.begin(), lossless.end(), "flac"), lossless.end());
}

}  // namespace
}  // namespace quillmere::tools
