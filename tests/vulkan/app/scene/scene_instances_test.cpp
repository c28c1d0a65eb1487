/*
 * Pins the arithmetic behind the scene's instances: the order and rounding of the grid walk, the
 * constant that varies with time, the opacity fade, the mirrored copy of a record and the
 * backdrop's matrix. Most results are compared exactly, so regrouping a sum or product in the
 * tested functions can fail a test even when the mathematics is unchanged.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "model_floats.hpp"
#include "vulkan/app/scene/scene_instances.hpp"
#include "vulkan/app/scene/scene_records.hpp"

namespace quillmere::scene {
namespace {

TEST(WalkGrid, AddsTheStepsRatherThanRecomputingThem) {
    std::vector<GridCell> cells;
    cells.reserve(90000);
    walk_grid([&](const GridCell& cell) { cells.push_back(cell); });
    ASSERT_EQ(cells.size(), 90000u);

    EXPECT_EQ(cells.front().outer, glm::vec2(-5.7f, -2.0f));
    EXPECT_EQ(cells.front().inner,
              glm::vec2(std::bit_cast<float>(0xc0603332u), std::bit_cast<float>(0xbf9d5555u)));
    // 299 additions fall short of 5.7.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(cells.back().outer.x), 0x40b6665du);
    // The same value in decimal: nine float steps below 5.7f, whose bits are 0x40b66666.
    EXPECT_EQ(cells.back().outer.x, 5.6999955f);

    // Cells arrive row by row, 300 outer steps of 300 inner ones, so cell k of a row is at row *
    // 300 + k. The size assertion above keeps this indexing in bounds.
    for (std::size_t row = 0; row < 300; ++row) {
        const GridCell* line = &cells[row * 300];
        EXPECT_EQ(line[0].inner, cells.front().inner) << row;  // restarts every outer step
        for (std::size_t k = 0; k < 300; ++k) {
            EXPECT_EQ(line[k].outer, line[0].outer);
            // Field y is never 0: half of every row lies below the axis, half above.
            EXPECT_EQ(line[k].inner.x > 0.0f, k >= 150) << row << ", " << k;
            EXPECT_NE(line[k].inner.x, 0.0f);
        }
        if (row > 0) {
            EXPECT_GT(line[0].outer.x, cells[(row - 1) * 300].outer.x);
        }
    }
}

TEST(IterationConstant, CirclesTheOriginAtAWobblingDistance) {
    EXPECT_EQ(iteration_constant(0.0f), glm::vec2(1.2f, 0.0f));
    for (float t = 0.0f; t < 70.0f; t += 0.7f) {
        const glm::vec2 c = iteration_constant(t);
        const float a = 0.2f * t;
        EXPECT_NEAR(glm::length(c), 0.2f * std::cos(a) + 1.0f, 1e-6f) << t;
        // atan2 yields angles within half a turn of 0, so the expected angle is wrapped to match:
        // t = 21 gives 4.2, which becomes 4.2 - 2 pi, about -2.083. Negating y makes the clockwise
        // motion count as positive.
        EXPECT_NEAR(std::atan2(-c.y, c.x), std::remainder(a, 2.0f * 3.14159265f), 1e-4f) << t;
    }
}

TEST(FadedOpacity, FadesInOverTenSecondsAndOutAfterSeventy) {
    struct Case {
        float t;
        float opacity;
        float expected;
    };
    // The closest floats inside each fade; 10 and 70 themselves must leave the opacity as it was.
    const float before_ten = std::nextafter(10.0f, 0.0f);
    const float after_seventy = std::nextafter(70.0f, 71.0f);
    // Fading in is (t / 10)^4, so 5 gives 0.0625; fading out is (t - 70) / -5 + 1, so 72.5 gives
    // 0.5 and 80 would give -1 without the clamp.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f},
        {5.0f, 1.0f, 0.0625f},
        {5.0f, 0.32f, 0.0625f},  // replaced, not scaled
        {before_ten, 0.32f,
         ((before_ten / 10.0f) * (before_ten / 10.0f)) *
             ((before_ten / 10.0f) * (before_ten / 10.0f))},
        {10.0f, 0.32f, 0.32f},
        {40.0f, 0.7f, 0.7f},
        {70.0f, 0.32f, 0.32f},
        {after_seventy, 0.32f, (after_seventy + -70.0f) / -5.0f + 1.0f},
        {72.5f, 0.32f, 0.5f},
        {75.0f, 1.0f, 0.0f},
        {80.0f, 1.0f, 0.0f},  // clamped, never negative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(faded_opacity(c.t, c.opacity), c.expected) << c.t;
    }
}

TEST(ReflectInstance, NegatesTheYRowAndTintsBlue) {
    ModelData record{};
    float values[20];
    for (int i = 0; i < 20; ++i) {
        values[i] = static_cast<float>(i + 1);
    }
    // The matrix takes 1 to 16, column by column, and params 17 to 20. The y row is therefore
    // every fourth value from 2: 2, 6, 10 and 14.
    std::memcpy(&record, values, sizeof record);
    reflect_instance(record);
    const std::array<float, 20> reflected = test::model_floats(record);
    for (int i = 0; i < 16; ++i) {
        const bool y_row = i % 4 == 1;
        EXPECT_EQ(reflected[static_cast<std::size_t>(i)], y_row ? -values[i] : values[i]) << i;
    }
    EXPECT_EQ(record.params, glm::vec4(17.0f, 0.5f, 0.5f, 1.5f));
}

TEST(BackdropInstance, IsAWideFlatSlabBelowTheField) {
    const ModelData backdrop = backdrop_instance();
    // The float cosine of a quarter turn, which is not quite 0. The rotation about x comes before
    // the scale by 100, 10 and 0.1, so y entries carry the factor 10 and z entries 0.1.
    const float tiny = -4.37113883e-08f;
    const glm::mat4 expected(glm::vec4(100.0f * 0.99999994f, 0.0f, 0.0f, 0.0f),
                             glm::vec4(0.0f, 10.0f * tiny, 0.1f, 0.0f),
                             glm::vec4(0.0f, -10.0f, 0.1f * tiny, 0.0f),
                             glm::vec4(0.0f, -10.0f, 0.0f, 1.0f));
    EXPECT_EQ(backdrop.model, expected);
    EXPECT_EQ(backdrop.params, glm::vec4(0.05f, 0.0f, 1.5f, 1.0f));
}

}  // namespace
}  // namespace quillmere::scene
