/*
 * Builds and destroys the images, views and memory that take a swapchain's place in tests. The
 * three lists grow together, so one index finds an image, its view and its memory.
 */
#include "offscreen_swapchain.hpp"

#include "vulkan/app/attachments.hpp"

namespace quillmere::vulkan::test {

Result<OffscreenSwapchain> create_offscreen_swapchain(const DeviceContext& device,
                                                      VkExtent2D extent, std::size_t image_count) {
    OffscreenSwapchain made;
    made.state.format = OFFSCREEN_FORMAT;
    made.state.extent = extent;
    for (std::size_t i = 0; i < image_count; ++i) {
        // Colour attachment use lets the renderer draw into the image, and transfer source use
        // lets a test copy it out.
        const auto image = create_image(
            device, extent.width, extent.height, VK_SAMPLE_COUNT_1_BIT, OFFSCREEN_FORMAT,
            VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
        if (!image) {
            return std::unexpected(image.error());
        }
        const auto view =
            create_image_view(device, image->image, OFFSCREEN_FORMAT, VK_IMAGE_ASPECT_COLOR_BIT);
        if (!view) {
            return std::unexpected(view.error());
        }
        made.state.images.push_back(image->image);
        made.state.image_views.push_back(*view);
        made.memory.push_back(image->memory);
    }
    return made;
}

void destroy_offscreen_swapchain(const DeviceContext& device, const OffscreenSwapchain& swapchain) {
    // Call this once the GPU no longer uses the images. The swapchain is const here, so its lists
    // keep the old handles afterwards and must not be used again.
    for (std::size_t i = 0; i < swapchain.state.images.size(); ++i) {
        destroy_attachment(device, swapchain.state.image_views[i], swapchain.state.images[i],
                           swapchain.memory[i]);
    }
}

}  // namespace quillmere::vulkan::test
