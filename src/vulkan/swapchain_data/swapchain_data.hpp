#pragma once

#include "common/error.hpp"
#include "platform/window.hpp"
#include "vulkan/device_data/device_context.hpp"
#include "vulkan/swapchain_data/swapchain_state.hpp"

namespace quillmere::vulkan {

// Builds the window's swapchain and one colour view per image, from the surface's support queried
// anew (a rebuild may find it changed). Never hands over from an old swapchain: callers destroy the
// old state first. A surface offering no formats is an error. A failure after the swapchain exists
// leaves it and the views made so far.
[[nodiscard]] Result<SwapchainState> create_swapchain_state(const platform::Window& window,
                                                            const DeviceContext& device);

// Destroys the image views in order, then the swapchain (which owns the images). The device must
// be idle.
void destroy_swapchain_state(SwapchainState& state, const DeviceContext& device);

}  // namespace quillmere::vulkan
