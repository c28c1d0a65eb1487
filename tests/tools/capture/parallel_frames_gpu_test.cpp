// Frames drawn by several workers at once are the frames one worker draws, byte for byte: the
// tool run twice on lavapipe with the validation layer forced on, every frame of a short capture
// written as a file.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "capture_run.hpp"

namespace quillmere::test {
namespace {

using namespace std::chrono_literals;

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs the tool with `jobs` workers into folder/frames and gives the frame files' names.
std::vector<std::string> capture_frames(const std::filesystem::path& folder, const char* jobs) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // One frame a second for the first 25 seconds: 26 frames, enough for each of three workers to
    // draw several, through both of its slots, and step the scene through the others'. The
    // vertices cost the same at any size, so the size is small; the frames' count is what costs.
    const CaptureRun run =
        run_capture_tool(folder,
                         {"--size", "96x54", "--fps", "1", "--to", "25", "--jobs", jobs, "--frames",
                          (folder / "frames").string()},
                         600s);
    EXPECT_TRUE(run.end) << "the capture did not end in time";
    if (!run.end) {
        return {};
    }
    EXPECT_EQ(*run.end, (ProcessEnd{0, std::nullopt})) << run.error_output;
    EXPECT_TRUE(run.layer_loaded) << run.error_output;
    std::printf("[ VALIDATION ] %s jobs: %zu messages\n", jobs, run.validation_messages.size());
    EXPECT_TRUE(run.validation_messages.empty()) << run.output;
    return files_in(folder / "frames");
}

TEST(ParallelFrames, ThreeWorkersWriteTheBytesOfOne) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("quillmere-parallel-" + std::to_string(getpid()));
    const std::vector<std::string> serial = capture_frames(root / "one", "1");
    const std::vector<std::string> parallel = capture_frames(root / "three", "3");
    ASSERT_EQ(serial.size(), 26U);
    ASSERT_EQ(parallel, serial);
    std::size_t differing = 0;
    for (const std::string& name : serial) {
        const std::string one = contents(root / "one" / "frames" / name);
        ASSERT_FALSE(one.empty()) << name;
        if (one != contents(root / "three" / "frames" / name)) {
            ++differing;
            ADD_FAILURE() << name << " differs between one worker and three";
        }
    }
    EXPECT_EQ(differing, 0U);
    // The control: neighbouring frames differ, so a frame handed to the wrong place shows.
    EXPECT_NE(contents(root / "one" / "frames" / serial[20]),
              contents(root / "one" / "frames" / serial[21]));
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace quillmere::test
