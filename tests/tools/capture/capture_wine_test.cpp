// quillmere-capture.exe, the Windows tool (scripts/build-windows.sh), under Wine on lavapipe:
// Wine's Vulkan passes through to this machine's loader, so the two tools draw on one device, and a
// Windows capture holds the pixels of the Linux one for the same options. Wine's Vulkan needs an
// X display even for a device without a window: one virtual display, and one Wine server, serve
// every run of the program. Its video goes through a stand-in for ffmpeg.exe built in the Windows
// tree, which writes a digest of the frames and the sound it was handed in place of a video.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_run.hpp"
#include "png_file.hpp"
#include "process_runner.hpp"
#include "wine_session.hpp"

namespace quillmere::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* LAVAPIPE_DRIVER = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
// Bounds a broken run only; a run takes seconds.
constexpr auto RUN_LIMIT = 300s;

// Standard error with the Windows C runtime's line ends ("\r\n", text mode) read as "\n".
std::string without_carriage_returns(std::string text) {
    std::erase(text, '\r');
    return text;
}

class WindowsCapture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        end_wine_session(QUILLMERE_WINEPREFIX);
        auto started = start_virtual_display("640x360x24");
        ASSERT_TRUE(started.has_value()) << started.error().message();
        display_.emplace(std::move(*started));
    }

    static void TearDownTestSuite() {
        end_wine_session(QUILLMERE_WINEPREFIX);
        display_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(display_.has_value());
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("quillmere-wine-capture-" + std::string(test->name()) + "-" +
                  std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "home");
    }

    void TearDown() override {
        if (!HasFailure()) {
            std::filesystem::remove_all(folder);
        }
    }

    // One run of quillmere-capture.exe; its paths are given as windows_path() makes them.
    [[nodiscard]] CaptureRun run_windows_tool(
        const std::vector<std::string>& arguments,
        const std::vector<EnvironmentChange>& more_environment = {}) const {
        std::vector<std::string> command{QUILLMERE_WINE_RUN, QUILLMERE_WINDOWS_CAPTURE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<EnvironmentChange> environment{
            {"DISPLAY", display_->name},          {"HOME", (folder / "home").string()},
            {"WINEPREFIX", QUILLMERE_WINEPREFIX}, {"VK_DRIVER_FILES", LAVAPIPE_DRIVER},
            {"VK_ICD_FILENAMES", std::nullopt},   {"VK_INSTANCE_LAYERS", std::nullopt}};
        environment.insert(environment.end(), more_environment.begin(), more_environment.end());
        CaptureRun run;
        auto child = ChildProcess::spawn(command, environment);
        if (!child) {
            run.error_output = child.error().message();
            return run;
        }
        run.end = child->wait(RUN_LIMIT);
        run.output = child->text(OutputStream::output);
        run.error_output = without_carriage_returns(child->text(OutputStream::error));
        return run;
    }

    std::filesystem::path folder;

  private:
    static inline std::optional<VirtualDisplay> display_;
};

// The same PNG files, picture for picture: the same names, sizes and pixels.
void expect_same_pictures(const std::filesystem::path& expected,
                          const std::filesystem::path& actual) {
    const std::vector<std::string> names = files_in(expected);
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(files_in(actual), names);
    for (const std::string& name : names) {
        if (std::filesystem::is_directory(expected / name)) {
            continue;
        }
        const auto want = tools::read_png(expected / name);
        const auto got = tools::read_png(actual / name);
        ASSERT_TRUE(want.has_value()) << want.error().message();
        ASSERT_TRUE(got.has_value()) << got.error().message();
        EXPECT_EQ(got->width, want->width) << name;
        EXPECT_EQ(got->height, want->height) << name;
        EXPECT_TRUE(got->pixels == want->pixels) << name << " differs from the Linux tool's";
    }
}

