#pragma once

#include <cstddef>
#include <span>

namespace quillmere::vulkan {

// The two SPIR-V 1.0 modules the executable carries, compiled from shaders/ at build time. Each is
// a whole number of 32-bit words, aligned to 4 bytes.
[[nodiscard]] std::span<const std::byte> scene_vertex_program();
[[nodiscard]] std::span<const std::byte> scene_fragment_program();

}  // namespace quillmere::vulkan
