// The fragment program's colours, read back from a frame drawn through the real pipeline: one cube
// facing the piece's camera, its red face filling the middle of an offscreen sRGB target that
// stands in for a swapchain image.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <glm/mat4x4.hpp>

#include "log_capture.hpp"
#include "offscreen_swapchain.hpp"
#include "sdl_test_window.hpp"
#include "validated_device.hpp"
#include "vulkan/app/buffers.hpp"
#include "vulkan/app/command_buffers.hpp"
#include "vulkan/app/descriptors.hpp"
#include "vulkan/app/frame_recording.hpp"
#include "vulkan/app/scene/scene_uniforms.hpp"
#include "vulkan/app/scene_renderer.hpp"
#include "vulkan/device_data/vk_result.hpp"

namespace quillmere::vulkan {
namespace {

constexpr std::uint32_t SIZE = 16;
// Four bytes a pixel for the 8-bit BGRA target: 16 * 16 * 4 = 1024 bytes, with no padding between
// rows.
constexpr VkDeviceSize TARGET_BYTES = SIZE * SIZE * 4;

// The colour each params row gives the red face (0.784, 0.098, 0.133) under an ambient light,
// before blending: the piece's ambient of 0.01 first, then a bright one that makes the ambient term
// show through the 8-bit target.
struct ColourCase {
    // Written to the red, green and blue of the uniform's ambient light for this row.
    float ambient;
    glm::vec4 params;
    glm::vec4 out_color;
};
// The expected values follow face * (params.x + ambient) * params.yzw, with params.x as alpha. In
// the reflected row the factor is 0.32 + 0.01 = 0.33, so red is 0.784 * 0.33 * 0.5 = 0.12936 and
// blue is 0.133 * 0.33 * 1.5 = 0.06584.
constexpr ColourCase CASES[] = {
    {0.01f, {1.0f, 1.0f, 1.0f, 1.0f}, {0.79184f, 0.09898f, 0.13433f, 1.0f}},    // direct
    {0.01f, {0.32f, 0.5f, 0.5f, 1.5f}, {0.12936f, 0.01617f, 0.06584f, 0.32f}},  // reflected
    {0.01f, {0.05f, 0.0f, 1.5f, 1.0f}, {0.0f, 0.00882f, 0.00798f, 0.05f}},      // backdrop
    {0.01f, {0.0f, 1.0f, 1.0f, 1.0f}, {0.00784f, 0.00098f, 0.00133f, 0.0f}},    // faded out
    {0.25f, {0.5f, 1.0f, 1.0f, 1.0f}, {0.588f, 0.0735f, 0.09975f, 0.5f}},
};

// The byte an sRGB target stores for a linear value.
int srgb_byte(float linear) {
    // The sRGB curve is a straight line near black and a power curve above it. Linear 0.79184
    // encodes to about 0.9022, which is byte 230; linear 0.000441 falls on the straight part and
    // gives byte 1.
    const float encoded =
        linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return static_cast<int>(std::lround(255.0f * encoded));
}

// What the target holds after blending `out` over the opaque black clear: colour scaled by its
// alpha (source alpha over one minus source alpha), alpha replaced (one and zero).
std::array<int, 4> expected_bgra(glm::vec4 out) {
    // Channels are listed in the target's memory order: blue, green, red, alpha. Alpha is not
    // sRGB-encoded. For the reflected row red is 0.12936 * 0.32 = 0.0414, stored as 57, and alpha
    // 0.32 is stored as 82.
    return {srgb_byte(out.z * out.w), srgb_byte(out.y * out.w), srgb_byte(out.x * out.w),
            static_cast<int>(std::lround(255.0f * out.w))};
}

// Copies the resolved target into `readback` once the frame's colour writes are done.
Result<void> record_readback(const DeviceContext& device, VkCommandBuffer commands, VkImage target,
                             VkBuffer readback) {
    // One-time submit fits because the caller records these commands again for each colour case.
    const VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO, nullptr,
                                         VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT, nullptr};
    if (auto begun = check(device.vkd.vkBeginCommandBuffer(commands, &begin)); !begun) {
        return begun;
    }
    // The old layout has to be the one the frame leaves the target in; naming another would let
    // the driver discard the pixels. The access masks make the colour writes visible to the copy
    // that follows.
    const VkImageMemoryBarrier to_transfer{
        .sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
        .pNext = nullptr,
        .srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
        .dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT,
        .oldLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
        .newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
        .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
        .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
        .image = target,
        .subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1},
    };
    // The barrier also covers the frame's commands, which were submitted earlier to the same
    // queue, so the copy waits for their colour output without a semaphore.
    device.vkd.vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                    VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                                    &to_transfer);
    // A row length and image height of zero mean tightly packed rows, which is what TARGET_BYTES
    // and the offset of the centre pixel assume.
    const VkBufferImageCopy region{
        .bufferOffset = 0,
        .bufferRowLength = 0,
        .bufferImageHeight = 0,
        .imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
        .imageOffset = {0, 0, 0},
        .imageExtent = {SIZE, SIZE, 1},
    };
    device.vkd.vkCmdCopyImageToBuffer(commands, target, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                      readback, 1, &region);
    return check(device.vkd.vkEndCommandBuffer(commands));
}

class FragmentColour : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so the body can rely on an open
    // window.
    void SetUp() override {
        if (!window.is_open()) {
            GTEST_FAIL() << "no test window: " << SDL_GetError();
        }
    }
    quillmere::test::SdlTestWindow window{64, 64};
};

