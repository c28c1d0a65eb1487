// quillmere-capture run as a process: a short video with its sound, the failures that must leave
// nothing behind, and an interrupted capture. The validation layer is forced on in every run.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture_run.hpp"
#include "finish_within.hpp"

namespace quillmere::test {
namespace {

using namespace std::chrono_literals;

class CaptureTool : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder =
            std::filesystem::temp_directory_path() /
            ("quillmere-capture-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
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
        static_cast<void>(run->wait(60s));
        return run->text(OutputStream::output);
    }

    std::filesystem::path folder;
};

// The video's name is relative and has colons, in its folder too (where the sound track is
// written for ffmpeg), which ffmpeg must not read as protocols.
TEST_F(CaptureTool, MakesAVideoWithItsSoundStillsAndFramesWithoutValidationMessages) {
    std::filesystem::create_directories(folder / "take:1");
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const CaptureRun run = run_capture_tool(
        folder,
        {"--size", "160x90", "--fps", "2", "--output", "take:1/v:1.mp4", "--still", "30",
         "--stills-dir", (folder / "stills").string(), "--frames", (folder / "frames").string()},
        600s);
    std::filesystem::current_path(working);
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
        std::snprintf(name, sizeof name, "frames/frame-%06d.png", frame);
        expected.emplace_back(name);
    }
    expected.insert(expected.end(),
                    {"stills", "stills/still-30.000.png", "take:1", "take:1/v:1.mp4"});
    EXPECT_EQ(files_in(folder), expected);
    // The progress ends with the last of the 151 frames (75 * 2 + 1).
    EXPECT_NE(run.error_output.find("151/151 frames  100.0%"), std::string::npos)
        << run.error_output;

    const std::string streams = probe(folder / "take:1" / "v:1.mp4");
    for (const char* field :
         {"codec_name=h264", "codec_type=video", "width=160", "height=90", "nb_frames=151",
          "codec_name=aac", "codec_type=audio", "sample_rate=48000"}) {
        EXPECT_NE(streams.find(field), std::string::npos) << field << " in\n" << streams;
    }
    // 151 frames at 2 a second: 75.5 s, give or take the sound's last packet.
    const std::size_t duration = streams.find("duration=");
    ASSERT_NE(duration, std::string::npos) << streams;
    EXPECT_NEAR(std::stod(streams.substr(duration + 9)), 75.5, 0.2) << streams;
}

TEST_F(CaptureTool, AFailureLeavesNothingBehindAndSaysWhy) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {"no ffmpeg",
         {"--ffmpeg", "/nonexistent/ffmpeg", "--still", "1"},
         1,
         "Error: could not start /nonexistent/ffmpeg: No such file or directory"},
        // ffmpeg's own reason, with the user's file ("PLACE" stands for the case's folder).
        {"an encoder ffmpeg does not have",
         {"--codec", "no-such-encoder"},
         1,
         "Error: could not make the video PLACE/v.mp4: Unknown encoder 'no-such-encoder'\n"},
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
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const CaptureRun run = run_capture_tool(place, arguments, 300s);
        ASSERT_TRUE(run.end);
        EXPECT_EQ(*run.end, (ProcessEnd{status, std::nullopt})) << run.error_output;
        std::string said = message;
        if (const std::size_t at = said.find("PLACE"); at != std::string::npos) {
            said.replace(at, 5, place.string());
        }
        EXPECT_NE(run.error_output.find(said), std::string::npos) << run.error_output;
        EXPECT_TRUE(files_in(place).empty()) << files_in(place).front();
        EXPECT_TRUE(run.validation_messages.empty()) << run.output;
    }
}

TEST_F(CaptureTool, AnInterruptedCaptureEndsAtOnceAndLeavesNothing) {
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
    // After clearing up, by the signal itself, so that a shell running it in a loop stops too.
    EXPECT_EQ(*end, (ProcessEnd{std::nullopt, SIGTERM})) << describe(*end);
    EXPECT_NE(child->text(OutputStream::error).find("Error: interrupted"), std::string::npos)
        << child->text(OutputStream::error);
    EXPECT_TRUE(files_in(folder).empty()) << files_in(folder).front();
}

