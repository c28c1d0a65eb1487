/*
 * Checks how the scene's time is read and turned into animation time. One test fixes the speed as
 * a function of the fill ratio, another the state a new scene starts in, and the last the step
 * between frames, which multiplies that speed by the time since the previous reading. Results are
 * compared exactly except where a case gives a tolerance.
 */
#include <gtest/gtest.h>

#include "test_clocks.hpp"
#include "vulkan/app/scene/scene_clock.hpp"
#include "vulkan/app/scene/scene_state.hpp"

namespace quillmere::scene {
namespace {

using test::at_milliseconds;

TEST(AnimationSpeed, FallsFromFiveToAFifteenthOverTheFillRatio) {
    struct Case {
        float fill_ratio;
        float speed;
        float tolerance;  // 0: exact
    };
    // 0.08 is halfway between 0.01 and 0.15, so a linear fall gives (5 + 0.15) / 2 = 2.575. The
    // cases outside that range expect a constant speed, exactly.
    const Case cases[] = {
        {0.0f, 5.0f, 0.0f},     {1.0f / 90000.0f, 5.0f, 0.0f},  // only the backdrop
        {0.005f, 5.0f, 0.0f},   {0.00999f, 5.0f, 0.0f},
        {0.01f, 5.0f, 2e-6f},  // the formula's own value, up to rounding
        {0.08f, 2.575f, 2e-6f}, {0.15f, 0.15f, 0.0f},
        {0.5f, 0.15f, 0.0f},    {1.0f, 0.15f, 0.0f},
    };
    for (const Case& c : cases) {
        if (c.tolerance == 0.0f) {
            EXPECT_EQ(animation_speed(c.fill_ratio), c.speed) << c.fill_ratio;
        } else {
            EXPECT_NEAR(animation_speed(c.fill_ratio), c.speed, c.tolerance) << c.fill_ratio;
        }
    }
}

TEST(SceneClock, StartsFourAndAHalfSecondsBeforeConstruction) {
    const SceneState scene = SceneState::starting_at(at_milliseconds(10'000));
    EXPECT_EQ(scene.start, at_milliseconds(5'500));
    EXPECT_EQ(scene.last_elapsed, 0.0f);
    EXPECT_EQ(scene.animation_time, 0.0f);
    EXPECT_EQ(scene.fill_ratio, 1.0f);
    EXPECT_TRUE(scene.instances.empty());
    EXPECT_TRUE(scene.glyph_text.glyphs.empty());

    // 10'250 ms less the start at 5'500 ms is 4'750 ms, which a float holds exactly as 4.75 s.
    const test::FirstThenLaterClock clock(at_milliseconds(10'250), at_milliseconds(10'250));
    EXPECT_EQ(read_scene_clock(scene, clock), 4.75f);
}

TEST(SceneClock, AdvancesTheAnimationByTheTimeSinceTheLastFrame) {
    struct Case {
        const char* what;
        float fill_ratio;
        float last_elapsed;
        float animation_time;
        float t;
        float expected_animation_time;
    };
    const Case cases[] = {
        // First frame: dt is the whole reading, at the speed of a full field.
        {"first frame", 1.0f, 0.0f, 0.0f, 4.75f, 0.15f * 4.75f},
        {"sparse", 0.005f, 20.0f, 3.0f, 20.5f, 5.0f * 0.5f + 3.0f},
        {"dense", 0.2f, 20.0f, 3.0f, 20.5f, 0.15f * 0.5f + 3.0f},
        {"no time passed", 0.005f, 20.0f, 3.0f, 20.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SceneState scene;
        scene.fill_ratio = c.fill_ratio;
        scene.last_elapsed = c.last_elapsed;
        scene.animation_time = c.animation_time;
        // Adds speed * (t - last_elapsed) to the animation time: the sparse case gives 5 * 0.5 + 3
        // = 5.5.
        advance_scene_clocks(scene, c.t);
        EXPECT_EQ(scene.last_elapsed, c.t) << c.what;
        EXPECT_EQ(scene.animation_time, c.expected_animation_time) << c.what;
        EXPECT_EQ(scene.fill_ratio, c.fill_ratio) << c.what;
    }
}

}  // namespace
}  // namespace quillmere::scene
