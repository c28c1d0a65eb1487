/*
 * Supplies the sources as callables, so neither renderer nor loader is made until
 * GraphicsState::create asks; renderer and run timer both use platform::system_clock().
 */
#include <memory>

#include "main/graphics_state.hpp"
#include "vulkan/app/scene_renderer.hpp"
#include "vulkan/device_data/vulkan_entry.hpp"

namespace quillmere::shell {

GraphicsSources program_graphics_sources() {
    return GraphicsSources{
        [] { return std::make_unique<vulkan::SceneRenderer>(platform::system_clock()); },
        [] { return vulkan::open_vulkan_entry(); },
        &platform::system_clock(),
    };
}

}  // namespace quillmere::shell
