#include "common/trig_f32.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

struct Pinned {
    const char* what;
    float (*function)(float);
    float x;
    float expected;
};

// Inputs on which other builds of a sine or cosine round the other way: a build with fused
// multiply-adds (glibc's on processors that have them) or one that goes through double precision
// (MinGW's). The scene's bits may not depend on either, so these hold on every system.
TEST(TrigF32, GivesTheSameBitsWhateverTheSystemOrProcessor) {
    const Pinned cases[] = {
        {"cos near 11 pi / 2", cos_f32, 0x1.1475b6p+4f, -0x1.69eedep-16f},
        {"cos near 10.4", cos_f32, 0x1.05d696p+5f, 0x1.0439c6p-2f},
        {"cos near 98.7", cos_f32, 0x1.8abf54p+6f, -0x1.1469a4p-2f},
        {"sin near 26 pi / 2", sin_f32, 0x1.46b80ep+6f, -0x1.b5476ap-10f},
        {"sin near 53.4", sin_f32, 0x1.ab6152p+5f, -0x1.fa115p-7f},
        // Large arguments take the long reduction; glibc's double-precision values agree.
        {"sin of 3e9", sin_f32, 3.0e9f, 0x1.f958b4p-1f},
        {"sin of 1e30", sin_f32, 1.0e30f, -0x1.95136p-1f},
        {"cos of -1e38", cos_f32, -1.0e38f, 0x1.2cab9ap-3f},
    };
    for (const Pinned& c : cases) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c.function(c.x)),
                  std::bit_cast<std::uint32_t>(c.expected))
            << c.what << ": " << std::hexfloat << c.function(c.x);
    }
}

// How many floats lie between a and b; 0 when they are the same float.
std::uint32_t floats_apart(float a, float b) {
    const auto ordered = [](float f) {
        const auto bits = std::bit_cast<std::uint32_t>(f);
        return (bits & 0x80000000u) != 0 ? 0x80000000u - (bits & 0x7fffffffu) : 0x80000000u + bits;
    };
    const std::uint32_t x = ordered(a);
    const std::uint32_t y = ordered(b);
    return x > y ? x - y : y - x;
}

// Against double precision rounded once: within one float over the range the scene uses. (MinGW's
// double-precision sine goes through the x87, whose reduction of large arguments is no reference.)
TEST(TrigF32, StaysWithinOneFloatOfTheDoublePrecisionValue) {
    std::uint32_t worst_sin = 0;
    std::uint32_t worst_cos = 0;
    for (float x = -1.0e4f; x < 1.0e4f; x += 0.0371f) {
        const double wide = static_cast<double>(x);
        worst_sin =
            std::max(worst_sin, floats_apart(sin_f32(x), static_cast<float>(std::sin(wide))));
        worst_cos =
            std::max(worst_cos, floats_apart(cos_f32(x), static_cast<float>(std::cos(wide))));
    }
    EXPECT_LE(worst_sin, 1u);
    EXPECT_LE(worst_cos, 1u);
}

// Computed together, the two are the same floats as apart, through both range reductions.
TEST(TrigF32, TogetherGivesTheSameBitsAsApart) {
    std::size_t differing = 0;
    std::size_t compared = 0;
    const auto compare = [&](float x) {
        const SinCos both = sin_cos_f32(x);
        differing +=
            std::bit_cast<std::uint32_t>(both.sin) != std::bit_cast<std::uint32_t>(sin_f32(x));
        differing +=
            std::bit_cast<std::uint32_t>(both.cos) != std::bit_cast<std::uint32_t>(cos_f32(x));
        ++compared;
    };
    for (float x = -1.0e4f; x < 1.0e4f; x += 0.0371f) {
        compare(x);
    }
    for (float x = 1.0e4f; x < 1.0e38f; x *= 1.37f) {
        compare(x);
        compare(-x);
    }
    EXPECT_EQ(differing, 0u) << "of " << compared << " angles";
}

TEST(TrigF32, SpecialValues) {
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(std::bit_cast<std::uint32_t>(sin_f32(-0.0f)), std::bit_cast<std::uint32_t>(-0.0f));
    EXPECT_EQ(cos_f32(0.0f), 1.0f);
    EXPECT_EQ(sin_f32(0x1p-20f), 0x1p-20f);  // below 2^-12 the sine is its argument
    EXPECT_TRUE(std::isnan(sin_f32(infinity)));
    EXPECT_TRUE(std::isnan(cos_f32(-infinity)));
    EXPECT_TRUE(std::isnan(sin_f32(nan)));
    EXPECT_TRUE(std::isnan(cos_f32(nan)));
}

}  // namespace
}  // namespace quillmere