TEST_F(FragmentColour, ExampleParamsGiveTheirColoursInAnSrgbTarget) {
    // Starts before the device is created, so validation messages from device creation are counted
    // too.
    quillmere::test::LogCapture capture("warn");
    auto device = test::create_validated_device(window);
    ASSERT_TRUE(device) << device.error().message();
    const DeviceContext& d = *device;

    // With a single image, index 0 selects the uniform buffer, instance buffer, framebuffer and
    // command buffer throughout the test.
    const auto target = test::create_offscreen_swapchain(d, {SIZE, SIZE}, 1);
    ASSERT_TRUE(target) << target.error().message();
    const SwapchainState& stand_in = target->state;

    SceneRenderer renderer;
    const auto created = renderer.create(d, stand_in);
    ASSERT_TRUE(created) << created.error().message();
    // These are references into the renderer, so they are used only before renderer.destroy.
    const LongLivedResources& kept = renderer.long_lived();
    const SwapchainResources& per_image = renderer.swapchain_resources();

    // Host-coherent memory lets the mapped bytes be read after the queue is idle, without an
    // explicit invalidate.
    const auto readback =
        create_buffer(d, TARGET_BYTES, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    ASSERT_TRUE(readback) << readback.error().message();
    const auto readback_commands = allocate_command_buffers(d, kept.command_pool, 1);
    ASSERT_TRUE(readback_commands) << readback_commands.error().message();

    for (const ColourCase& c : CASES) {
        SCOPED_TRACE(testing::Message()
                     << "ambient " << c.ambient << ", params (" << c.params.x << ", " << c.params.y
                     << ", " << c.params.z << ", " << c.params.w << ")");
        UniformBufferObject uniform = scene_uniforms(SIZE, SIZE);
        uniform.light_ambient = {c.ambient, c.ambient, c.ambient, 1.0f};
        ASSERT_TRUE(write_uniform(d, per_image.uniform_buffers_memory[0], uniform));
        // The identity transform leaves the cube where the scene's camera looks at it, so the
        // parameters alone vary between instances.
        const ModelData instance{glm::mat4(1.0f), c.params};
        ASSERT_TRUE(write_instances(d, per_image.storage_buffers_memory[0], {&instance, 1}));
        const FrameDraw draw{
            .render_pass = per_image.render_pass,
            .framebuffer = per_image.framebuffers[0],
            .extent = stand_in.extent,
            .pipeline = per_image.pipeline,
            .pipeline_layout = per_image.pipeline_layout,
            .vertex_buffer = kept.vertex_buffer,
            .index_buffer = kept.index_buffer,
            .index_count = kept.index_count,
            .descriptor_set = per_image.descriptor_sets[0],
            .instance_count = 1,
        };
        ASSERT_TRUE(record_frame(d, per_image.command_buffers[0], draw));
        // No semaphores and no fence are passed: submission order and the barrier in
        // record_readback order the two submissions, and the queue wait below covers the CPU side.
        ASSERT_TRUE(submit_frame(d, per_image.command_buffers[0], {}, {}, VK_NULL_HANDLE));
        ASSERT_TRUE(
            record_readback(d, (*readback_commands)[0], stand_in.images[0], readback->buffer));
        ASSERT_TRUE(submit_frame(d, (*readback_commands)[0], {}, {}, VK_NULL_HANDLE));
        // Both the read below and the next round's buffer writes and recordings need the GPU to be
        // finished with these resources.
        ASSERT_EQ(d.vkd.vkQueueWaitIdle(d.graphics_queue), VK_SUCCESS);

        void* mapped = nullptr;
        ASSERT_EQ(
            d.vkd.vkMapMemory(d.logical_device, readback->memory, 0, TARGET_BYTES, 0, &mapped),
            VK_SUCCESS);
        std::array<std::uint8_t, 4> pixel{};
        // Row 8, column 8 of the 16 by 16 target: (8 * 16 + 8) * 4 = 544 bytes in, well inside the
        // red face.
        const std::size_t centre = (SIZE / 2 * SIZE + SIZE / 2) * 4;
        std::memcpy(pixel.data(), static_cast<const std::uint8_t*>(mapped) + centre, pixel.size());
        d.vkd.vkUnmapMemory(d.logical_device, readback->memory);

        const std::array<int, 4> expected = expected_bgra(c.out_color);
        for (std::size_t channel = 0; channel < 4; ++channel) {
            // One step of difference is allowed, because the driver may round the blend and the
            // sRGB encoding differently from srgb_byte.
            EXPECT_LE(std::abs(pixel[channel] - expected[channel]), 1)
                << "BGRA channel " << channel << ": " << int{pixel[channel]} << ", expected "
                << expected[channel];
        }
    }

    // Teardown runs from dependants to what they depend on: commands and buffer, the renderer, the
    // images it drew to, and the device last.
    free_command_buffers(d, kept.command_pool, *readback_commands);
    destroy_buffer(d, readback->buffer, readback->memory);
    renderer.destroy(d);
    test::destroy_offscreen_swapchain(d, *target);
    test::destroy_device_context(*device);

    // The log is read only after the device is gone, so messages raised during teardown count as
    // well.
    const std::string log = capture.finish();
    const test::MessageCounts counts = test::count_messages(log);
    std::printf("[ VALIDATION ] fragment colours: %d errors, %d warnings\n", counts.errors,
                counts.warnings);
    EXPECT_EQ(counts.errors, 0) << log;
    EXPECT_EQ(counts.warnings, 0) << log;
}

}  // namespace
}  // namespace quillmere::vulkan
