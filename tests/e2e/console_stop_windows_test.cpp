// Ctrl-C typed on the console of a Windows program under Wine, whose console is a pseudo-terminal
// here as a terminal window's is: the stop request the capture installs sees it, the capture's
// wait for its encoder ends, and the encoder is ended with it. The encoder has a console of its
// own, so the event reaches the capture alone, which ends the encoder in order. Then
// quillmere-capture.exe itself, drawing a video on that console, ended by Ctrl-C, by Ctrl-Break
// and by the console's close: it ends as a console program that Ctrl-C ends, with its encoder and
// without leaving anything behind.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "process_runner.hpp"
#include "wine_session.hpp"

namespace quillmere::test {
namespace {

using Clock = std::chrono::steady_clock;

// What the console has shown so far, without its cursor and erase sequences.
class ConsoleScreen {
  public:
    explicit ConsoleScreen(int terminal) : terminal_(terminal) {}

    // Reads what the program shows, waiting up to `limit` for something; false once the program
    // has closed the terminal.
    bool read_some(std::chrono::milliseconds limit) {
        pollfd readable{terminal_, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(limit.count())) <= 0) {
            return true;
        }
        char buffer[512];
        const ssize_t got = read(terminal_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        raw_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    // Reads until `pattern` has been shown, the program has closed the terminal, or the limit,
    // which only keeps a broken run from hanging the test, has passed.
    bool wait_for(const std::regex& pattern, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!std::regex_search(text(), pattern)) {
            if (Clock::now() >= deadline || !read_some(std::chrono::milliseconds(100))) {
                return std::regex_search(text(), pattern);
            }
        }
        return true;
    }

    // Wine's console draws a space as a step of the cursor to the right.
    [[nodiscard]] std::string text() const {
        static const std::regex STEP_RIGHT(R"(\x1b\[1C)");
        static const std::regex CONTROL(R"(\x1b\[[0-9;?]*[A-Za-z]|\r)");
        return std::regex_replace(std::regex_replace(raw_, STEP_RIGHT, " "), CONTROL, "");
    }

