// Golden frames: stills across the piece drawn by the capture tool on lavapipe, with the
// validation layer forced on, compared with the reference pictures kept beside this file. A frame
// that differs is left in the output folder with a picture of the difference, for a person to
// look at.
//
// To make new references after an intended change of the picture, look at every new picture,
// then copy them over the old ones:
//   quillmere-capture --size 480x270 --fps 15 --still 5 --still 15 --still 30 --still 45
//                     --still 60 --still 72 --stills-dir tests/tools/capture/golden
//
// At 15 frames a second, not the default 60: the stills need every frame before them, and the
// scene updates of 1,081 frames instead of 4,321 keep the test short under the sanitizers. The
// piece is the one a viewer at 15 frames a second sees.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_outputs.hpp"
#include "capture_run.hpp"
#include "golden_compare.hpp"
#include "png_file.hpp"

namespace quillmere::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* FPS = "15";
constexpr double GOLDEN_SECONDS[] = {5.0, 15.0, 30.0, 45.0, 60.0, 72.0};
// One frame after 30 s: every instance has moved a little. It must not pass for the 30 s frame.
constexpr double NEXT_FRAME_AFTER_30 = 30.0 + 1.0 / 15.0;

std::string describe(const FrameDifference& difference) {
    return std::to_string(difference.differing_pixels) + " of " +
           std::to_string(difference.pixels) + " pixels differ, mean error " +
           std::to_string(difference.mean_error);
}

TEST(GoldenFrames, StillsAcrossThePieceMatchTheirReferences) {
    const std::filesystem::path output = GOLDEN_OUTPUT_DIR;
    std::filesystem::remove_all(output);
    std::filesystem::create_directories(output);
    std::vector<std::string> arguments{"--size", "480x270",      "--fps",
                                       FPS,      "--stills-dir", (output / "stills").string()};
    for (const double seconds : GOLDEN_SECONDS) {
        arguments.insert(arguments.end(), {"--still", std::to_string(seconds)});
    }
    arguments.insert(arguments.end(), {"--still", std::to_string(NEXT_FRAME_AFTER_30)});

    const CaptureRun run = run_capture_tool(output, arguments, 600s);
    ASSERT_TRUE(run.end) << "the capture did not end in time";
    ASSERT_EQ(*run.end, (ProcessEnd{0, std::nullopt})) << run.error_output;
    EXPECT_TRUE(run.layer_loaded) << run.error_output;
    std::printf("[ VALIDATION ] golden stills: %zu messages\n", run.validation_messages.size());
    EXPECT_TRUE(run.validation_messages.empty()) << run.output;

    for (const double seconds : GOLDEN_SECONDS) {
        const std::string name = tools::still_file_name(seconds);
        SCOPED_TRACE(name);
        const auto reference = tools::read_png(std::filesystem::path(GOLDEN_REFERENCE_DIR) / name);
        ASSERT_TRUE(reference) << reference.error().message();
        const auto actual = tools::read_png(output / "stills" / name);
        ASSERT_TRUE(actual) << actual.error().message();
        const FrameDifference difference = compare_frames(*reference, *actual);
        std::printf("[ GOLDEN ] %s: %s\n", name.c_str(), describe(difference).c_str());
        if (!matches(difference)) {
            ASSERT_TRUE(tools::write_png(output / ("difference-" + name),
                                         difference_image(*reference, *actual)));
            ADD_FAILURE() << describe(difference) << "; the frame and a picture of the "
                          << "difference are in " << output.string();
        }
    }

    // The control: the comparison tells neighbouring frames apart.
    const auto reference =
        tools::read_png(std::filesystem::path(GOLDEN_REFERENCE_DIR) / tools::still_file_name(30.0));
    const auto next =
        tools::read_png(output / "stills" / tools::still_file_name(NEXT_FRAME_AFTER_30));
    ASSERT_TRUE(reference && next);
    const FrameDifference moved = compare_frames(*reference, *next);
    std::printf("[ GOLDEN ] next frame after 30 s against 30 s: %s\n", describe(moved).c_str());
    EXPECT_FALSE(matches(moved)) << describe(moved);
}

}  // namespace
}  // namespace quillmere::test
