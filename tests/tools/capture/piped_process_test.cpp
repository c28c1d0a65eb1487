// The child a capture pipes its frames to, played by small shell scripts: one that never reads,
// one that reads everything and never exits, one that ignores SIGTERM. Every wait on them is
// bounded, a stop request ends it at once, and the child never outlives this process.
#include "piped_process.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "finish_within.hpp"

namespace quillmere::tools {
namespace {

using namespace std::chrono_literals;

class PipedChild : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("piped-process-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // A child a failed test left behind must not outlive the run.
        if (const int pid = child_pid(); pid > 0) {
            ::kill(pid, SIGKILL);
        }
        std::filesystem::remove_all(folder);
    }

    // A script that writes its process id to a file first, then runs `body`; `exec` in the body
    // keeps that id, so the test can look for the very process the pipe leads to.
    [[nodiscard]] std::string script(const std::string& body) const {
        const std::filesystem::path path = folder / "child.sh";
        std::ofstream(path) << "#!/bin/sh\necho $$ > '" << (folder / "pid").string() << "'\n"
                            << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    }

    [[nodiscard]] int child_pid() const {
        int pid = 0;
        std::ifstream(folder / "pid") >> pid;
        return pid;
    }
    // Waits (boundedly) until the child has written its id.
    [[nodiscard]] int started_child_pid() const {
        for (int i = 0; i < 600 && child_pid() == 0; ++i) {
            std::this_thread::sleep_for(50ms);
        }
        return child_pid();
    }