  private:
    int terminal_;
    std::string raw_;
};

TEST(ConsoleStopUnderWine, CtrlCEndsTheWaitForTheEncoderAndTheEncoder) {
    const std::string programs = QUILLMERE_WINDOWS_BUILD_DIR "/tests/tools/capture/windows";
    // The sound the encoder opens first: a WAVE file of one silent sample.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quillmere-console-stop-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const unsigned char wave[48] = {'R',  'I',  'F', 'F', 40, 0,    0, 0, 'W', 'A', 'V', 'E',
                                    'f',  'm',  't', ' ', 16, 0,    0, 0, 1,   0,   2,   0,
                                    0x80, 0xbb, 0,   0,   0,  0xee, 2, 0, 4,   0,   16,  0,
                                    'd',  'a',  't', 'a', 4,  0,    0, 0, 0,   0,   0,   0};
    std::ofstream(folder / "sound.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wave), sizeof wave);
    int terminal = -1;
    const pid_t wine = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(wine, 0);
    if (wine == 0) {
        // The stand-in lingers after its input ends, as an encoder finishing a long video does.
        setenv("WINEPREFIX", QUILLMERE_WINEPREFIX, 1);
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        const std::string parent = programs + "/piped_child_parent.exe";
        execl(QUILLMERE_WINE_RUN, QUILLMERE_WINE_RUN, parent.c_str(), "--stop-on-console",
              "encoder_stand_in.exe", "--linger", "-video_size", "4x4", "-i", "pipe:0", "-i",
              "sound.wav", "out.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    ConsoleScreen screen(terminal);
    // The encoder's process id: it is running, and the capture is waiting for it.
    const bool waiting =
        screen.wait_for(std::regex(R"((^|\n)[0-9]+\n)"), std::chrono::seconds(120));
    EXPECT_TRUE(waiting) << screen.text();
    if (waiting) {
        ASSERT_EQ(write(terminal, "\x03", 1), 1);
        EXPECT_TRUE(
            screen.wait_for(std::regex("encoder (gone|still running)"), std::chrono::seconds(120)))
            << screen.text();
        EXPECT_NE(screen.text().find("interrupted\nencoder gone"), std::string::npos)
            << screen.text();
    }
    kill(wine, SIGKILL);
    int status = 0;
    waitpid(wine, &status, 0);
    close(terminal);
    std::filesystem::remove_all(folder);
}

// A Windows program's exit status as Wine's launcher hands it on: its low byte.
constexpr int CONTROL_C_EXIT_LOW_BYTE = 0xC000013A & 0xff;

// Whether a process of this machine runs with `text` in its command line: Wine gives a Windows
// program's process its Windows command line.
bool a_process_names(const std::string& text) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        std::ifstream file(entry->path() / "cmdline", std::ios::binary);
        std::ostringstream command;
        command << file.rdbuf();
        if (command.str().find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string names_in(const std::filesystem::path& folder) {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names += entry.path().filename().string() + " ";
    }
    return names;
}

// The console's interruptions, and what console_event_sender.exe calls them.
struct ConsoleInterruption {
    const char* name;
    const char* sent_as;
    // The sender ends the program once its handlers have returned, as Windows ends it after the
    // console's close.
    bool ended_by_the_sender;
};

// For the test's name as CTest lists it.
void PrintTo(const ConsoleInterruption& interruption, std::ostream* out) {
    *out << interruption.sent_as;
}

// quillmere-capture.exe drawing a video into the stand-in encoder, on a pseudo-terminal that is
// its console, interrupted by console_event_sender.exe as the console interrupts it; after the
// close, the sender ends the capture as Windows does once the capture's handler has returned, so
// the clean-up must be done by then. Not by ^C typed on the terminal: under Wine that is a Unix
// SIGINT to the process, which may land on a thread of the Vulkan driver that Wine cannot take it
// on, and Wine 8's console makes no event of a ^C read as a character. Wine's Vulkan needs an X
// display even for a device without a window: one virtual display, and a Wine server started for
// it, serve the runs.
class CaptureConsoleStop : public ::testing::TestWithParam<ConsoleInterruption> {
  protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(end_wine_session(QUILLMERE_WINEPREFIX));
        auto started = start_virtual_display("640x360x24");
        ASSERT_TRUE(started.has_value()) << started.error().message();
        display_.emplace(std::move(*started));
    }

    static void TearDownTestSuite() {
        end_wine_session(QUILLMERE_WINEPREFIX);
        display_.reset();
    }

    static inline std::optional<VirtualDisplay> display_;
};

TEST_P(CaptureConsoleStop, EndsTheCaptureAndItsEncoderAndLeavesNothingBehind) {
    ASSERT_TRUE(display_.has_value());
    // Named in the capture's and the encoder's command lines, as their output's folder.
    const std::string name = std::string("quillmere-capture-console-") + GetParam().sent_as + "-" +
                             std::to_string(getpid());
    const auto folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    int terminal = -1;
    const pid_t wine = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(wine, 0);
    if (wine == 0) {
        setenv("WINEPREFIX", QUILLMERE_WINEPREFIX, 1);
        setenv("DISPLAY", display_->name.c_str(), 1);
        setenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
        unsetenv("VK_ICD_FILENAMES");
        unsetenv("VK_INSTANCE_LAYERS");
        // The whole run, far longer than the test waits; its frames and sound go to the
        // stand-in encoder, which writes a digest of them in place of the video.
        const std::string encoder = windows_path(
            QUILLMERE_WINDOWS_BUILD_DIR "/tests/tools/capture/windows/encoder_stand_in.exe");
        const std::string video = windows_path(folder / "out" / "video.mp4");
        const std::string frames = windows_path(folder / "out" / "frames");
        execl(QUILLMERE_WINE_RUN, QUILLMERE_WINE_RUN,
              QUILLMERE_WINDOWS_BUILD_DIR "/quillmere-capture.exe", "--size", "64x36", "--ffmpeg",
              encoder.c_str(), "--output", video.c_str(), "--frames", frames.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ConsoleScreen screen(terminal);
    // The progress line: frames are being drawn, encoded and written.
    const bool drawing =
        screen.wait_for(std::regex(R"([0-9]+/[0-9]+ frames)"), std::chrono::seconds(120));
    EXPECT_TRUE(drawing) << screen.text();
    bool ended = false;
    int status = 0;
    std::optional<ChildProcess> sender;
    if (drawing) {
        auto started = ChildProcess::spawn(
            {QUILLMERE_WINE_RUN,
             QUILLMERE_WINDOWS_BUILD_DIR "/tests/tools/capture/windows/console_event_sender.exe",
             "quillmere-capture.exe", GetParam().sent_as},
            {{"WINEPREFIX", QUILLMERE_WINEPREFIX}});
        EXPECT_TRUE(started.has_value()) << started.error().message();
        if (started) {
            sender.emplace(std::move(*started));
        }
    }
    if (sender) {
        // The console is read all along: Wine's console, which the sender attaches to, waits
        // while the terminal is full. The limits only keep a broken run from hanging the test.
        std::optional<ProcessEnd> sent;
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (!ended && Clock::now() < deadline) {
            static_cast<void>(screen.read_some(std::chrono::milliseconds(100)));
            if (!sent) {
                sent = sender->wait(std::chrono::milliseconds(0));
            }
            ended = waitpid(wine, &status, WNOHANG) == wine;
        }
        if (!sent) {
            sent = sender->wait(std::chrono::seconds(30));
        }
        EXPECT_TRUE(sent == (ProcessEnd{.exit_status = 0, .signal = std::nullopt}))
            << "the sender: " << (sent ? describe(*sent) : "still running") << "\n"
            << sender->text(OutputStream::error) << screen.text();
        EXPECT_TRUE(ended) << screen.text();
        if (GetParam().ended_by_the_sender) {
            // The status a Windows parent sees, the one Windows gives a closed console's program.
            EXPECT_NE(sender->text(OutputStream::output).find("status 0xC000013A"),
                      std::string::npos)
                << sender->text(OutputStream::output);
        }
    }
    if (ended) {
        // After the close, the capture's own exit races the sender's end of it once the handler
        // has returned (the sender's mostly comes first); the clean-up was done before either, and
        // either gives the capture STATUS_CONTROL_C_EXIT, which the sender has checked as a Windows
        // parent sees it. But under Wine the Unix process of a program ended by another one ends
        // with the status 0, or by SIGKILL from the Wine server when it has not gone within a
        // second.
        const bool own_exit = WIFEXITED(status) && WEXITSTATUS(status) == CONTROL_C_EXIT_LOW_BYTE;
        const bool ended_by_the_sender = GetParam().ended_by_the_sender &&
                                         ((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                                          (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));
        EXPECT_TRUE(own_exit || ended_by_the_sender) << "status " << status << "\n"
                                                     << screen.text();
        EXPECT_TRUE(screen.wait_for(std::regex("Error: interrupted"), std::chrono::seconds(30)))
            << screen.text();
        // The encoder was ended with the capture (its process is told ended before its Unix
        // process has quite gone), and nothing was left in the output's folder.
        const auto limit = Clock::now() + std::chrono::seconds(30);
        while (a_process_names(name) && Clock::now() < limit) {
            usleep(100'000);
        }
        EXPECT_FALSE(a_process_names(name)) << "a process of the capture still runs";
        EXPECT_TRUE(std::filesystem::is_empty(folder / "out")) << names_in(folder / "out");
    }
    if (!ended) {
        kill(wine, SIGKILL);
        waitpid(wine, &status, 0);
    }
    close(terminal);
    if (!HasFailure()) {
        std::filesystem::remove_all(folder);
    }
}

INSTANTIATE_TEST_SUITE_P(ConsoleEvents, CaptureConsoleStop,
                         ::testing::Values(ConsoleInterruption{"CtrlC", "ctrl-c", false},
                                           ConsoleInterruption{"CtrlBreak", "ctrl-break", false},
                                           ConsoleInterruption{"Close", "close", true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillmere::test
