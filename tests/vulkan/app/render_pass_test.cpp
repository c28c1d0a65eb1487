// The render pass as the driver receives it: attachments, the one subpass and its dependency on
// the frames before it.
#include <vector>

#include <gtest/gtest.h>

#include "fake_vulkan.hpp"
#include "vulkan/app/render_pass.hpp"

namespace quillmere::vulkan {
namespace {

// The arrays are copied because the create info and what it points to belong to the caller and
// need not outlive the call.
struct CapturedRenderPass {
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkSubpassDependency> dependencies;
    std::uint32_t subpass_count = 0;
};
CapturedRenderPass g_captured;

// The fake's own answer, with what it was given kept.
VKAPI_ATTR VkResult VKAPI_CALL capture_render_pass(VkDevice, const VkRenderPassCreateInfo* info,
                                                   const VkAllocationCallbacks*,
                                                   VkRenderPass* render_pass) {
    test::FakeVulkan& fake = test::FakeVulkan::active();
    VkResult failure = VK_SUCCESS;
    // When the fake reports a failure, the command returns before anything is captured, so
    // g_captured keeps what the last successful call left.
    if (fake.begin_call("vkCreateRenderPass", failure)) {
        return failure;
    }
    // Assigning replaces the earlier contents, so after several creations only the latest render
    // pass can be seen.
    g_captured.attachments.assign(info->pAttachments, info->pAttachments + info->attachmentCount);
    g_captured.dependencies.assign(info->pDependencies,
                                   info->pDependencies + info->dependencyCount);
    g_captured.subpass_count = info->subpassCount;
    *render_pass = std::bit_cast<VkRenderPass>(fake.make_handle("RenderPass"));
    return VK_SUCCESS;
}

// Each test starts with one render pass already created for a presentable target at four samples,
// so a test that needs only that one just reads g_captured.
class RenderPassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The capture is a global that outlives the fixture. Without this reset a test could pass
        // on the render pass of the test before it.
        g_captured = {};
        // The middle member holds the optimal tiling features. D32_SFLOAT is listed as usable for
        // depth there, and it is the format the attachment test expects to be chosen.
        fake_.physical_devices[0].format_properties = {
            {VK_FORMAT_D32_SFLOAT, {0, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT, 0}}};
        fake_.replace_command("vkCreateRenderPass", &capture_render_pass);
        device_ = fake_.device_context();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // examine an empty capture.
        ASSERT_TRUE(create_render_pass(device_, VK_FORMAT_B8G8R8A8_SRGB, VK_SAMPLE_COUNT_4_BIT,
                                       VK_IMAGE_LAYOUT_PRESENT_SRC_KHR));
    }

    test::FakeVulkan fake_;
    DeviceContext device_;
};

TEST_F(RenderPassTest, MultisampledColourAndDepthResolveIntoAPresentableImage) {
    // The size is asserted first because the references below index the vector without a bounds
    // check.
    ASSERT_EQ(g_captured.attachments.size(), 3u);
    const VkAttachmentDescription& color = g_captured.attachments[0];
    const VkAttachmentDescription& depth = g_captured.attachments[1];
    const VkAttachmentDescription& resolve = g_captured.attachments[2];
    EXPECT_EQ(color.format, VK_FORMAT_B8G8R8A8_SRGB);
    EXPECT_EQ(color.samples, VK_SAMPLE_COUNT_4_BIT);
    // The multisampled image is only the source of the resolve, so it stays in the attachment
    // layout. The single-sample image is the one that is stored and handed on.
    EXPECT_EQ(color.finalLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(depth.format, VK_FORMAT_D32_SFLOAT);
    EXPECT_EQ(depth.samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(depth.loadOp, VK_ATTACHMENT_LOAD_OP_CLEAR);
    EXPECT_EQ(resolve.samples, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_EQ(resolve.storeOp, VK_ATTACHMENT_STORE_OP_STORE);
    EXPECT_EQ(resolve.finalLayout, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    EXPECT_EQ(g_captured.subpass_count, 1u);
}

// An offscreen target is read back, not presented: its image ends ready to be copied from.
TEST_F(RenderPassTest, ResolvedImageEndsInTheTargetsLayout) {
    // SetUp has already captured a pass that ends in the present layout. This second creation
    // overwrites it, so the layout checked below comes from this call.
    ASSERT_TRUE(create_render_pass(device_, VK_FORMAT_B8G8R8A8_SRGB, VK_SAMPLE_COUNT_4_BIT,
                                   VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL));
    ASSERT_EQ(g_captured.attachments.size(), 3u);
    EXPECT_EQ(g_captured.attachments[2].finalLayout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
}

// The colour and depth images are shared by both frames in flight: a frame's clears must come
// after, and see, every write of the frame before, including its late depth tests.
TEST_F(RenderPassTest, DependencyOrdersClearsAfterThePreviousFramesAttachmentWrites) {
    ASSERT_EQ(g_captured.dependencies.size(), 1u);
    const VkSubpassDependency& dependency = g_captured.dependencies[0];
    EXPECT_EQ(dependency.srcSubpass, VK_SUBPASS_EXTERNAL);
    EXPECT_EQ(dependency.dstSubpass, 0u);
    // Depth may be written in the early or the late fragment tests, so the source side names both.
    // The destination needs only the early tests, because that is where a depth attachment's load
    // operation, here a clear, takes place; colour clears happen at colour attachment output.
    EXPECT_EQ(dependency.srcStageMask, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                           VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                           VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT);
    // Stage masks alone order execution. The write accesses on both sides are what make the
    // earlier writes available and visible to the new clears, which are themselves writes.
    EXPECT_EQ(dependency.srcAccessMask,
              VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
    EXPECT_EQ(dependency.dstStageMask, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                           VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT);
    EXPECT_EQ(dependency.dstAccessMask,
              VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
}

}  // namespace
}  // namespace quillmere::vulkan
