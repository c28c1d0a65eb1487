#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "test_clocks.hpp"
#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/scene_clock.hpp"
#include "vulkan/app/scene/scene_instances.hpp"
#include "vulkan/app/scene/scene_state.hpp"
#include "vulkan/app/scene/scene_uniforms.hpp"
#include "vulkan/app/scene/text_contains.hpp"
#include "vulkan/app/scene/update_scene.hpp"

namespace quillmere::scene {
namespace {

using test::at_milliseconds;
using test::FirstThenLaterClock;

// Animation times with no time passing (the previous reading equals this one):
constexpr float EMPTY_FIELD = 4.712389f;  // sin T = -1 shrinks every start to 0, which escapes
constexpr float FULL_FIELD = 11.0f;       // c inside the set and starts near 0: nothing escapes
constexpr float SPARSE_FIELD = 1.0f;      // about a thousand cells

// A scene started at instant 0 with its text built, about to run a frame at `seconds` whose
// previous frame was at the same reading.
SceneState scene_before(float animation_time, float seconds) {
    SceneState scene = SceneState::starting_at(at_milliseconds(4'500));
    scene.glyph_text = build_glyph_text();
    scene.animation_time = animation_time;
    scene.last_elapsed = seconds;
    return scene;
}

bool is_reflected(const ModelData& record) {
    return record.params.y == 0.5f;
}

TEST(UpdateScene, AFrameWithOnlyTheBackdropSpeedsTheNextOneUp) {
    SceneState scene = scene_before(EMPTY_FIELD, 1.0f);
    const FirstThenLaterClock clock(at_milliseconds(1'000), at_milliseconds(1'000));
    const UniformBufferObject ubo = update_scene(scene, 1920, 1080, clock);
    ASSERT_EQ(scene.instances.size(), 1u);
    EXPECT_EQ(scene.instances[0].model, backdrop_instance().model);
    EXPECT_EQ(scene.instances[0].params, backdrop_instance().params);
    EXPECT_EQ(ubo.view, scene_uniforms(1920, 1080).view);
    EXPECT_EQ(ubo.proj, scene_uniforms(1920, 1080).proj);

    record_instance_count(scene);
    EXPECT_EQ(scene.fill_ratio, 1.0f / 90000.0f);
    const FirstThenLaterClock later(at_milliseconds(1'500), at_milliseconds(1'500));
    (void)update_scene(scene, 1920, 1080, later);
    EXPECT_EQ(scene.animation_time, 5.0f * 0.5f + EMPTY_FIELD);
}

TEST(UpdateScene, AFullFieldDrawsEveryCellOnceAndKeepsItsStorage) {
    SceneState scene = scene_before(FULL_FIELD, 20.0f);
    const FirstThenLaterClock clock(at_milliseconds(20'000), at_milliseconds(20'000));
    (void)update_scene(scene, 1920, 1080, clock);
    ASSERT_EQ(scene.instances.size(), 90001u);
    record_instance_count(scene);
    EXPECT_EQ(scene.fill_ratio, 90001.0f / 90000.0f);

    std::size_t reflected = 0;
    for (std::size_t i = 0; i + 1 < scene.instances.size(); ++i) {
        const ModelData& record = scene.instances[i];
        const float determinant = glm::determinant(glm::mat3(record.model));
        // Reflected needles are mirrored below the x axis, and wound the other way.
        if (is_reflected(record)) {
            ++reflected;
            EXPECT_LT(determinant, 0.0f) << i;
            EXPECT_LT(record.model[3][1], 0.0f) << i;
            EXPECT_EQ(record.params.z, 0.5f);
            EXPECT_EQ(record.params.w, 1.5f);
        } else {
            EXPECT_GT(determinant, 0.0f) << i;
            EXPECT_GT(record.model[3][1], 0.0f) << i;
            EXPECT_EQ(record.params, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f)) << i;
        }
    }
    EXPECT_EQ(reflected, 45000u);

    // The next frame refills the same storage.
    const ModelData* storage = scene.instances.data();
    (void)update_scene(scene, 1920, 1080, clock);
    EXPECT_EQ(scene.instances.data(), storage);
    EXPECT_EQ(scene.instances.size(), 90001u);
}

TEST(UpdateScene, FadesReplaceTheOpacityOfEveryFieldInstance) {
    struct Case {
        float seconds;
        bool kept;       // opacity as evaluated
        float expected;  // otherwise
    };
    const Case cases[] = {{5.0f, false, 0.0625f}, {10.0f, true, 0.0f},  {70.0f, true, 0.0f},
                          {72.5f, false, 0.5f},   {75.0f, false, 0.0f}, {90.0f, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        SceneState scene = scene_before(SPARSE_FIELD, c.seconds);
        const auto reading = at_milliseconds(static_cast<std::int64_t>(c.seconds * 1000.0f));
        const FirstThenLaterClock clock(reading, reading);
        (void)update_scene(scene, 1920, 1080, clock);
        ASSERT_GT(scene.instances.size(), 100u);
        std::size_t rippling = 0;
        for (std::size_t i = 0; i + 1 < scene.instances.size(); ++i) {
            const ModelData& record = scene.instances[i];
            if (!c.kept) {
                ASSERT_EQ(record.params.x, c.expected) << i;
            } else if (is_reflected(record)) {
                EXPECT_LE(std::fabs(record.params.x - 0.32f), 0.068f + 1e-6f);
                rippling += record.params.x != 0.32f ? 1 : 0;
            } else {
                ASSERT_EQ(record.params.x, 1.0f) << i;
            }
        }
        if (c.kept) {
            EXPECT_GT(rippling, 0u);
        }
        EXPECT_EQ(scene.instances.back().params, backdrop_instance().params);
    }
}

TEST(UpdateScene, ReadsTheClockAfreshForEveryCell) {
    // The frame starts at 20 s; every cell reads 80 s, after the fade-out.
    SceneState scene = scene_before(SPARSE_FIELD, 19.0f);
    scene.fill_ratio = 0.5f;
    const FirstThenLaterClock clock(at_milliseconds(20'000), at_milliseconds(80'000));
    (void)update_scene(scene, 1920, 1080, clock);
    EXPECT_EQ(clock.readings(), 90001);
    EXPECT_EQ(scene.last_elapsed, 20.0f);
    EXPECT_EQ(scene.animation_time, 0.15f * 1.0f + SPARSE_FIELD);
    ASSERT_GT(scene.instances.size(), 1u);
    for (std::size_t i = 0; i + 1 < scene.instances.size(); ++i) {
        ASSERT_EQ(scene.instances[i].params.x, 0.0f) << i;
    }
    // The anchor left behind is that of the last cell's reading.
    EXPECT_EQ(scene.glyph_text.anchor, text_anchor_at(80.0f));
}

TEST(UpdateScene, TextCellsAreDrawnWhereTheFieldWouldCutThemOff) {
    // At 20 s the text crosses the middle of the field; with an empty field only it is drawn.
    SceneState scene = scene_before(EMPTY_FIELD, 20.0f);
    const FirstThenLaterClock clock(at_milliseconds(20'000), at_milliseconds(20'000));
    (void)update_scene(scene, 1920, 1080, clock);
    ASSERT_GT(scene.instances.size(), 100u);
    GlyphText text = build_glyph_text();
    for (std::size_t i = 0; i + 1 < scene.instances.size(); ++i) {
        const ModelData& record = scene.instances[i];
        // Text cells stand upright: the translation is the cell's own position (mirrored for
        // reflected ones).
        const float mirror = is_reflected(record) ? -1.0f : 1.0f;
        EXPECT_TRUE(text_contains(text, record.model[3][0], mirror * record.model[3][1], 20.0f))
            << i;
    }
}

}  // namespace
}  // namespace quillmere::scene
