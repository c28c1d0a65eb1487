#include "process_runner.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace quillmere::test {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds LIMIT{20'000};

ChildProcess shell(const std::string& script,
                   const std::vector<EnvironmentChange>& environment = {}) {
    Result<ChildProcess> child = ChildProcess::spawn({"/bin/sh", "-c", script}, environment);
    if (!child) {
        ADD_FAILURE() << child.error().message();
        std::abort();  // every case here needs the shell
    }
    return std::move(*child);
}

TEST(ChildProcess, CollectsBothStreamsAndTheExitStatus) {
    ChildProcess child = shell("printf 'to output'; printf 'to error' >&2; exit 3");
    EXPECT_EQ(child.wait(LIMIT), (ProcessEnd{3, std::nullopt}));
    EXPECT_EQ(child.text(OutputStream::output), "to output");
    EXPECT_EQ(child.text(OutputStream::error), "to error");
}

TEST(ChildProcess, EnvironmentChangesApplyOnTopOfThisProcesssEnvironment) {
    setenv("PROCESS_RUNNER_KEPT", "kept", 1);
    setenv("PROCESS_RUNNER_REMOVED", "present", 1);
    ChildProcess child = shell(
        "printf '%s,%s,%s' \"$PROCESS_RUNNER_KEPT\" \"${PROCESS_RUNNER_REMOVED-unset}\" "
        "\"$PROCESS_RUNNER_ADDED\"",
        {{"PROCESS_RUNNER_REMOVED", std::nullopt}, {"PROCESS_RUNNER_ADDED", "added"}});
    ASSERT_TRUE(child.wait(LIMIT));
    EXPECT_EQ(child.text(OutputStream::output), "kept,unset,added");
}

TEST(ChildProcess, ClosesTheStandardDescriptorsItIsAskedTo) {
    // Whether the shell has each descriptor, on the one it keeps open.
    const std::string script =
        "for fd in 0 1 2; do [ -e /proc/$$/fd/$fd ] && printf 'open ' || printf 'closed '; done";
    Result<ChildProcess> child = ChildProcess::spawn({"/bin/sh", "-c", script}, {}, {0, 2});
    ASSERT_TRUE(child) << child.error().message();
    EXPECT_EQ(child->wait(LIMIT), (ProcessEnd{0, std::nullopt}));
    EXPECT_EQ(child->text(OutputStream::output), "closed open closed ");
}

TEST(ChildProcess, SignalsReachTheChildEvenIfThisProcessIgnoresThem) {
    struct SignalCase {
        const char* script;
        int signal;
        ProcessEnd end;
    };
    const SignalCase cases[] = {
        {"echo ready >&2; while :; do sleep 0.05; done", SIGTERM, {std::nullopt, SIGTERM}},
        {"echo ready >&2; while :; do sleep 0.05; done", SIGINT, {std::nullopt, SIGINT}},
        {"trap 'exit 7' TERM; echo ready >&2; while :; do sleep 0.05; done",
         SIGTERM,
         {7, std::nullopt}},
    };
    const auto previous = std::signal(SIGINT, SIG_IGN);
    for (const SignalCase& test : cases) {
        SCOPED_TRACE(test.script);
        ChildProcess child = shell(test.script);
        ASSERT_TRUE(child.wait_for_text(OutputStream::error, "ready", LIMIT));
        child.send_signal(test.signal);
        EXPECT_EQ(child.wait(LIMIT), test.end);
    }
    std::signal(SIGINT, previous);
}

TEST(ChildProcess, WaitsGiveUpAtTheirLimitAndTheChildIsStoppedOnRelease) {
    pid_t pid = 0;
    {
        ChildProcess child = shell("echo started; exec sleep 60");
        pid = child.pid();
        EXPECT_FALSE(child.wait_for_text(OutputStream::output, "never printed", milliseconds{100}));
        EXPECT_EQ(child.text(OutputStream::output), "started\n");
        EXPECT_FALSE(child.wait(milliseconds{100}));
    }
    EXPECT_NE(kill(pid, 0), 0) << "the child is still there after its release";
}

TEST(ChildProcess, AProgramThatCannotBeStartedIsAnError) {
    EXPECT_FALSE(ChildProcess::spawn({"/nonexistent/program"}));
    EXPECT_FALSE(ChildProcess::spawn({}));
}

}  // namespace
}  // namespace quillmere::test
