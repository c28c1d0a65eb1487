// The lines above the benchmark's table, and the report file that is either whole or absent.
#include "benchmark_output.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace quillmere::benchmark {
namespace {

TEST(BenchmarkOutput, TheHeaderNamesTheRangeInFramesAndSecondsAndTheDevice) {
    // Both ends of the range count: 599 - 300 + 1 = 300 frames. The times are those of the first
    // and last frame, 300 / 60 = 5.000 s and 599 / 60 = 9.983 s.
    const BenchmarkDescription description{
        .device_name = "llvmpipe (LLVM 15.0.6, 256 bits)",
        .extent = {640, 360},
        .fps = 60.0,
        .frames = {300, 599},
        .timestamps = {64, 1.0f, true},
    };
    const std::string header = format_report_header(description);
    EXPECT_NE(header.find("Benchmark: 640x360 at 60 fps, frames 300 to 599 (300 frames, 5.000 s "
                          "to 9.983 s of the piece)\n"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("Device: llvmpipe (LLVM 15.0.6, 256 bits); GPU timestamps: 64 valid "
                          "bits, 1.000 ns a tick\n"),
              std::string::npos)
        << header;
    // Only the presence of the formula in the header is checked, not a figure worked out with it.
    EXPECT_NE(header.find("ceil(0.99 n)"), std::string::npos);
}

class ReportFile : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = std::filesystem::temp_directory_path() /
                    ("quillmere-report-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // Binary mode keeps line ends as written. A file that cannot be opened reads as an empty
    // string.
    [[nodiscard]] static std::string read(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::filesystem::path directory;
};

TEST_F(ReportFile, IsReplacedWholeAndNothingIsLeftWhenItCannotBeWritten) {
    const std::filesystem::path path = directory / "bench.csv";
    ASSERT_TRUE(write_report_file(path, "a,b\n1,2\n"));
    EXPECT_EQ(read(path), "a,b\n1,2\n");
    // The second text is shorter than the first, so anything left of the old contents would show.
    ASSERT_TRUE(write_report_file(path, "c\n"));
    EXPECT_EQ(read(path), "c\n");

    // The parent folder is not created for the caller: the write fails, and the message names the
    // path.
    const std::filesystem::path missing = directory / "no-such-folder" / "bench.csv";
    const auto failed = write_report_file(missing, "x\n");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().message().find("no-such-folder"), std::string::npos);

    // A directory in the way: the temporary file is written, the rename fails, and it is removed.
    const std::filesystem::path blocked = directory / "blocked";
    // Something inside keeps the directory from being replaced as an empty one might be.
    std::filesystem::create_directories(blocked / "inside");
    ASSERT_FALSE(write_report_file(blocked, "x\n"));
    std::size_t entries = 0;
    // Looks at the top level alone, so the folder inside blocked is not counted.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u);  // bench.csv and the directory, no partial file
}

}  // namespace
}  // namespace quillmere::benchmark
