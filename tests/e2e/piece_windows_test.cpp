// Runs of the Windows program, quillmere.exe, under Wine on a small virtual display: Wine's
// Vulkan passes through to this machine's loader, so the device is lavapipe and the Khronos
// validation layer is forced on from outside as for the Linux program. The soundtrack plays
// through the Windows audio path (WASAPI) into Wine's ALSA output, pointed at a null device, or
// into SDL's disk driver where a test listens to what was played.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "piece_checks.hpp"
#include "piece_display.hpp"
#include "process_runner.hpp"
#include "wine_session.hpp"

namespace quillmere::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t SCREEN_WIDTH = 640;
constexpr std::uint32_t SCREEN_HEIGHT = 360;
constexpr const char* LAVAPIPE = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
constexpr const char* WINDOW_TITLE = "Tolmar #1";
// The disk driver gets what the program asks for: 32-bit float stereo at 22,050 Hz.
constexpr std::size_t DISK_BYTES_PER_SECOND = 22050 * 2 * 4;

class WindowsPieceRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(end_wine_session(QUILLMERE_WINEPREFIX));
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("quillmere-wine-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "vk_layer_settings.txt") << LAYER_SETTINGS;
        // Wine's WASAPI plays through ALSA's default device: here, one that discards everything.
        std::ofstream(folder / ".asoundrc") << "pcm.!default { type null }\n";
        auto started = test::start_virtual_display(std::to_string(SCREEN_WIDTH) + "x" +
                                                   std::to_string(SCREEN_HEIGHT) + "x24");
        ASSERT_TRUE(started.has_value()) << started.error().message();
        display.emplace(std::move(*started));
        environment = {
            {"DISPLAY", display->name},
            {"HOME", folder.string()},
            {"WINEPREFIX", QUILLMERE_WINEPREFIX},
            {"VK_DRIVER_FILES", LAVAPIPE},
            {"VK_ICD_FILENAMES", std::nullopt},
            {"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"},
            {"VK_LAYER_SETTINGS_PATH", (folder / "vk_layer_settings.txt").string()},
            {"VK_LOADER_DEBUG", "layer"},  // proves on standard error that the layer was loaded
            // Named, so that a start on another of SDL's Windows drivers cannot pass unseen.
            {"SDL_AUDIODRIVER", "wasapi"},
        };
    }

    void TearDown() override {
        piece.reset();
        end_wine_session(QUILLMERE_WINEPREFIX);
        display.reset();
        if (!HasFailure()) {
            std::filesystem::remove_all(folder);
        }
    }

    void play_into_file() {
        environment.push_back({"SDL_AUDIODRIVER", "disk"});
        environment.push_back({"SDL_DISKAUDIOFILE", recording().string()});
    }

    [[nodiscard]] std::filesystem::path recording() const { return folder / "soundtrack.raw"; }

    void start() {
        auto spawned =
            test::ChildProcess::spawn({QUILLMERE_WINE_RUN, QUILLMERE_WINDOWS_BINARY}, environment);
        ASSERT_TRUE(spawned.has_value()) << spawned.error().message();
        piece.emplace(std::move(*spawned));
    }

    // As Explorer starts it, through ShellExecute: no console and no standard handles, so its
    // standard error leads nowhere. start /wait ends with the program's exit status.
    void start_as_from_explorer() {
        auto spawned = test::ChildProcess::spawn(
            {QUILLMERE_WINE_RUN, "start", "/wait", "/unix", QUILLMERE_WINDOWS_BINARY}, environment);
        ASSERT_TRUE(spawned.has_value()) << spawned.error().message();
        piece.emplace(std::move(*spawned));
    }

    struct WindowPlace {
        std::string id;
        std::uint32_t x = 0, y = 0, width = 0, height = 0;
    };

    // What xdotool prints, or nothing when it failed.
    [[nodiscard]] std::optional<std::string> xdotool_output(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        auto run = test::ChildProcess::spawn(arguments, {{"DISPLAY", display->name}});
        if (!run) {
            return std::nullopt;
        }
        const auto end = run->wait(30s);
        if (!end || end->exit_status != 0) {
            return std::nullopt;
        }
        return run->text(test::OutputStream::output);
    }

    // The window titled as the piece but smaller than the screen: a message box of the program.
    [[nodiscard]] std::optional<WindowPlace> find_report_box() {
        const auto ids =
            xdotool_output({"search", "--name", std::string("^") + WINDOW_TITLE + "$"});
        std::istringstream listed(ids.value_or(""));
        for (std::string id; std::getline(listed, id);) {
            const auto shell = xdotool_output({"getwindowgeometry", "--shell", id});
            WindowPlace place{.id = id};
            if (!shell || std::sscanf(shell->c_str(), "WINDOW=%*u X=%u Y=%u WIDTH=%u HEIGHT=%u",
                                      &place.x, &place.y, &place.width, &place.height) != 4) {
                continue;
            }
            if (place.width < SCREEN_WIDTH && place.x + place.width <= SCREEN_WIDTH &&
                place.y + place.height <= SCREEN_HEIGHT) {
                return place;
            }
        }
        return std::nullopt;
    }

    bool still_running_after(std::chrono::milliseconds pause) {
        return !piece->wait(pause).has_value();
    }

    // Standard error with the Windows C runtime's line ends ("\r\n", text mode) read as "\n".
    [[nodiscard]] std::string error_output() const {
        std::string text = piece->text(test::OutputStream::error);
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at)) {
            text.erase(at, 1);
        }
        return text;
    }

    std::optional<std::string> wait_for_window() {
        for (int attempt = 0; attempt < 600 && still_running_after(100ms); ++attempt) {
            if (auto window = find_window(display->name, WINDOW_TITLE)) {
                return window;
            }
        }
        return std::nullopt;
    }

    template <typename Wanted>
    std::optional<Picture> screenshot_until(const std::string& name, int attempts, Wanted wanted) {
        std::optional<Picture> picture;
        for (int attempt = 0; attempt < attempts && still_running_after(1s); ++attempt) {
            picture = screenshot(display->name, folder / (name + ".png"));
            if (picture && wanted(*picture)) {
                break;
            }
        }
        return picture;
    }

    // Closes the window the way Windows asks a program to: taskkill without /F posts WM_CLOSE to
    // the program's top-level windows.
    void close_window() {
        ASSERT_TRUE(still_running_after(0ms)) << error_output();
        auto taskkill = test::ChildProcess::spawn(
            {QUILLMERE_WINE_RUN, "taskkill", "/IM", "quillmere.exe"}, environment);
        ASSERT_TRUE(taskkill.has_value()) << taskkill.error().message();
        const auto asked = taskkill->wait(60s);
        ASSERT_TRUE(asked.has_value()) << "taskkill did not end";
        EXPECT_EQ(asked->exit_status, 0) << taskkill->text(test::OutputStream::output)
                                         << taskkill->text(test::OutputStream::error);
    }

    void expect_no_validation_message() const {
        EXPECT_NE(error_output().find(LAYER_LOADED), std::string::npos)
            << "the validation layer was not loaded\n"
            << error_output();
        EXPECT_EQ(error_output().find("Fatal error"), std::string::npos) << error_output();
        const std::vector<std::string> messages =
            validation_messages(piece->text(test::OutputStream::output));
        EXPECT_TRUE(messages.empty()) << messages.size() << " validation messages:\n"
                                      << joined(messages);
        std::cout << "validation messages: " << messages.size() << "\n";
    }

    std::filesystem::path folder;
    std::optional<test::VirtualDisplay> display;
    std::vector<test::EnvironmentChange> environment;
    std::optional<test::ChildProcess> piece;
};

