// quillmere-capture's benchmark options: what they parse to, the combinations refused, and the
// frames a range names.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "benchmark_command.hpp"
#include "capture_options.hpp"
#include "frame_timeline.hpp"

namespace quillmere::benchmark {
namespace {

Result<tools::CaptureOptions> parse(std::vector<std::string_view> arguments) {
    return tools::parse_capture_options(arguments);
}

TEST(BenchmarkOptions, ParseToTheRunTheRangeAndTheOutputs) {
    const auto plain = parse({"--benchmark"});
    ASSERT_TRUE(plain) << plain.error().message();
    EXPECT_TRUE(plain->benchmark);
    EXPECT_FALSE(plain->from_seconds);
    EXPECT_FALSE(plain->to_seconds);
    EXPECT_FALSE(plain->csv);
    EXPECT_FALSE(plain->csv_to_stdout);

    const auto full = parse({"--benchmark", "--size", "640x360", "--from", "20", "--to=30.5",
                             "--csv", "bench.csv", "--format=csv"});
    ASSERT_TRUE(full) << full.error().message();
    EXPECT_EQ(full->width, 640u);
    EXPECT_EQ(full->from_seconds, 20.0);
    EXPECT_EQ(full->to_seconds, 30.5);
    EXPECT_EQ(full->csv, std::filesystem::path("bench.csv"));
    EXPECT_TRUE(full->csv_to_stdout);

    const auto table = parse({"--benchmark", "--format", "table"});
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->csv_to_stdout);
}

TEST(BenchmarkOptions, CombinationsThatMeanNothingAreRefused) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--benchmark", "--output", "tolmar.mp4"}, "--benchmark keeps no frames"},
        {{"--benchmark", "--still", "30"}, "--benchmark keeps no frames"},
        {{"--benchmark", "--frames", "out"}, "--benchmark keeps no frames"},
        {{"--still", "30", "--from", "20"}, "--from and --to go with --output, --frames or"},
        {{"--still", "30", "--csv", "bench.csv"}, "go with --benchmark"},
        {{"--still", "30", "--format", "table"}, "go with --benchmark"},
        {{"--benchmark", "--from", "30", "--to", "20"}, "--from comes after --to"},
        {{"--benchmark", "--from", "-1"}, "--from: expected seconds into the run"},
        {{"--benchmark", "--to", "later"}, "--to: expected seconds into the run"},
        {{"--benchmark", "--format", "json"}, "--format: expected table or csv"},
        {{"--benchmark", "--csv"}, "--csv needs a value"},
        {{"--benchmark", "--csv="}, "--csv: expected a file name"},
        {{"--benchmark", "--benchmark"}, "--benchmark given twice"},
        {{"--benchmark=yes"}, "--benchmark takes no value"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string_view argument : c.arguments) {
            shown += std::string(argument) + " ";
        }
        SCOPED_TRACE(shown);
        const auto parsed = parse(c.arguments);
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.error().message().find(c.message), std::string::npos)
            << parsed.error().message();
    }
}

TEST(BenchmarkOptions, TheRangeNamesTheFramesNearestItsTimes) {
    struct Case {
        std::uint32_t fps;
        std::optional<double> from;
        std::optional<double> to;
        std::uint64_t first;
        std::uint64_t last;
    };
    const Case cases[] = {
        {60, std::nullopt, std::nullopt, 0, 4500},  // the whole run, its frame at 75.0 included
        {60, 20.0, 21.0, 1200, 1260},
        {30, 20.0, std::nullopt, 600, 2250},
        {60, std::nullopt, 0.0, 0, 0},
        {60, 10.004, 10.005, 600, 600},  // both nearest the same frame
        {60, 75.0, 75.0, 4500, 4500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps");
        tools::CaptureOptions options;
        options.benchmark = true;
        options.from_seconds = c.from;
        options.to_seconds = c.to;
        const auto frames = benchmark_frames(options, tools::FrameTimeline(c.fps));
        ASSERT_TRUE(frames) << frames.error().message();
        EXPECT_EQ(frames->first_frame, c.first);
        EXPECT_EQ(frames->last_frame, c.last);
    }

    tools::CaptureOptions past;
    past.benchmark = true;
    past.to_seconds = 80.0;
    const auto refused = benchmark_frames(past, tools::FrameTimeline(60));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "--to 80: the run's frames span 0 to 75 s");
}

}  // namespace
}  // namespace quillmere::benchmark
