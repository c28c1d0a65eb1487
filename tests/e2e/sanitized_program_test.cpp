// The sanitizer build of the program itself, closed by a signal: a clean run ends with 0, the
// libraries' own leaks being set aside, while a program with the same settings that leaks fails.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "process_runner.hpp"

namespace quillmere::test {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds LIMIT{120'000};

TEST(SanitizedProgram, AClosedRunPassesTheLeakCheck) {
    Result<VirtualDisplay> display = start_virtual_display("640x360x24");
    ASSERT_TRUE(display) << display.error().message();
    const std::filesystem::path audio =
        std::filesystem::temp_directory_path() /
        ("quillmere-sanitized-" + std::to_string(getpid()) + ".raw");
    Result<ChildProcess> program = ChildProcess::spawn(
        {QUILLMERE_BINARY}, {{"DISPLAY", display->name},
                             {"VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"},
                             {"SDL_AUDIODRIVER", "disk"},
                             {"SDL_DISKAUDIOFILE", audio.string()}});
    ASSERT_TRUE(program) << program.error().message();
    // Closed once it draws: the graphics are made and torn down, the driver loaded and unloaded.
    ASSERT_TRUE(program->wait_for_text(OutputStream::error, "Selected physical device", LIMIT))
        << program->text(OutputStream::error);
    program->send_signal(SIGTERM);
    const std::optional<ProcessEnd> end = program->wait(LIMIT);
    std::filesystem::remove(audio);
    ASSERT_TRUE(end) << program->text(OutputStream::error);
    EXPECT_EQ(end->exit_status, 0) << describe(*end) << "\n" << program->text(OutputStream::error);
    EXPECT_EQ(program->text(OutputStream::error).find("LeakSanitizer"), std::string::npos);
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
