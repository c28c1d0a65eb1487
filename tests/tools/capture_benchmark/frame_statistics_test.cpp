// The spread of a set of frame times: minimum, median, nearest-rank 99th percentile, maximum.
#include "frame_statistics.hpp"

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace quillmere::benchmark {
namespace {

// 1, 2, ..., n in a shuffled order, so that nothing relies on the input being sorted.
std::vector<double> shuffled_one_to(int n) {
    std::vector<double> values(static_cast<std::size_t>(n));
    std::iota(values.begin(), values.end(), 1.0);
    std::mt19937 generator(7);
    std::shuffle(values.begin(), values.end(), generator);
    return values;
}

TEST(FrameStatistics, SpreadOfSetsOfEverySize) {
    struct Case {
        std::vector<double> values;
        Spread expected;
    };
    const Case cases[] = {
        {{4.0}, {4.0, 4.0, 4.0, 4.0}},
        {{9.0, 1.0, 5.0}, {1.0, 5.0, 9.0, 9.0}},
        {{8.0, 2.0, 4.0, 6.0}, {2.0, 5.0, 8.0, 8.0}},   // even: the two middle values' mean
        {shuffled_one_to(10), {1.0, 5.5, 10.0, 10.0}},  // under 100 values p99 is the maximum
        {shuffled_one_to(100), {1.0, 50.5, 99.0, 100.0}},
        {shuffled_one_to(101), {1.0, 51.0, 100.0, 101.0}},  // rank ceil(99.99) = 100
        {shuffled_one_to(200), {1.0, 100.5, 198.0, 200.0}},
        {shuffled_one_to(4501), {1.0, 2251.0, 4456.0, 4501.0}},  // a full run at 60 fps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values.size() << " values");
        const auto spread = spread_of(c.values);
        ASSERT_TRUE(spread.has_value());
        EXPECT_DOUBLE_EQ(spread->min, c.expected.min);
        EXPECT_DOUBLE_EQ(spread->median, c.expected.median);
        EXPECT_DOUBLE_EQ(spread->p99, c.expected.p99);
        EXPECT_DOUBLE_EQ(spread->max, c.expected.max);
    }
}

TEST(FrameStatistics, NothingForNoValuesAndNoRateForNoTime) {
    EXPECT_FALSE(spread_of({}).has_value());
    EXPECT_DOUBLE_EQ(frames_per_second(30, 2.0), 15.0);
    EXPECT_DOUBLE_EQ(frames_per_second(0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(frames_per_second(5, 0.0), 0.0);
}

}  // namespace
}  // namespace quillmere::benchmark
