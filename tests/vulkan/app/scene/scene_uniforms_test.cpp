#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "vulkan/app/scene/scene_records.hpp"
#include "vulkan/app/scene/scene_uniforms.hpp"

namespace quillmere::scene {
namespace {

constexpr float FOVY = std::bit_cast<float>(0x3f490fdbu);

struct Extent {
    std::uint32_t width;
    std::uint32_t height;
};
constexpr Extent EXTENTS[] = {{1920, 1080}, {1280, 720}, {800, 600}, {1080, 1920}, {1, 1}};

TEST(SceneUniforms, ViewIsTheCameraTenUnitsBack) {
    const glm::mat4 view = scene_uniforms(1920, 1080).view;
    EXPECT_EQ(view, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -10.0f)));
    // The origin lies ten units in front of the camera, which looks toward -z.
    EXPECT_EQ(view * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), glm::vec4(0.0f, 0.0f, -10.0f, 1.0f));
}

TEST(SceneUniforms, ProjectionUsesVulkanClipConventions) {
    for (const Extent& extent : EXTENTS) {
        SCOPED_TRACE(extent.width);
        const glm::mat4 proj = scene_uniforms(extent.width, extent.height).proj;
        const float aspect = static_cast<float>(extent.width) / static_cast<float>(extent.height);

        // The same projection built another way: y flipped, depth 0..1. The products differ in
        // operand order, so only closeness is expected.
        const glm::mat4 flip_y = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));
        const glm::mat4 expected = flip_y * glm::perspectiveRH_ZO(FOVY, aspect, 0.1f, 1000.0f);
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                const float scale = std::max(1.0f, std::fabs(expected[column][row]));
                EXPECT_NEAR(proj[column][row], expected[column][row], 1e-6f * scale)
                    << "row " << row << " column " << column;
            }
        }
        // Where the arithmetic is fixed, it is exact.
        const float f = 1.0f / std::tan(FOVY / 2.0f);
        EXPECT_EQ(proj[0][0], f / aspect);
        EXPECT_EQ(proj[1][1], -f);
        EXPECT_EQ(proj[2][3], -1.0f);
        EXPECT_EQ(proj[3][3], 0.0f);

        // Near and far planes land on depths 0 and 1; up on screen is -y in clip space.
        const glm::vec4 near_point = proj * glm::vec4(0.0f, 1.0f, -0.1f, 1.0f);
        const glm::vec4 far_point = proj * glm::vec4(0.0f, 0.0f, -1000.0f, 1.0f);
        EXPECT_NEAR(near_point.z / near_point.w, 0.0f, 1e-6f);
        EXPECT_NEAR(far_point.z / far_point.w, 1.0f, 1e-6f);
        EXPECT_LT(near_point.y, 0.0f);
    }
}

TEST(SceneUniforms, LightSitsInTheBlockWhereTheProgramsReadIt) {
    const UniformBufferObject ubo = scene_uniforms(1920, 1080);
    unsigned char bytes[sizeof ubo];
    static_assert(sizeof bytes == 180);
    std::memcpy(bytes, &ubo, sizeof ubo);
    const auto float_at = [&](std::size_t offset) {
        float value = 0.0f;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    };
    const float ambient = std::bit_cast<float>(0x3c23d70au);
    const float expected[] = {ambient, ambient, ambient, 1.0f,  // light_ambient at 128
                              0.0f,    0.0f,    0.5f,    1.0f,  // light0_pos at 144
                              1.0f,    1.0f,    1.0f,    1.0f,  // light0_color at 160
                              10.0f};                           // light0_radius at 176
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(float_at(128 + 4 * i), expected[i]) << "byte " << 128 + 4 * i;
    }
}

}  // namespace
}  // namespace quillmere::scene