TEST_F(WindowsPieceRun, DrawsTheFieldThenClosesOnTheWindowsCloseMessage) {
    start();
    ASSERT_TRUE(wait_for_window()) << error_output();

    const auto field = screenshot_until("field", 60, [](const Picture& picture) {
        return static_cast<bool>(shows_field(picture, SCREEN_WIDTH, SCREEN_HEIGHT));
    });
    ASSERT_TRUE(field.has_value()) << error_output();
    EXPECT_TRUE(shows_field(*field, SCREEN_WIDTH, SCREEN_HEIGHT)) << error_output();

    const auto later = screenshot_until("later", 30, [&](const Picture& picture) {
        return changed_fraction(*field, picture, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT) > 0.05;
    });
    ASSERT_TRUE(later.has_value());
    EXPECT_GT(changed_fraction(*field, *later, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), 0.05);

    // The log reaches the pipe while the program runs, not only when it ends: a run that hangs or
    // is killed keeps it.
    ASSERT_TRUE(still_running_after(0ms));
    EXPECT_NE(error_output().find("quillmere > Tolmar #1\n"), std::string::npos) << error_output();

    // The close sequence runs to its end: status 0, and the layer sees every object released.
    close_window();
    const auto end = piece->wait(60s);
    ASSERT_TRUE(end.has_value()) << "no exit after the close message\n" << error_output();
    EXPECT_EQ(end->exit_status, 0) << test::describe(*end) << "\n" << error_output();
    expect_no_validation_message();
}

