#include "frame_fit.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

namespace quillmere::tools {
namespace {

std::uint64_t pixels(VkExtent2D extent) {
    return std::uint64_t{extent.width} * extent.height;
}

std::string size_text(VkExtent2D extent) {
    return std::to_string(extent.width) + "x" + std::to_string(extent.height);
}

std::string gibibytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f GiB",
                  static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
    return text;
}

}  // namespace

std::uint64_t FrameFootprint::largest_allocation_bytes(VkExtent2D extent) const {
    return pixels(extent) * samples * std::max<std::uint64_t>(4, depth_bytes);
}

std::uint64_t FrameFootprint::total_bytes(VkExtent2D extent) const {
    const std::uint64_t per_pixel = std::uint64_t{samples} * (4 + depth_bytes) + slots * (4 + 4);
    return pixels(extent) * per_pixel;
}

Result<void> check_frame_fits(VkExtent2D extent, const DeviceFrameLimits& limits,
                              const FrameFootprint& footprint) {
    const std::uint32_t longest = std::max(extent.width, extent.height);
    if (longest > limits.max_image_dimension) {
        return fail("frames of " + size_text(extent) + " are larger than the device can draw: " +
                    "its images are at most " + std::to_string(limits.max_image_dimension) +
                    " pixels a side (maxImageDimension2D)");
    }
    if (extent.width > limits.max_framebuffer_width ||
        extent.height > limits.max_framebuffer_height) {
        return fail("frames of " + size_text(extent) + " are larger than the device can draw: " +
                    "its framebuffers are at most " + std::to_string(limits.max_framebuffer_width) +
                    "x" + std::to_string(limits.max_framebuffer_height) +
                    " (maxFramebufferWidth, maxFramebufferHeight)");
    }
    const std::uint64_t largest = footprint.largest_allocation_bytes(extent);
    if (largest > limits.largest_heap_bytes) {
        return fail("frames of " + size_text(extent) + " need " + gibibytes(largest) +
                    " for each of their " + std::to_string(footprint.samples) +
                    "-sample colour and depth images, more than the device's largest memory "
                    "heap of " +
                    gibibytes(limits.largest_heap_bytes) + "; choose a smaller --size");
    }
    return {};
}

}  // namespace quillmere::tools
