// The sanitizer build of the program itself, closed by a signal or run to its end: a clean run ends
// with 0, the libraries' own leaks being set aside, while a program with the same settings that
// leaks fails.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "process_runner.hpp"

namespace quillmere::test {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds LIMIT{120'000};

// The program on a display of its own, with lavapipe and SDL's disk audio.
class SanitizedRun : public ::testing::Test {
  protected:
    void SetUp() override {
        Result<VirtualDisplay> started = start_virtual_display("640x360x24");
        ASSERT_TRUE(started) << started.error().message();
        display.emplace(std::move(*started));
        audio = std::filesystem::temp_directory_path() /
                ("quillmere-sanitized-" + std::to_string(getpid()) + ".raw");
    }

    // `launcher`, if any, starts the program (it execs it, so the process is the program's).
    void start(std::vector<std::string> launcher = {}) {
        launcher.emplace_back(QUILLMERE_BINARY);
        Result<ChildProcess> started_program = ChildProcess::spawn(
            launcher, {{"DISPLAY", display->name},
                       {"VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"},
                       {"SDL_AUDIODRIVER", "disk"},
                       {"SDL_DISKAUDIOFILE", audio.string()}});
        ASSERT_TRUE(started_program) << started_program.error().message();
        program.emplace(std::move(*started_program));
    }
    void TearDown() override {
        program.reset();
        std::filesystem::remove(audio);
    }

    void expect_clean_end(std::chrono::milliseconds limit) {
        const std::optional<ProcessEnd> end = program->wait(limit);
        const std::string& error_output = program->text(OutputStream::error);
        ASSERT_TRUE(end) << error_output;
        EXPECT_EQ(end->exit_status, 0) << describe(*end) << "\n" << error_output;
        EXPECT_EQ(error_output.find("LeakSanitizer"), std::string::npos) << error_output;
    }

    std::optional<VirtualDisplay> display;
    std::filesystem::path audio;
    std::optional<ChildProcess> program;
};

TEST_F(SanitizedRun, AClosedRunPassesTheLeakCheck) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Closed once it draws: the graphics are made and torn down, the driver loaded and unloaded.
    ASSERT_TRUE(program->wait_for_text(OutputStream::error, "Selected physical device", LIMIT))
        << program->text(OutputStream::error);
    program->send_signal(SIGTERM);
    expect_clean_end(LIMIT);
}

// The run's end leaves the graphics alive until the process ends. The run lasts as long as its
// clock says, however many frames it draws, so it takes only the time the tests beside it leave
// (nice): on a busy machine it draws fewer frames rather than slowing them.
TEST_F(SanitizedRun, ARunThatEndsByItsTimeLimitPassesTheLeakCheck) {
    ASSERT_NO_FATAL_FAILURE(start({"nice", "-n", "10"}));
    expect_clean_end(std::chrono::milliseconds{240'000});
}

TEST(SanitizedProgram, ARealLeakStillFails) {
    Result<ChildProcess> program = ChildProcess::spawn({DELIBERATE_LEAK_BINARY});
    ASSERT_TRUE(program) << program.error().message();
    const std::optional<ProcessEnd> end = program->wait(LIMIT);
    ASSERT_TRUE(end);
    EXPECT_EQ(program->text(OutputStream::output), "allocated\n");
    EXPECT_NE(end->exit_status, 0) << describe(*end);
    EXPECT_NE(program->text(OutputStream::error).find("detected memory leaks"), std::string::npos)
        << program->text(OutputStream::error);
}

}  // namespace
}  // namespace quillmere::test