    std::filesystem::path folder;
};

// Whether `pid` names no process at all (reaped, not a zombie).
bool process_gone(int pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

const std::vector<std::byte> MANY_FRAMES(8 << 20, std::byte{7});  // far beyond a pipe's buffer

ProcessLimits short_limits(const std::atomic<bool>* stop = nullptr) {
    return {.stop = stop, .input_stall = 300ms, .exit_wait = 300ms};
}

TEST_F(PipedChild, AChildThatStopsReadingIsEndedAfterTheStallLimit) {
    // It ignores SIGTERM as well, so only SIGKILL ends it.
    auto child = PipedProcess::start({script("trap '' TERM\nexec sleep 1000")}, short_limits());
    ASSERT_TRUE(child) << child.error().message();
    const int pid = started_child_pid();
    auto shared = std::make_shared<PipedProcess>(std::move(*child));
    const auto written =
        test::finish_within(test::HANG_LIMIT, [shared] { return shared->write(MANY_FRAMES); });
    ASSERT_TRUE(written) << "the write waited for good";
    ASSERT_FALSE(*written);
    EXPECT_EQ(
        written->error().message(),
        (folder / "child.sh").string() + " stopped reading its input for 0.3 s, so it was ended")
        << written->error().message();
    EXPECT_FALSE(shared->running());
    EXPECT_TRUE(process_gone(pid));
}

TEST_F(PipedChild, AChildThatNeverExitsIsEndedAfterTheExitLimit) {
    auto child = PipedProcess::start({script("trap '' TERM\ncat > /dev/null\nexec sleep 1000")},
                                     short_limits());
    ASSERT_TRUE(child) << child.error().message();
    const int pid = started_child_pid();
    ASSERT_TRUE(child->write(MANY_FRAMES));
    auto shared = std::make_shared<PipedProcess>(std::move(*child));
    const auto finished =
        test::finish_within(test::HANG_LIMIT, [shared] { return shared->finish(); });
    ASSERT_TRUE(finished) << "finish waited for good";
    ASSERT_FALSE(*finished);
    EXPECT_EQ(finished->error().message(),
              (folder / "child.sh").string() +
                  " did not exit within 0.3 s of the end of its input, so it was ended");
    EXPECT_TRUE(process_gone(pid));
}

TEST_F(PipedChild, AStopRequestEndsEveryWaitWhateverTheChildDoes) {
    const struct {
        const char* what;
        const char* body;
        bool write_first;  // the stop comes during finish() rather than during a write
    } cases[] = {
        {"a child that never reads", "trap '' TERM\nexec sleep 1000", false},
        {"a child that never exits", "trap '' TERM\ncat > /dev/null\nexec sleep 1000", true},
    };
    for (const auto& [what, body, write_first] : cases) {
        SCOPED_TRACE(what);
        std::filesystem::remove(folder / "pid");
        auto stop = std::make_shared<std::atomic<bool>>(false);
        // Limits far beyond the test's: only the stop request can end the wait.
        ProcessLimits limits{.stop = stop.get(), .input_stall = 1h, .exit_wait = 1h};
        auto child = PipedProcess::start({script(body)}, limits);
        ASSERT_TRUE(child) << child.error().message();
        const int pid = started_child_pid();
        if (write_first) {
            ASSERT_TRUE(child->write(MANY_FRAMES));
        }
        auto shared = std::make_shared<PipedProcess>(std::move(*child));
        std::thread signal_handler([stop] {
            std::this_thread::sleep_for(200ms);
            stop->store(true);
        });
        const auto ended = test::finish_within(test::HANG_LIMIT, [shared, write_first] {
            return write_first ? shared->finish() : shared->write(MANY_FRAMES);
        });
        signal_handler.join();
        ASSERT_TRUE(ended) << "the stop request was not heard";
        ASSERT_FALSE(*ended);
        EXPECT_EQ(ended->error().message(), "interrupted");
        EXPECT_TRUE(process_gone(pid));
    }
}

TEST_F(PipedChild, HowTheChildEndedIsReported) {
    const struct {
        std::vector<std::string> arguments;
        std::string start_error;   // empty: it starts
        std::string finish_error;  // empty: it ends well
    } cases[] = {
        {{"sh", "-c", "cat > /dev/null"}, "", ""},  // looked up on PATH
        {{"sh", "-c", "cat > /dev/null; exit 3"}, "", "sh failed with exit status 3"},
        {{"sh", "-c", "kill -KILL $$"}, "", "sh was ended by signal 9"},
        {{"/nonexistent/ffmpeg"},
         "could not start /nonexistent/ffmpeg: No such file or directory",
         ""},
        {{"no-such-program-anywhere"},
         "could not start no-such-program-anywhere: No such file or directory",
         ""},
        {{"/dev/null"}, "could not start /dev/null: Permission denied", ""},
    };
    for (const auto& [arguments, start_error, finish_error] : cases) {
        SCOPED_TRACE(arguments.back());
        auto child = PipedProcess::start(arguments, short_limits());
        if (!start_error.empty()) {
            ASSERT_FALSE(child);
            EXPECT_EQ(child.error().message(), start_error);
            continue;
        }
        ASSERT_TRUE(child) << child.error().message();
        const auto finished = child->finish();
        if (finish_error.empty()) {
            EXPECT_TRUE(finished) << finished.error().message();
        } else {
            ASSERT_FALSE(finished);
            EXPECT_EQ(finished.error().message(), finish_error);
        }
    }
}

TEST_F(PipedChild, TheChildDiesWithTheProcessThatStartedIt) {
    // This process adopts the orphan, so that it can see how the orphan ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string program = script("exec sleep 1000");
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        auto child = PipedProcess::start({program});
        if (!child) {
            ::_exit(1);
        }
        ::pause();  // killed below, with the child still running
        ::_exit(0);
    }
    const int pid = started_child_pid();
    ASSERT_GT(pid, 0);
    ::kill(starter, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);
    const auto orphan_end = test::finish_within(test::HANG_LIMIT, [pid] {
        int orphan_status = 0;
        return ::waitpid(pid, &orphan_status, 0) == pid && WIFSIGNALED(orphan_status)
                   ? WTERMSIG(orphan_status)
                   : 0;
    });
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(orphan_end) << "the child outlived the process that started it";
    EXPECT_EQ(*orphan_end, SIGKILL);
}

}  // namespace
}  // namespace quillmere::tools
