// A frame size the device cannot hold is refused before anything is drawn, naming the limit.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "capture_run.hpp"

namespace quillmere::test {
namespace {

using namespace std::chrono_literals;

TEST(FrameFit, ASizeOverTheDevicesHeapIsRefusedWithItsLimit) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillmere-fit-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // lavapipe's heap is 2 GiB; 16384x16384 at 4 samples needs 4 GiB for the colour image.
    const CaptureRun run = run_capture_tool(
        folder, {"--size", "16384x16384", "--still", "1", "--stills-dir", folder.string()}, 120s);
    ASSERT_TRUE(run.end) << "the capture did not end in time";
    EXPECT_EQ(*run.end, (ProcessEnd{1, std::nullopt})) << run.error_output;
    EXPECT_NE(run.error_output.find("frames of 16384x16384 need"), std::string::npos)
        << run.error_output;
    EXPECT_NE(run.error_output.find("largest memory heap"), std::string::npos) << run.error_output;
    EXPECT_EQ(run.error_output.find("allocation has failed"), std::string::npos)
        << run.error_output;
    EXPECT_TRUE(files_in(folder).empty());
    EXPECT_TRUE(run.validation_messages.empty()) << run.output;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quillmere::test
