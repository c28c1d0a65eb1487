/*
 * Checks --repeat and --threads of scene-frame in two ways: by parsing argument lists in this
 * process, and by running the tool and comparing its output with a frame computed here. Both start
 * from the same valid frame words, to which a case adds its own. The computed frame goes through
 * prepare_frame, update_scene and encode_frame in that order, since the encoding reads the scene
 * after the update.
 */
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "process_runner.hpp"
#include "scene_frame_arguments.hpp"
#include "scene_frame_output.hpp"
#include "scene_frame_setup.hpp"
#include "vulkan/app/scene/update_scene.hpp"

namespace quillmere::tools {
namespace {

// The values are repeated as numbers in the prepare_frame call of the last test; the two have to
// change together.
const std::vector<std::string> FRAME = {"--clock",          "20.5", "--last-elapsed", "0.1",
                                        "--animation-time", "11",   "--fill-ratio",   "0.2",
                                        "--width",          "1920", "--height",       "1080"};

std::vector<std::string> with(std::vector<std::string> words,
                              const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

Result<SceneFrameArguments> parse(const std::vector<std::string>& words) {
    // The views point into words, which outlives the call they are passed to.
    const std::vector<std::string_view> views(words.begin(), words.end());
    return parse_scene_frame_arguments(views);
}

TEST(SceneFrameOptions, ReadRepeatAndThreads) {
    struct Case {
        std::vector<std::string> extra;
        unsigned repeat;
        unsigned threads;
    };
    // Without the options, repeat reads as 1 and threads as 0.
    const Case cases[] = {
        {{}, 1, 0},
        {{"--repeat", "25"}, 25, 0},
        {{"--threads", "1"}, 1, 1},
        {{"--threads", "7", "--repeat", "3"}, 3, 7},
        {{"--threads", "300"}, 1, 300},
    };
    for (const Case& c : cases) {
        const Result<SceneFrameArguments> parsed = parse(with(FRAME, c.extra));
        ASSERT_TRUE(parsed) << parsed.error().message();
        EXPECT_EQ(parsed->repeat, c.repeat);
        EXPECT_EQ(parsed->threads, c.threads);
    }
}

TEST(SceneFrameOptions, RefuseWhatIsNotAPositiveWholeNumber) {
    struct Case {
        std::vector<std::string> extra;
        std::string_view complaint;
    };
    // 4294967295 still fits 32 bits and so meets the limit of 300, while 99999999999 does not fit
    // and is refused as a number.
    const Case cases[] = {
        {{"--repeat", "0"}, "--repeat: not a positive whole number"},
        {{"--repeat", "-2"}, "--repeat: not a positive whole number"},
        {{"--threads", "2.5"}, "--threads: not a positive whole number"},
        {{"--threads", ""}, "--threads: not a positive whole number"},
        {{"--threads", "99999999999"}, "--threads: not a positive whole number"},
        // One thread per column of the grid at most, rather than memory for billions.
        {{"--threads", "301"}, "--threads: at most 300 threads, one per column of the grid"},
        {{"--threads", "4294967295"}, "--threads: at most 300 threads"},
        {{"--repeat", "2", "--repeat", "3"}, "--repeat given twice"},
        {{"--threads"}, "--threads needs a value"},
    };
    for (const Case& c : cases) {
        const Result<SceneFrameArguments> parsed = parse(with(FRAME, c.extra));
        ASSERT_FALSE(parsed) << c.complaint;
        // The complaint is looked for inside the message, so a case may give just a part of it, as
        // the one for 4294967295 does.
        EXPECT_NE(parsed.error().message().find(c.complaint), std::string::npos)
            << parsed.error().message();
    }
}

std::string run_scene_frame(const std::vector<std::string>& extra) {
    Result<test::ChildProcess> child =
        test::ChildProcess::spawn(with(with({SCENE_FRAME_PATH}, FRAME), extra));
    // ASSERT macros need a function that returns void, so a failed start is recorded with
    // ADD_FAILURE and an empty output is returned.
    if (!child) {
        ADD_FAILURE() << child.error().message();
        return {};
    }
    const std::optional<test::ProcessEnd> end = child->wait(std::chrono::minutes(2));
    EXPECT_TRUE(end && end->exit_status == 0) << (end ? test::describe(*end) : "still running");
    return child->text(test::OutputStream::output);
}

TEST(SceneFrameTool, WritesTheReferenceFrameOnAnyThreadsHoweverOftenItRepeats) {
    const Result<PreparedFrame> prepared = prepare_frame({20.5f, 0.1f, 11.0f, 0.2f, 1920, 1080});
    ASSERT_TRUE(prepared);
    // The result is const; the update works on a copy, whose instances and animation time are
    // encoded afterwards.
    PreparedFrame frame = *prepared;
    const scene::UniformBufferObject ubo =
        scene::update_scene(frame.scene, 1920, 1080, frame.clock);
    const std::vector<unsigned char> bytes =
        encode_frame(ubo, frame.scene.animation_time, frame.scene.instances);
    const std::string expected(bytes.begin(), bytes.end());

    const std::vector<std::string> variants[] = {
        {}, {"--threads", "1"}, {"--threads", "3", "--repeat", "4"}, {"--repeat", "2"}};
    for (const std::vector<std::string>& extra : variants) {
        const std::string output = run_scene_frame(extra);
        // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes rather than the
        // binary frames.
        EXPECT_TRUE(output == expected) << "with " << extra.size() << " more words, "
                                        << output.size() << " bytes against " << expected.size();
    }
}

}  // namespace
}  // namespace quillmere::tools
