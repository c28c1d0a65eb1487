// quillmere-capture run as a process: a short video with its sound, the failures that must leave
// nothing behind, and an interrupted capture. The validation layer is forced on in every run.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_run.hpp"

namespace quillmere::test {
namespace {

using namespace std::chrono_literals;

// Gives each test a folder of its own under the system's temporary directory. The test name and
// process id in it keep tests that run side by side apart.
class CaptureTool : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder =
            std::filesystem::temp_directory_path() /
            ("quillmere-capture-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
        // An earlier process with the same id may have left a folder, and leftovers would spoil
        // the comparison of its contents.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // After a failure the folder stays, so the files can be looked at.
        if (!HasFailure()) {
            std::filesystem::remove_all(folder);
        }
    }

    // ffprobe's description of the file: one "key=value" line per field.
    [[nodiscard]] std::string probe(const std::filesystem::path& file) const {
        auto run = ChildProcess::spawn({"ffprobe", "-v", "error", "-show_entries",
                                        "stream=codec_type,codec_name,width,height,nb_frames,"
                                        "sample_rate:format=duration",
                                        "-of", "default=noprint_wrappers=1", file.string()});
        if (!run) {
            return run.error().message();
        }
        // The way ffprobe ends is not checked here; a probe that went wrong shows as missing
        // fields in the caller.
        static_cast<void>(run->wait(60s));
        return run->text(OutputStream::output);
    }

    std::filesystem::path folder;
};

TEST_F(CaptureTool, MakesAVideoWithItsSoundStillsAndFramesWithoutValidationMessages) {
    // Two frames a second keep the run short: the 75 s take 151 frames instead of the 4501 at the
    // default rate.
    const CaptureRun run = run_capture_tool(
        folder,
        {"--size", "160x90", "--fps", "2", "--output", (folder / "v.mp4").string(), "--still", "30",
         "--stills-dir", (folder / "stills").string(), "--frames", (folder / "frames").string()},
        600s);
    ASSERT_TRUE(run.end);
    ASSERT_EQ(*run.end, (ProcessEnd{0, std::nullopt})) << run.error_output;
    EXPECT_TRUE(run.layer_loaded) << run.error_output;
    std::printf("[ VALIDATION ] video, still and frames capture: %zu messages\n",
                run.validation_messages.size());
    EXPECT_TRUE(run.validation_messages.empty()) << run.output;
    // Only what was asked for, no temporary file: the video, the still and all 151 frames.
    std::vector<std::string> expected{"frames"};
    for (int frame = 0; frame < 151; ++frame) {
        char name[32];
        // Six digits with leading zeros make the order by name the order by number. A name is 23
        // characters long, which fits the buffer with its terminating null.
        std::snprintf(name, sizeof name, "frames/frame-%06d.png", frame);
        expected.emplace_back(name);
    }
    expected.insert(expected.end(), {"stills", "stills/still-30.000.png", "v.mp4"});
    // The comparison minds the order: names ascend, with a directory before what is in it.
    EXPECT_EQ(files_in(folder), expected);
    // The progress ends with the last of the 151 frames (75 * 2 + 1).
    EXPECT_NE(run.error_output.find("151/151 frames  100.0%"), std::string::npos)
        << run.error_output;

    const std::string streams = probe(folder / "v.mp4");
    for (const char* field :
         {"codec_name=h264", "codec_type=video", "width=160", "height=90", "nb_frames=151",
          "codec_name=aac", "codec_type=audio", "sample_rate=48000"}) {
        EXPECT_NE(streams.find(field), std::string::npos) << field << " in\n" << streams;
    }
    // 151 frames at 2 a second: 75.5 s, give or take the sound's last packet.
    const std::size_t duration = streams.find("duration=");
    ASSERT_NE(duration, std::string::npos) << streams;
    // Skips the 9 characters of "duration="; std::stod stops at the line end by itself.
    EXPECT_NEAR(std::stod(streams.substr(duration + 9)), 75.5, 0.2) << streams;
}

TEST_F(CaptureTool, AFailureLeavesNothingBehindAndSaysWhy) {
    const struct {
        // Names the case in failure messages and also its folder, so the paths handed to the tool
        // contain spaces.
        const char* what;
        std::vector<std::string> arguments;
        // 2 when the command line or the plan made from it is refused, 1 when the capture fails
        // after that.
        int status;
        std::string message;
    } cases[] = {
        {"no ffmpeg",
         {"--ffmpeg", "/nonexistent/ffmpeg", "--still", "1"},
         1,
         "Error: could not start /nonexistent/ffmpeg: No such file or directory"},
        {"an encoder ffmpeg does not have", {"--codec", "no-such-encoder"}, 1, "Error: ffmpeg "},
        {"a still after the run",
         {"--still", "80"},
         2,
         "quillmere-capture: --still 80: the run's frames span 0 to 75 s"},
        {"an unknown option",
         {"--colour", "red"},
         2,
         "quillmere-capture: unknown option \"--colour\""},
    };
    for (const auto& [what, extra, status, message] : cases) {
        SCOPED_TRACE(what);
        const std::filesystem::path place = folder / what;
        std::filesystem::create_directories(place);
        std::vector<std::string> arguments{"--size",       "160x90",
                                           "--fps",        "1",
                                           "--output",     (place / "v.mp4").string(),
                                           "--frames",     (place / "frames").string(),
                                           "--stills-dir", (place / "stills").string()};
        // Added at the end, which works because no case repeats an option of the common list; a
        // second --output, for one, would be refused as given twice.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const CaptureRun run = run_capture_tool(place, arguments, 300s);
        ASSERT_TRUE(run.end);
        EXPECT_EQ(*run.end, (ProcessEnd{status, std::nullopt})) << run.error_output;
        EXPECT_NE(run.error_output.find(message), std::string::npos) << run.error_output;
        // Folders count as well, so no empty frames or stills folder may remain. front() is
        // evaluated only when the check fails, and then there is a first entry.
        EXPECT_TRUE(files_in(place).empty()) << files_in(place).front();
        EXPECT_TRUE(run.validation_messages.empty()) << run.output;
    }
}

TEST_F(CaptureTool, AnInterruptedCaptureEndsAtOnceAndLeavesNothing) {
    // Started directly, because the signal has to be sent while the capture is running. No --fps
    // is given, so the run has 4501 frames and is far from its end at the first progress line.
    // VK_DRIVER_FILES makes the Vulkan loader use Mesa's software driver.
    auto child =
        ChildProcess::spawn({QUILLMERE_CAPTURE_BINARY, "--size", "160x90", "--output",
                             (folder / "v.mp4").string(), "--frames", (folder / "frames").string()},
                            {{"VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"}});
    ASSERT_TRUE(child) << child.error().message();
    // Its first progress line comes after 5 s of frames, with files being written.
    ASSERT_TRUE(child->wait_for_text(OutputStream::error, "frames", 120s))
        << child->text(OutputStream::error);
    child->send_signal(SIGTERM);
    const auto end = child->wait(60s);
    ASSERT_TRUE(end);
    // A status and no signal: the tool handled SIGTERM and exited by itself. Dying of the signal
    // would be reported as a signal instead.
    EXPECT_EQ(*end, (ProcessEnd{1, std::nullopt}));
    EXPECT_NE(child->text(OutputStream::error).find("Error: interrupted"), std::string::npos)
        << child->text(OutputStream::error);
    EXPECT_TRUE(files_in(folder).empty()) << files_in(folder).front();
}

}  // namespace
}  // namespace quillmere::test