// A stand-in for ffmpeg in `folder`: it writes its process id to `pid`, ignores the signals a
// capture gets, then runs `body`; exec keeps the id, so the test watches the very process the
// frames are piped to.
std::string fake_ffmpeg(const std::filesystem::path& folder, const std::string& body) {
    const std::filesystem::path path = folder / "fake-ffmpeg";
    std::ofstream(path) << "#!/bin/sh\necho $$ > '" << (folder / "pid").string()
                        << "'\ntrap '' TERM INT HUP\n"
                        << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

int pid_in(const std::filesystem::path& file, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int pid = 0;
    while (pid == 0 && std::chrono::steady_clock::now() < deadline) {
        std::ifstream(file) >> pid;
        std::this_thread::sleep_for(50ms);
    }
    return pid;
}

bool process_gone(int pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

const std::vector<EnvironmentChange> LAVAPIPE_ONLY{
    {"VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"}};

// Whatever ffmpeg does, a signal ends the capture at once, with nothing left behind: one that
// never reads its input (the tool is blocked writing the second frame), and one that reads it all
// and never exits (the tool waits for it after the last frame, here of the run's last seconds).
TEST_F(CaptureTool, ASignalEndsTheCaptureWhateverFfmpegDoes) {
    const struct {
        const char* what;
        const char* ffmpeg;
        const char* fps;
        const char* from;
        const char* ready;  // on standard error once the tool is waiting on ffmpeg
        int signal;
    } cases[] = {
        {"SIGTERM, ffmpeg not reading", "exec sleep 1000", "60", "0", "", SIGTERM},
        {"SIGINT, ffmpeg not reading", "exec sleep 1000", "60", "0", "", SIGINT},
        {"SIGHUP, ffmpeg not reading", "exec sleep 1000", "60", "0", "", SIGHUP},
        {"SIGHUP, ffmpeg never exiting", "cat > /dev/null; exec sleep 1000", "1", "72",
         "4/4 frames  100.0%", SIGHUP},
    };
    for (const auto& [what, ffmpeg, fps, from, ready, signal] : cases) {
        SCOPED_TRACE(what);
        const std::filesystem::path place = folder / std::to_string(signal) / fps;
        const std::filesystem::path tools = place / "tools";
        const std::filesystem::path out = place / "out";
        std::filesystem::create_directories(tools);
        std::filesystem::create_directories(out);
        auto child = ChildProcess::spawn(
            {QUILLMERE_CAPTURE_BINARY, "--size", "160x90", "--fps", fps, "--from", from, "--output",
             (out / "v.mp4").string(), "--ffmpeg", fake_ffmpeg(tools, ffmpeg)},
            LAVAPIPE_ONLY);
        ASSERT_TRUE(child) << child.error().message();
        const int ffmpeg_pid = pid_in(tools / "pid", 120s);
        ASSERT_GT(ffmpeg_pid, 0) << child->text(OutputStream::error);
        if (*ready != '\0') {
            ASSERT_TRUE(child->wait_for_text(OutputStream::error, ready, 300s))
                << child->text(OutputStream::error);
        }
        std::this_thread::sleep_for(1s);  // well into the wait on ffmpeg
        const auto sent = std::chrono::steady_clock::now();
        child->send_signal(signal);
        const auto end = child->wait(60s);
        ASSERT_TRUE(end) << "the capture did not end";
        std::printf("[ SIGNAL ] %s: ended %.2f s after the signal\n", what,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
        EXPECT_EQ(*end, (ProcessEnd{std::nullopt, signal})) << describe(*end);
        EXPECT_NE(child->text(OutputStream::error).find("Error: interrupted"), std::string::npos)
            << child->text(OutputStream::error);
        EXPECT_TRUE(files_in(out).empty()) << files_in(out).front();
        EXPECT_TRUE(process_gone(ffmpeg_pid));
    }
}

// Started with SIGHUP ignored (nohup), the capture goes on when its terminal closes; the signals
// it does hear still end it. ffmpeg never reads, so the tool is waiting on it throughout.
TEST_F(CaptureTool, ASignalIgnoredWhenTheToolStartsStaysIgnored) {
    const std::filesystem::path out = folder / "out";
    std::filesystem::create_directories(out);
    auto child = ChildProcess::spawn(
        {"sh", "-c", "trap '' HUP; exec \"$0\" \"$@\"", QUILLMERE_CAPTURE_BINARY, "--size",
         "160x90", "--output", (out / "v.mp4").string(), "--ffmpeg",
         fake_ffmpeg(folder, "exec sleep 1000")},
        LAVAPIPE_ONLY);
    ASSERT_TRUE(child) << child.error().message();
    ASSERT_GT(pid_in(folder / "pid", 120s), 0) << child->text(OutputStream::error);
    child->send_signal(SIGHUP);
    // Heard, it ends within a second (see above); ignored, the capture goes on.
    EXPECT_FALSE(child->wait(2s)) << child->text(OutputStream::error);
    child->send_signal(SIGTERM);
    const auto end = child->wait(60s);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, (ProcessEnd{std::nullopt, SIGTERM})) << describe(*end);
    EXPECT_TRUE(files_in(out).empty()) << files_in(out).front();
}

// SIGKILL leaves no time for clearing up: ffmpeg dies with the tool (it would otherwise make a
// whole-looking video of the frames it had), and the next capture into the folder removes the
// partial files the killed one left.
TEST_F(CaptureTool, FfmpegDiesWithAKilledCaptureAndTheNextOneClearsItsFiles) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the orphan comes here to be reaped
    const std::filesystem::path out = folder / "out";
    std::filesystem::create_directories(out);
    auto child = ChildProcess::spawn(
        {QUILLMERE_CAPTURE_BINARY, "--size", "160x90", "--output", (out / "v.mp4").string(),
         "--ffmpeg", fake_ffmpeg(folder, "exec sleep 1000")},
        LAVAPIPE_ONLY);
    ASSERT_TRUE(child) << child.error().message();
    const int ffmpeg_pid = pid_in(folder / "pid", 120s);
    ASSERT_GT(ffmpeg_pid, 0);
    child->send_signal(SIGKILL);
    ASSERT_TRUE(child->wait(60s));
    const auto orphan = finish_within(HANG_LIMIT, [ffmpeg_pid] {
        int status = 0;
        return ::waitpid(ffmpeg_pid, &status, 0) == ffmpeg_pid && WIFSIGNALED(status);
    });
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(orphan) << "ffmpeg outlived the killed capture";
    EXPECT_TRUE(*orphan);
    ASSERT_FALSE(files_in(out).empty());  // the killed capture's sound track
    EXPECT_TRUE(files_in(out).front().starts_with(".soundtrack.wav.partial-")) << files_in(out)[0];

    // The next capture into the folder fails at once (its ffmpeg reads nothing and fails, on the
    // file it was given, as on a full disk) and leaves nothing; ffmpeg's reason is reported with
    // the user's file in place of the hidden one ffmpeg was given.
    std::ofstream(out / "kept.txt") << "the user's";
    const std::string full_disk = fake_ffmpeg(
        folder, "for last; do :; done\necho \"$last: No space left on device\" >&2\nexit 1");
    const CaptureRun next = run_capture_tool(
        folder, {"--size", "160x90", "--output", (out / "v.mp4").string(), "--ffmpeg", full_disk},
        300s);
    ASSERT_TRUE(next.end);
    EXPECT_EQ(*next.end, (ProcessEnd{1, std::nullopt})) << next.error_output;
    const std::string video = (out / "v.mp4").string();
    EXPECT_NE(next.error_output.find("Error: could not make the video " + video + ": " + video +
                                     ": No space left on device\n"),
              std::string::npos)
        << next.error_output;
    EXPECT_EQ(files_in(out), std::vector<std::string>{"kept.txt"});
}

// Outputs the tool cannot make are refused before any device is made: with no driver at all, a
// run that went that far would fail with status 1 instead.
TEST_F(CaptureTool, BadOutputsAreRefusedBeforeAnythingIsDrawn) {
    std::filesystem::create_directories(folder / "dir.mp4");
    std::filesystem::create_directories(folder / "earlier");
    std::ofstream(folder / "file") << "the user's";
    std::ofstream(folder / "earlier" / "frame-000000.png") << "an earlier frame";
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--output", (folder / "dir.mp4").string()}, "is a directory"},
        {{"--output", (folder / "v.gif").string()}, "names a picture, not a video: use --still"},
        {{"--output", (folder / "v.png").string()}, "names a picture, not a video: use --still"},
        {{"--output", (folder / "v.xyz").string()}, "has an unknown video extension"},
        {{"--output", (folder / "v").string()}, "has no extension"},
        {{"--frames", (folder / "earlier").string()},
         "holds 1 frame files of an earlier capture (frame-000000.png, ...): give --replace"},
        {{"--still", "-0"}, "--still: expected seconds into the run"},
        {{"--frames", (folder / "file").string()}, "is not a directory"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments.back());
        std::vector<std::string> command{QUILLMERE_CAPTURE_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto child = ChildProcess::spawn(command, {{"VK_DRIVER_FILES", "/nonexistent/icd.json"}});
        ASSERT_TRUE(child);
        const auto end = child->wait(60s);
        ASSERT_TRUE(end);
        EXPECT_EQ(*end, (ProcessEnd{2, std::nullopt}));
        EXPECT_NE(child->text(OutputStream::error).find(message), std::string::npos)
            << child->text(OutputStream::error);
    }
    EXPECT_EQ(files_in(folder),
              (std::vector<std::string>{"dir.mp4", "earlier", "earlier/frame-000000.png", "file"}));
}

TEST_F(CaptureTool, NoVulkanDriverIsSaidPlainly) {
    auto no_driver = ChildProcess::spawn(
        {QUILLMERE_CAPTURE_BINARY, "--still", "1", "--stills-dir", folder.string()},
        {{"VK_DRIVER_FILES", "/nonexistent/icd.json"}, {"VK_ICD_FILENAMES", std::nullopt}});
    ASSERT_TRUE(no_driver);
    const auto end = no_driver->wait(60s);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, (ProcessEnd{1, std::nullopt}));
    const std::string said = no_driver->text(OutputStream::error);
    EXPECT_NE(said.find("Error: No Vulkan driver or device was found.\n\nCaused by:\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("The requested version of Vulkan is not supported"), std::string::npos)
        << said;
}

TEST_F(CaptureTool, PrintsItsVersion) {
    auto printed = ChildProcess::spawn({QUILLMERE_CAPTURE_BINARY, "--version"});
    ASSERT_TRUE(printed) << printed.error().message();
    const auto end = printed->wait(30s);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, (ProcessEnd{0, std::nullopt})) << printed->text(OutputStream::error);
    EXPECT_EQ(printed->text(OutputStream::output),
              std::string("quillmere-capture ") + QUILLMERE_PROJECT_VERSION + "\n");
}

// Runs "$0" "$1" with its standard output a pipe whose reader has gone, made of a FIFO in "$2".
constexpr const char* TO_A_PIPE_NOBODY_READS =
    "fifo=\"$2/nobody$1\"; mkfifo \"$fifo\" && exec 4<>\"$fifo\" 5>\"$fifo\" 4<&- && "
    "exec \"$0\" \"$1\" >&5 5>&-";

// A help or version text that could not be written is a failure, not a success.
TEST_F(CaptureTool, AnUnprintableHelpOrVersionIsAnError) {
    const struct {
        const char* what;
        std::vector<std::string> command;
        std::vector<int> closed;
        const char* message;
    } cases[] = {
        {"the help to a full disk",
         {"sh", "-c", "exec \"$0\" --help > /dev/full", QUILLMERE_CAPTURE_BINARY},
         {},
         "Error: Could not write the help to standard output: No space left on device"},
        {"the help to a closed output",
         {QUILLMERE_CAPTURE_BINARY, "--help"},
         {1},
         "Error: standard output is closed"},
        {"the version to a full disk",
         {"sh", "-c", "exec \"$0\" --version > /dev/full", QUILLMERE_CAPTURE_BINARY},
         {},
         "Error: Could not write the version to standard output: No space left on device"},
        {"the version to a closed output",
         {QUILLMERE_CAPTURE_BINARY, "--version"},
         {1},
         "Error: standard output is closed"},
        // `quillmere-capture --help | true`, without the race: the pipe's only reader is closed
        // before the tool starts.
        {"the help to a pipe nobody reads",
         {"sh", "-c", TO_A_PIPE_NOBODY_READS, QUILLMERE_CAPTURE_BINARY, "--help", folder.string()},
         {},
         "Error: Could not write the help to standard output: Broken pipe"},
        {"the version to a pipe nobody reads",
         {"sh", "-c", TO_A_PIPE_NOBODY_READS, QUILLMERE_CAPTURE_BINARY, "--version",
          folder.string()},
         {},
         "Error: Could not write the version to standard output: Broken pipe"},
    };
    for (const auto& [what, command, closed, message] : cases) {
        SCOPED_TRACE(what);
        auto child = ChildProcess::spawn(command, {}, closed);
        ASSERT_TRUE(child) << child.error().message();
        const auto end = child->wait(60s);
        ASSERT_TRUE(end);
        EXPECT_EQ(*end, (ProcessEnd{1, std::nullopt}));
        EXPECT_NE(child->text(OutputStream::error).find(message), std::string::npos)
            << child->text(OutputStream::error);
    }
}

}  // namespace
}  // namespace quillmere::test