// A still and a span of frames, drawn by one worker and by three, the second into a folder whose
// name is not ASCII (the program's arguments and files in UTF-8 through Windows' wide names).
TEST_F(WindowsCapture, StillsAndFramesHoldTheLinuxToolsPixelsWithOneWorkerOrThree) {
    const auto outputs = [](const std::string& stills, const std::string& frames,
                            const std::string& jobs) {
        return std::vector<std::string>{"--size", "64x36",    "--still", "1.5",    "--stills-dir",
                                        stills,   "--frames", frames,    "--from", "1",
                                        "--to",   "1.05",     "--jobs",  jobs};
    };
    const std::filesystem::path linux_folder = folder / "linux";
    std::filesystem::create_directories(linux_folder);
    const CaptureRun linux_run =
        run_capture_tool(linux_folder,
                         outputs((linux_folder / "out/stills").string(),
                                 (linux_folder / "out/frames").string(), "1"),
                         RUN_LIMIT);
    ASSERT_TRUE(linux_run.end.has_value()) << "the Linux tool did not end";
    ASSERT_EQ(linux_run.end->exit_status, 0) << linux_run.error_output;

    for (const char* const jobs : {"1", "3"}) {
        const std::filesystem::path out =
            folder / (std::string("windows ") + jobs + " \xC3\xA9t\xC3\xA9 \xE5\x86\x99");
        const CaptureRun run = run_windows_tool(
            outputs(windows_path(out / "stills"), windows_path(out / "frames"), jobs));
        ASSERT_TRUE(run.end.has_value()) << "quillmere-capture.exe did not end";
        ASSERT_EQ(run.end->exit_status, 0) << run.error_output;
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        expect_same_pictures(linux_folder / "out", out);
    }
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// FNV-1a, 64 bits, in hexadecimal: the stand-in's digest of what it was handed.
std::string fnv1a_hex(std::string_view bytes) {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        value = (value ^ static_cast<unsigned char>(byte)) * 0x100000001b3ULL;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The samples of a WAVE file: its data chunk.
std::string wave_samples(const std::string& wave) {
    for (std::size_t at = 12; at + 8 <= wave.size();) {
        std::uint32_t size = 0;
        for (int i = 3; i >= 0; --i) {
            size = (size << 8) |
                   static_cast<unsigned char>(wave[at + 4 + static_cast<std::size_t>(i)]);
        }
        if (wave.compare(at, 4, "data") == 0) {
            return wave.substr(at + 8, size);
        }
        at += 8 + size + (size & 1U);
    }
    return {};
}

// The lines of the stand-in's digest that describe what it was handed, not how it was asked.
std::string handed(const std::string& digest) {
    std::string kept;
    std::size_t begin = 0;
    while (begin < digest.size()) {
        const std::size_t end = digest.find('\n', begin);
        const std::string line = digest.substr(begin, end - begin);
        if (!line.starts_with("argument ")) {
            kept += line + "\n";
        }
        begin = end == std::string::npos ? digest.size() : end + 1;
    }
    return kept;
}

// The same video as the Linux tool asks of its encoder: the Linux tool's encoder here is a
// script that keeps the frames and the sound it was handed, the Windows tool's the stand-in.
TEST_F(WindowsCapture, AVideoHandsTheEncoderTheLinuxToolsFramesAndSound) {
    const std::vector<std::string> span{"--size", "64x36", "--from", "1", "--to", "1.05"};
    const std::filesystem::path kept = folder / "linux-encoder";
    std::filesystem::create_directories(kept);
    const std::filesystem::path script = folder / "keeping-encoder";
    std::ofstream(script) << "#!/bin/bash\n"
                             "previous=; inputs=()\n"
                             "for argument in \"$@\"; do\n"
                             "    [ \"$previous\" = -i ] && inputs+=(\"$argument\")\n"
                             "    previous=$argument\n"
                             "done\n"
                             "cat >'"
                          << (kept / "frames").string() << "'\ncp \"${inputs[1]#file:}\" '"
                          << (kept / "sound.wav").string()
                          << "'\noutput=${*: -1}\nprintf video >\"${output#file:}\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::vector<std::string> linux_arguments = span;
    linux_arguments.insert(linux_arguments.end(), {"--ffmpeg", script.string(), "--output",
                                                   (folder / "linux.mp4").string()});
    const CaptureRun linux_run = run_capture_tool(folder, linux_arguments, RUN_LIMIT);
    ASSERT_TRUE(linux_run.end.has_value()) << "the Linux tool did not end";
    ASSERT_EQ(linux_run.end->exit_status, 0) << linux_run.error_output;

    const std::filesystem::path video = folder / "Film \xC3\xA9t\xC3\xA9.mp4";
    std::vector<std::string> arguments = span;
    arguments.insert(arguments.end(), {"--ffmpeg", windows_path(QUILLMERE_WINDOWS_ENCODER),
                                       "--output", windows_path(video)});
    const CaptureRun run = run_windows_tool(arguments);
    ASSERT_TRUE(run.end.has_value()) << "quillmere-capture.exe did not end";
    ASSERT_EQ(run.end->exit_status, 0) << run.error_output;

    const std::string frames = contents(kept / "frames");
    const std::string samples = wave_samples(contents(kept / "sound.wav"));
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(handed(contents(video)), "frames " + std::to_string(frames.size() / (64 * 36 * 4)) +
                                           "\nvideo " + fnv1a_hex(frames) + "\nsound-bytes " +
                                           std::to_string(samples.size()) + "\nsound " +
                                           fnv1a_hex(samples) + "\n");
    EXPECT_EQ(frames.size(), std::size_t{4} * 64 * 36 * 4);  // frames 60 to 63
    // The video was written under a hidden name beside it, in the user's own letters.
    EXPECT_NE(contents(video).find("argument file:" + windows_path(folder) +
                                   "\\.Film \xC3\xA9t\xC3\xA9.partial-"),
              std::string::npos)
        << contents(video);
}

// An encoder's failure is told in its own words, with the hidden name it was given for the video
// put back as the user's, and leaves nothing behind.
TEST_F(WindowsCapture, AFailedEncoderIsReportedInTheUsersNames) {
    std::filesystem::create_directories(folder / "out");
    const std::filesystem::path video = folder / "out" / "Film \xC3\xA9t\xC3\xA9.mkv";
    const CaptureRun run =
        run_windows_tool({"--size", "64x36", "--from", "1", "--to", "1.02", "--ffmpeg",
                          windows_path(QUILLMERE_WINDOWS_ENCODER), "--output", windows_path(video)},
                         {{"QUILLMERE_STAND_IN_FAILURE", "Invalid argument"}});
    ASSERT_TRUE(run.end.has_value()) << "quillmere-capture.exe did not end";
    EXPECT_EQ(run.end->exit_status, 1) << run.error_output;
    const std::string shown = windows_path(video);
    EXPECT_NE(run.error_output.find("could not make the video " + shown + ": " + shown +
                                    ": Invalid argument"),
              std::string::npos)
        << run.error_output;
    EXPECT_NE(run.error_output.find("encoder_stand_in.exe failed with exit status 1"),
              std::string::npos)
        << run.error_output;
    EXPECT_EQ(run.error_output.find(".partial-"), std::string::npos) << run.error_output;
    EXPECT_EQ(files_in(folder / "out"), std::vector<std::string>{}) << run.error_output;
}

}  // namespace
}  // namespace quillmere::test
