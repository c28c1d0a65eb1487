#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "scene_frame_output.hpp"
#include "scene_frame_setup.hpp"
#include "vulkan/app/scene/update_scene.hpp"

namespace quillmere::tools {
namespace {

std::uint64_t fnv1a(const std::vector<unsigned char>& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3u;
    }
    return hash;
}

// Whole frames pinned bit for bit, so that a change to any step's operand order, a constant or the
// compiler's floating-point contraction shows up here. They hold on every system, the scene's
// sine and cosine being its own; the 40 s frame is one the C libraries' own sine and cosine would
// not give alike on Linux and Windows.
TEST(PinnedFrames, KeepEveryBit) {
    struct Case {
        const char* what;
        FrameInputs inputs;
        std::size_t count;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"first frame", {4.75f, 0.0f, 0.0f, 1.0f, 1920, 1080}, 229, 0x7ecd5005e9324314u},
        {"sparse, text mid-field",
         {20.0f, 20.0f, 1.0f, 1.0f, 1920, 1080},
         1076,
         0x16b322532fb3828du},
        {"dense", {20.0f, 20.0f, 11.0f, 1.0f, 1280, 720}, 90001, 0x143bd552c7f21f75u},
        {"mid-run, few cells", {40.0f, 40.0f, 35.5f, 1.0f, 1920, 1080}, 1799, 0x7ee1a24335621941u},
        {"fading out, sped up",
         {72.5f, 72.0f, 13.0f, 0.005f, 800, 600},
         15523,
         0x4b935c03301b18ceu},
    };
    for (const Case& c : cases) {
        const Result<PreparedFrame> prepared = prepare_frame(c.inputs);
        ASSERT_TRUE(prepared) << c.what;
        PreparedFrame frame = *prepared;
        const scene::UniformBufferObject ubo =
            scene::update_scene(frame.scene, c.inputs.width, c.inputs.height, frame.clock);
        const std::uint64_t digest =
            fnv1a(encode_frame(ubo, frame.scene.animation_time, frame.scene.instances));
        EXPECT_EQ(frame.scene.instances.size(), c.count) << c.what;
        EXPECT_EQ(digest, c.digest) << c.what << std::hex << " 0x" << digest;
    }
}

}  // namespace
}  // namespace quillmere::tools