TEST_F(WindowsPieceRun, EndsByItselfAfterTheRunTimeHavingPlayedTheSoundtrack) {
    play_into_file();
    const auto started = std::chrono::steady_clock::now();
    start();
    const auto end = piece->wait(240s);
    const auto ran = std::chrono::steady_clock::now() - started;

    ASSERT_TRUE(end.has_value()) << "still running after 240 s\n" << error_output();
    EXPECT_EQ(end->exit_status, 0) << test::describe(*end) << "\n" << error_output();
    EXPECT_GE(ran, 75s);
    expect_no_validation_message();

    // The disk driver plays about in real time: it waits a buffer's length after each write, so
    // on a loaded machine it falls behind (69.75 s of the 75 once, on two busy cores). More than
    // 60 s of sound, faded in from silence, shows it played on through the run.
    std::ifstream file(recording(), std::ios::binary);
    const std::vector<char> played{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
    EXPECT_GE(played.size(), 60 * DISK_BYTES_PER_SECOND);
    EXPECT_TRUE(std::any_of(played.begin(), played.end(), [](char byte) { return byte != 0; }))
        << "nothing but silence was played";
}

struct FailedStart {
    const char* name;
    test::EnvironmentChange change;
    const char* report;
};

// Without a Vulkan driver, or without the loader DLL itself, the graphics fail inside the event
// loop: the fatal report and status 101.
TEST_F(WindowsPieceRun, MissingVulkanIsAFatalError) {
    const FailedStart cases[] = {
        {"no driver",
         {"VK_DRIVER_FILES", (folder / "no-such-driver.json").string()},
         "Fatal error: The requested version of Vulkan is not supported by the driver or is "
         "otherwise incompatible for implementation-specific reasons.\n"},
        // Wine's own vulkan-1.dll switched off: no loader to open.
        {"no vulkan-1.dll",
         {"WINEDLLOVERRIDES", "vulkan-1="},
         "Fatal error: could not open the library vulkan-1.dll"},
    };
    for (const FailedStart& failed : cases) {
        SCOPED_TRACE(failed.name);
        environment.push_back(failed.change);
        start();
        const auto end = piece->wait(90s);
        environment.pop_back();

        ASSERT_TRUE(end.has_value()) << "still running\n" << error_output();
        EXPECT_EQ(end->exit_status, 101) << test::describe(*end) << "\n" << error_output();
        EXPECT_NE(error_output().find(failed.report), std::string::npos) << error_output();
        EXPECT_TRUE(validation_messages(piece->text(test::OutputStream::output)).empty());
    }
}

// Started from Explorer, a failure still reaches the viewer: the report goes to standard error,
// which leads nowhere, and to a message box, and the program ends with the report's status only
// when the box is closed.
TEST_F(WindowsPieceRun, AReportWithNowhereToGoIsShownInABoxUntilTheViewerClosesIt) {
    const struct {
        const char* name;
        test::EnvironmentChange change;
        int status;
    } cases[] = {
        {"no vulkan-1.dll, a fatal error", {"WINEDLLOVERRIDES", "vulkan-1="}, 101},
        {"no audio output, a start-up failure", {"SDL_AUDIODRIVER", "no-such-driver"}, 1},
    };
    for (const auto& [name, change, status] : cases) {
        SCOPED_TRACE(name);
        environment.push_back(change);
        start_as_from_explorer();
        environment.pop_back();

        std::optional<WindowPlace> box;
        for (int attempt = 0; attempt < 120 && !box && still_running_after(500ms); ++attempt) {
            box = find_report_box();
        }
        ASSERT_TRUE(box.has_value()) << "no box appeared\n" << error_output();
        // The box, light grey with dark text, stands out from the piece's black.
        const auto picture = screenshot(display->name, folder / (std::string(name) + ".png"));
        ASSERT_TRUE(picture.has_value());
        EXPECT_GT(region_stats(*picture, box->x, box->y, box->x + box->width, box->y + box->height)
                      .brightness(),
                  450.0);
        EXPECT_TRUE(still_running_after(2s)) << "ended without waiting for the viewer";

        ASSERT_TRUE(xdotool(display->name, "windowfocus --sync " + box->id + " key Return"));
        const auto end = piece->wait(60s);
        ASSERT_TRUE(end.has_value()) << "still running after the box was closed";
        EXPECT_EQ(end->exit_status, status) << test::describe(*end);
    }
}

}  // namespace
}  // namespace quillmere::test
