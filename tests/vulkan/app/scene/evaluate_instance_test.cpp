/*
 * Follows one cell from its inputs to its model record: an escape count gives a value v, which
 * together with position, time and text decides whether the cell is drawn and with what shape, and
 * the shape then becomes a matrix and an opacity. Many checks compare floats exactly, so the
 * expected expressions must keep their order of operations; regrouping one can change its last
 * bit. The text is passed as mutable state, because evaluating a cell rewrites its anchor for the
 * time given. Tests can therefore share one text between cases at different times.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "model_floats.hpp"
#include "vulkan/app/scene/evaluate_instance.hpp"
#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/scene_matrices.hpp"
#include "vulkan/app/scene/scene_records.hpp"
#include "vulkan/app/scene/text_contains.hpp"

namespace quillmere::scene {
namespace {

constexpr glm::vec2 ORIGIN{0.0f, 0.0f};
constexpr glm::vec2 FAR_AWAY{10.0f, 10.0f};  // squared modulus 200: escapes on the first step
// Given by its bits, so that the cosines computed here start from exactly this float, about 4.45.
constexpr float PULSE = std::bit_cast<float>(0x408e6b3bu);

TEST(EscapeSteps, CountsTheStepsThatStayInside) {
    struct Case {
        const char* what;
        glm::vec2 c;
        glm::vec2 z0;
        std::uint32_t steps;
    };
    // With c = 0 each step squares z, so a start of 1.03 reaches 1.03^16, about 1.60, after four
    // steps and 1.03^32, about 2.58, on the fifth, which is outside: four steps count. From c = 2
    // and z0 = 0, z becomes 2, which still counts, then 6, which does not. The count stops at 100.
    const Case cases[] = {
        {"never escapes", ORIGIN, ORIGIN, 100},
        {"escapes on the first step", ORIGIN, FAR_AWAY, 0},
        // |z0|^32 <= 2 < |z0|^64: five steps inside, the sixth escapes.
        {"five steps", ORIGIN, {1.015f, 0.0f}, 5},
        {"four steps", ORIGIN, {1.03f, 0.0f}, 4},
        // z stays at 2: a squared modulus of exactly 4 carries on.
        {"exactly on the bound, forever", {-2.0f, 0.0f}, {2.0f, 0.0f}, 100},
        {"exactly on the bound, then out", {2.0f, 0.0f}, ORIGIN, 1},
        {"imaginary axis", {0.0f, 1.0f}, ORIGIN, 100},  // 0, i, i - 1, -i, i - 1, ...
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_steps(c.c, c.z0), c.steps) << c.what;
    }
}

TEST(ShapeInstance, CutsOffLowIterationValuesExceptOnTheText) {
    struct Case {
        const char* what;
        glm::vec2 z0;
        glm::vec2 p;
        bool drawn;
    };
    // At t = 0 the text's first square is centred on (10, 1); (0, 0) is off the text.
    const glm::vec2 on_text{10.0f, 1.0f};
    // The value is the step count over 100, so these starts bracket the cut-off: five steps give
    // 0.05 and are drawn, four give 0.04 and are not. On the text even a value of 0 is drawn.
    const Case cases[] = {
        {"never escapes", ORIGIN, ORIGIN, true},
        {"five steps: v = 0.05 passes", {1.015f, 0.0f}, ORIGIN, true},
        {"four steps: cut", {1.03f, 0.0f}, ORIGIN, false},
        {"escapes at once: cut", FAR_AWAY, ORIGIN, false},
        {"escapes at once on the text", FAR_AWAY, on_text, true},
        {"four steps on the text", {1.03f, 0.0f}, on_text, true},
    };
    GlyphText text = build_glyph_text();
    for (const Case& c : cases) {
        EXPECT_EQ(shape_instance(ORIGIN, c.z0, c.p, 0.0f, 1.0f, 0.0f, text).has_value(), c.drawn)
            << c.what;
    }
}

TEST(ShapeInstance, RewritesTheAnchorEvenWhenNothingIsDrawn) {
    // At t = 3 the anchor's x lies within 1 of 8.5 and the text runs to the right from there, so
    // the point (0, 0) is off it. The start escapes at once, so the cell is cut, yet the anchor
    // must still have moved.
    GlyphText text = build_glyph_text();
    EXPECT_FALSE(evaluate_instance(ORIGIN, FAR_AWAY, ORIGIN, 0.0f, 1.0f, 3.0f, text));
    EXPECT_EQ(text.anchor, text_anchor_at(3.0f));
}

TEST(ShapeInstance, SizeRampsFromCubesToPulsingNeedles) {
    struct Case {
        float t;
        glm::vec2 z0;
    };
    // p = (3, 4), T = 0 and z0 = 0 make the height exactly half the distance 5 from the centre.
    // The start 1.015 runs five steps: v = 0.05.
    const Case cases[] = {{0.0f, ORIGIN},          {0.0f, {1.015f, 0.0f}}, {30.0f, ORIGIN},
                          {60.0f, ORIGIN},         {61.7f, ORIGIN},        {100.0f, ORIGIN},
                          {100.0f, {1.015f, 0.0f}}};
    GlyphText text;  // empty: nothing is on it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const InstanceShape shape =
            shape_instance(ORIGIN, c.z0, {3.0f, 4.0f}, 0.0f, 1.0f, c.t, text).value();
        // Recomputed from the step count: 100 steps give v = 1 and the start 1.015 gives v = 0.05.
        const float v = static_cast<float>(escape_steps(ORIGIN, c.z0)) / 100.0f;
        const float pulse = std::cos(PULSE * c.t);
        const float beat = (pulse + 1.0f) * 0.5f;
        // The pulse blends 1 - v² with v². At t = 0 the beat is 1, so v = 0.05 leaves 0.0025 *
        // 0.005 = 0.0000125, while v = 1 gives the full 0.005. Both weights and both ends lie
        // between 0 and 1, which is why 0.005 is the upper limit checked below.
        const float cross = ((1.0f - beat) * (1.0f - v * v) + v * v * beat) * 0.005f;
        EXPECT_EQ(shape.cross_size, cross);
        EXPECT_LE(shape.cross_size, 0.005f);
        EXPECT_TRUE(shape.tilted);
        EXPECT_EQ(shape.position, glm::vec2(3.0f, 4.0f));
        EXPECT_EQ(shape.opacity, 1.0f);
        if (c.t == 0.0f) {
            EXPECT_EQ(shape.length, shape.cross_size);  // a cube
        }
        // Half the distance, 2.5, holds only for the start at zero, so the cases that start at
        // 1.015 are left out.
        if (c.z0 == ORIGIN) {
            EXPECT_EQ(shape.height, 2.5f);
        }
        // From t = 60 the length follows the pulse alone and no longer depends on v. A pulse of
        // 0.5 has a beat of 0.75 and gives 0.375; a negative pulse gives a length of 0.
        if (c.t >= 60.0f) {
            EXPECT_EQ(shape.length, std::max(pulse, 0.0f) * beat);
        }
    }
}

TEST(ShapeInstance, TextCellsRiseAndSettleOverTheRamp) {
    struct Case {
        float t;
        float base_opacity;
    };
    // The last case repeats t = 60 with a base opacity of 0.32, the one that ripples. The cases
    // with opacity 1 show the settled values.
    const Case cases[] = {{0.0f, 1.0f}, {60.0f, 1.0f}, {75.0f, 1.0f}, {60.0f, 0.32f}};
    GlyphText text = build_glyph_text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // The centre of the text's first square: on the text, and escaping at once (v = 0).
        const glm::vec2 p = text_anchor_at(c.t);
        const InstanceShape shape =
            shape_instance(ORIGIN, FAR_AWAY, p, 1.0f, c.base_opacity, c.t, text).value();
        EXPECT_FALSE(shape.tilted);
        EXPECT_EQ(shape.position, p);
        if (c.t == 0.0f) {
            EXPECT_EQ(shape.length, shape.cross_size);
            EXPECT_EQ(shape.cross_size, 0.0f);  // v = 0 and the pulse at its top, U = 1
        } else {
            // The ripple is recovered from the opacity, which gains a tenth of it. On the text the
            // height gains only a tenth as well, on top of 4, whereas off the text it gains the
            // whole ripple.
            const float ripple = (shape.opacity - c.base_opacity) / 0.1f;
            EXPECT_NEAR(shape.height, 0.1f * ripple + 4.0f, 1e-6f);
            EXPECT_EQ(shape.cross_size, std::bit_cast<float>(0x3b656042u));  // 0.0035
            EXPECT_EQ(shape.length, 0.1f);
        }
        // With a base opacity of 1 there is no ripple, so past the ramp the height is exactly 4
        // and needs no tolerance.
        if (c.base_opacity == 1.0f && c.t >= 60.0f) {
            EXPECT_EQ(shape.height, 4.0f);
        }
    }
}

TEST(ShapeInstance, OnlyReflectedCellsRipple) {
    // With no glyphs no point is on the text, so the three shapes below differ only through their
    // base opacity.
    GlyphText text;
    for (float t = 0.5f; t < 75.0f; t += 3.1f) {
        for (float py : {0.0f, 0.4f, 1.7f, 3.5f}) {
            SCOPED_TRACE(t);
            const glm::vec2 p{1.0f, py};
            const InstanceShape direct =
                shape_instance(ORIGIN, ORIGIN, p, 2.0f, 1.0f, t, text).value();
            const InstanceShape half =
                shape_instance(ORIGIN, ORIGIN, p, 2.0f, 0.5f, t, text).value();
            // Of the three opacities, 0.32 alone takes the reflected branch; 0.5 does not, so the
            // boundary lies above 0.32 and no higher than 0.5.
            const InstanceShape reflected =
                shape_instance(ORIGIN, ORIGIN, p, 2.0f, 0.32f, t, text).value();
            EXPECT_EQ(direct.opacity, 1.0f);
            EXPECT_EQ(half.opacity, 0.5f);  // 0.5 takes the direct branch
            EXPECT_EQ(half.height, direct.height);
            // The ripple stays within 0.68, so the opacity, which takes a tenth of it, moves by at
            // most 0.068. The small extra allows for rounding.
            EXPECT_LE(std::fabs(reflected.opacity - 0.32f), 0.068f + 1e-6f);
            EXPECT_LE(std::fabs(reflected.height - direct.height), 0.68f + 1e-6f);
            // The ripple moves height and opacity together: height gains P, opacity 0.1 P.
            EXPECT_NEAR(reflected.height - direct.height, (reflected.opacity - 0.32f) * 10.0f,
                        1e-4f);
        }
    }
}

TEST(InstanceModel, IsTiltTranslateScaleSpinInColumnMajorOrder) {
    // The third shape has a nonzero tilt although it is marked as not tilted, so a model that
    // applied the angle regardless would fail.
    const InstanceShape shapes[] = {
        {{1.25f, 2.5f}, 3.0f, 0.004f, 0.7f, 1.3f, true, 0.17f, 1.0f},
        {{-4.0f, 0.5f}, 0.2f, 0.005f, 0.005f, -7.9f, true, -0.1f, 0.32f},
        {{2.0f, 1.0f}, 4.0f, 0.0035f, 0.1f, 40.0f, false, 0.15f, 1.0f},
    };
    const glm::vec3 axis = glm::normalize(glm::vec3(0.2f, 1.0f, 0.5f));
    for (const InstanceShape& shape : shapes) {
        SCOPED_TRACE(shape.spin);
        const glm::mat4 identity(1.0f);
        const glm::mat4 tilt = shape.tilted
                                   ? glm::rotate(identity, shape.tilt, glm::vec3(0.0f, 1.0f, 0.0f))
                                   : identity;
        // The rightmost factor acts first: the cube spins about its own centre, is scaled along
        // fixed axes, moved into place and then tilted about the y axis through the origin. The
        // tilt therefore swings the position too, and swapping any of these steps would give
        // another matrix.
        const glm::mat4 expected =
            tilt * glm::translate(identity, glm::vec3(shape.position, shape.height)) *
            glm::scale(identity, glm::vec3(shape.cross_size, shape.cross_size, shape.length)) *
            glm::rotate(identity, shape.spin, axis);
        const glm::mat4 model = instance_model(shape);
        // The library indexes a matrix by column first, then row, so model[3] is the translation.
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                // The library's products and rotation take their operands in another order.
                EXPECT_NEAR(model[column][row], expected[column][row], 2e-6f)
                    << "row " << row << " column " << column;
            }
        }
        if (!shape.tilted) {
            // Upright: the translation is exact, in floats 12, 13 and 14 of the record.
            const std::array<float, 20> floats = test::model_floats({model, {}});
            EXPECT_EQ(floats[12], shape.position.x);
            EXPECT_EQ(floats[13], shape.position.y);
            EXPECT_EQ(floats[14], shape.height);
            EXPECT_EQ(floats[15], 1.0f);
        }
        // A positive determinant means the model does not mirror the cube, so the winding of its
        // triangles is kept. The value can be tiny, 0.0035² * 0.1 or about 0.0000012 for the
        // upright shape, so it is compared with zero and not with a tolerance.
        EXPECT_GT(glm::determinant(glm::mat3(model)), 0.0f);
    }
}

TEST(AxisAngleRotation, QuarterTurnAboutXIsTheBackdropsTurn) {
    const glm::mat4 turn =
        axis_angle_rotation({1.0f, 0.0f, 0.0f}, std::bit_cast<float>(0x3fc90fdbu));
    // The float nearest a quarter turn has this cosine, not 0. The first diagonal element then
    // falls just short of 1: 1 - cos rounds to 1, and adding the cosine back gives 0.99999994.
    const float tiny = -4.37113883e-08f;
    const glm::mat4 expected(glm::vec4(0.99999994f, 0.0f, 0.0f, 0.0f),
                             glm::vec4(0.0f, tiny, 1.0f, 0.0f), glm::vec4(0.0f, -1.0f, tiny, 0.0f),
                             glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(turn, expected);
}

TEST(AxisAngleRotation, FollowsTheFormulaElementByElement) {
    // With J = 1 - cos, every product runs left to right, (J a) b, the diagonal's J a a included.
    // Angles where (J a) a and J (a a) round apart catch the grouping.
    const glm::vec3 axis{std::bit_cast<float>(0x3e3450fcu), std::bit_cast<float>(0x3f61653bu),
                         std::bit_cast<float>(0x3ee1653bu)};
    const float angles[] = {0.3f, 1.0f, 2.0f, 2.5f, 3.0f, 5.5f, 40.0f, -7.9f, 123.4f};
    bool groupings_differ = false;
    for (const float angle : angles) {
        SCOPED_TRACE(angle);
        const float co = std::cos(angle);
        const float si = std::sin(angle);
        const float j = 1.0f - co;
        const float a[3] = {axis.x, axis.y, axis.z};
        const glm::mat4 turn = axis_angle_rotation(axis, angle);
        for (int column = 0; column < 3; ++column) {
            const float diagonal = co + (j * a[column]) * a[column];
            EXPECT_EQ(turn[column][column], diagonal);
            // Records whether the other grouping would ever give a different float. If it never
            // did, the exact comparisons could not tell the two apart, and the check after the
            // loop would fail.
            groupings_differ |= diagonal != co + j * (a[column] * a[column]);
            for (int row = 0; row < 3; ++row) {
                if (row == column) {
                    continue;
                }
                // The sine term: +si a_k below the diagonal's cyclic order, -si a_k above it.
                const int other = 3 - row - column;
                // Row 1, column 0 gives (1 - 0 + 3) % 3 = 1, so the sine term is added, with axis
                // element 3 - 1 - 0 = 2. Row 0, column 1 gives 2, so the same term is subtracted.
                const float sign = (row - column + 3) % 3 == 1 ? 1.0f : -1.0f;
                // Both mirrored elements multiply the smaller index first. Taking row and column
                // as they come could round the shared product differently for one of them.
                const int first = std::min(row, column);
                const int second = std::max(row, column);
                const float shared = j * a[first] * a[second];
                const float expected =
                    sign > 0.0f ? shared + si * a[other] : shared - si * a[other];
                EXPECT_EQ(turn[column][row], expected) << "row " << row << " column " << column;
            }
            EXPECT_EQ(turn[column][3], 0.0f);
            EXPECT_EQ(turn[3][column], 0.0f);
        }
        EXPECT_EQ(turn[3][3], 1.0f);
    }
    EXPECT_TRUE(groupings_differ);
}

TEST(EvaluateInstance, TextCellLandsAtItsPositionAtHeightFour) {
    GlyphText text = build_glyph_text();
    const float t = 60.0f;
    // The anchor is the centre of the first lit square, so the cell is on the text and gets a
    // record although its start escapes at once.
    const glm::vec2 p = text_anchor_at(t);
    const std::optional<ModelData> record =
        evaluate_instance({0.3f, -0.5f}, FAR_AWAY, p, 12.0f, 1.0f, t, text);
    ASSERT_TRUE(record);
    const std::array<float, 20> floats = test::model_floats(*record);
    EXPECT_EQ(floats[12], p.x);
    EXPECT_EQ(floats[13], p.y);
    EXPECT_EQ(floats[14], 4.0f);
    EXPECT_EQ(floats[15], 1.0f);
    // A base opacity of 1 has no ripple, so the first parameter is exactly 1.
    EXPECT_EQ(record->params, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(EvaluateInstance, ParamsCarryTheOpacity) {
    GlyphText text;
    for (float base_opacity : {1.0f, 0.5f, 0.32f}) {
        const glm::vec2 p{0.5f, 0.25f};
        const std::optional<ModelData> record =
            evaluate_instance(ORIGIN, ORIGIN, p, 1.0f, base_opacity, 20.0f, text);
        ASSERT_TRUE(record);
        // The rippled opacity has no simple closed form here, so it is taken from shape_instance
        // with the same arguments. The record must carry that very float.
        const float opacity =
            shape_instance(ORIGIN, ORIGIN, p, 1.0f, base_opacity, 20.0f, text).value().opacity;
        EXPECT_EQ(record->params, glm::vec4(opacity, 1.0f, 1.0f, 1.0f));
    }
}

}  // namespace
}  // namespace quillmere::scene
