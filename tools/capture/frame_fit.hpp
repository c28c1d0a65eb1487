#pragma once

#include <cstdint>

#include <vulkan/vulkan.h>

#include "common/error.hpp"

namespace quillmere::tools {

// What a device offers the frames of a capture.
struct DeviceFrameLimits {
    std::uint32_t max_image_dimension = 0;  // maxImageDimension2D
    std::uint32_t max_framebuffer_width = 0;
    std::uint32_t max_framebuffer_height = 0;
    VkDeviceSize largest_heap_bytes = 0;  // no single allocation can be larger
};

// The memory one capture's frames take on its device: the multisampled colour and depth
// attachments, and an image and a readback buffer for every slot.
struct FrameFootprint {
    std::uint32_t samples = 1;
    std::uint32_t depth_bytes = 4;  // a depth sample
    std::uint64_t slots = 1;

    // The largest single allocation: the colour or the depth attachment.
    [[nodiscard]] std::uint64_t largest_allocation_bytes(VkExtent2D extent) const;
    // Everything the frames take together.
    [[nodiscard]] std::uint64_t total_bytes(VkExtent2D extent) const;
};

// Fails, naming the limit, when frames of `extent` cannot be drawn on the device: a side longer
// than its images or framebuffers can be, or an attachment larger than its largest memory heap.
[[nodiscard]] Result<void> check_frame_fits(VkExtent2D extent, const DeviceFrameLimits& limits,
                                            const FrameFootprint& footprint);

}  // namespace quillmere::tools
