#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "vulkan/app/scene/simd_escape_time.hpp"

namespace quillmere::scene {
namespace {

struct KnownCount {
    const char* name;
    float c_re, c_im, start_re, start_im;
    std::uint8_t steps;
};

// Points whose count is known by hand, each where a lane could go wrong.
constexpr KnownCount KNOWN_COUNTS[] = {
    {"origin never leaves", 0.0f, 0.0f, 0.0f, 0.0f, 100},
    {"far start leaves at once", 0.0f, 0.0f, 30.0f, -30.0f, 0},
    // z1 = 2 has squared modulus exactly 4, which stays; z2 = 6 leaves.
    {"modulus exactly at the bound stays", 2.0f, 0.0f, 0.0f, 0.0f, 1},
    // -2 -> 2 -> 2 -> ...: on the bound at every step, never outside it.
    {"on the bound all the way", -2.0f, 0.0f, 0.0f, 0.0f, 100},
    {"real axis just inside", 0.25f, 0.0f, 0.0f, 0.0f, 100},
    {"NaN never compares greater", 0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 100},
    {"infinite start leaves at once", 0.0f, 0.0f, std::numeric_limits<float>::infinity(), 1.0f, 0},
    // 0 times infinity is NaN, which then never compares greater.
    {"infinity on the real axis turns NaN", 0.0f, 0.0f, std::numeric_limits<float>::infinity(),
     0.0f, 100},
};

TEST(SimdEscapeTime, KnownCountsInEveryLaneOfAGroup) {
    for (const KnownCount& known : KNOWN_COUNTS) {
        SCOPED_TRACE(known.name);
        EXPECT_EQ(escape_count(known.c_re, known.c_im, known.start_re, known.start_im),
                  known.steps);
        // Every lane position and a partial last group.
        for (std::size_t lane = 0; lane < 17; ++lane) {
            std::vector<float> re(17, 0.5f);
            std::vector<float> im(17, 0.5f);
            re[lane] = known.start_re;
            im[lane] = known.start_im;
            std::vector<std::uint8_t> counts(17);
            escape_counts(known.c_re, known.c_im, re.data(), im.data(), counts.data(), 17);
            EXPECT_EQ(counts[lane], known.steps) << "lane " << lane;
        }
    }
}

struct Field {
    const char* name;
    float c_re, c_im;
};

// Iteration constants on the circle the piece walks (radius 0.8 .. 1.2) and inside the set, so
// the grids hold every count from 0 to the limit with ragged edges between lanes.
constexpr Field FIELDS[] = {
    {"c on the near side", -0.8f, 0.156f},
    {"c far out", 1.2f, 0.0f},
    {"c near the cusp", 0.285f, 0.01f},
    {"c dense", -0.4f, 0.6f},
    {"c zero", 0.0f, 0.0f},
    {"c at the top", 0.0f, -0.8f},
};

TEST(SimdEscapeTime, EqualsThePlainLoopOverGridsOfEveryLength) {
    constexpr std::size_t LENGTHS[] = {0, 1, 3, 15, 16, 17, 31, 300};
    for (const Field& field : FIELDS) {
        SCOPED_TRACE(field.name);
        for (std::size_t length : LENGTHS) {
            for (int row = 0; row < 64; ++row) {
                std::vector<float> re(length);
                std::vector<float> im(length);
                for (std::size_t i = 0; i < length; ++i) {
                    re[i] = -2.0f + 0.0625f * static_cast<float>(row);
                    im[i] = -1.3f + 2.6f * static_cast<float>(i) / static_cast<float>(length);
                }
                std::vector<std::uint8_t> counts(length, 255);
                escape_counts(field.c_re, field.c_im, re.data(), im.data(), counts.data(), length);
                for (std::size_t i = 0; i < length; ++i) {
                    ASSERT_EQ(counts[i], escape_count(field.c_re, field.c_im, re[i], im[i]))
                        << "length " << length << " row " << row << " point " << i;
                }
            }
        }
    }
}

TEST(SimdEscapeTime, WritesOnlyTheCountsAskedFor) {
    const std::vector<float> re(20, 0.0f);
    const std::vector<float> im(20, 0.0f);
    std::vector<std::uint8_t> counts(20, 7);
    escape_counts(0.0f, 0.0f, re.data(), im.data(), counts.data(), 5);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(counts[i], i < 5 ? 100 : 7) << i;
    }
}

}  // namespace
}  // namespace quillmere::scene
