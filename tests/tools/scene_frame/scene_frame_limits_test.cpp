// scene-frame asked for more threads than it allows, or given too little memory for the threads it
// may have: a message and its usual status, never an abort. The memory limit is set with the
// shell's `ulimit -v`, which a sanitizer build cannot start under, so this runs on the release
// build with the end-to-end tests.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_runner.hpp"

namespace quillmere::tools {
namespace {

TEST(SceneFrameLimits, TooManyThreadsOrTooLittleMemoryEndWithAMessage) {
    struct Case {
        const char* limit;  // for `ulimit -v`, in KiB
        const char* threads;
        int exit_status;
        std::string message;
    };
    const Case cases[] = {
        // Each slot of a thread takes 64 bytes: this many would want 256 GiB.
        {"unlimited", "4294967295", 2, "scene-frame: --threads: at most 300 threads"},
        // 300 thread stacks do not fit into 100 MB.
        {"100000", "300", 1, "scene-frame: could not start thread "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threads);
        Result<test::ChildProcess> child = test::ChildProcess::spawn(
            {"/bin/sh", "-c", std::string("ulimit -v ") + c.limit + " && exec \"$0\" \"$@\"",
             SCENE_FRAME_PATH, "--clock", "20.5", "--last-elapsed", "0.1", "--animation-time", "11",
             "--fill-ratio", "0.2", "--width", "640", "--height", "360", "--summary", "--threads",
             c.threads});
        ASSERT_TRUE(child) << child.error().message();
        const std::optional<test::ProcessEnd> end = child->wait(std::chrono::minutes(1));
        const std::string& error_output = child->text(test::OutputStream::error);
        ASSERT_TRUE(end) << error_output;
        EXPECT_EQ(*end, (test::ProcessEnd{c.exit_status, std::nullopt}))
            << test::describe(*end) << "\n"
            << error_output;
        EXPECT_TRUE(error_output.starts_with(c.message)) << error_output;
    }
}

}  // namespace
}  // namespace quillmere::tools
