#pragma once

#include <SDL.h>

#include <algorithm>

#include "platform/window.hpp"

namespace quillmere::shell {

// The drawable size of an SDL window in physical pixels, which is what a Vulkan surface gets.
[[nodiscard]] inline platform::PixelSize sdl_pixel_size(SDL_Window* window) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    return {static_cast<std::uint32_t>(std::max(width, 0)),
            static_cast<std::uint32_t>(std::max(height, 0))};
}

}  // namespace quillmere::shell
