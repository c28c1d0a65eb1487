#include "vulkan/app/shader_code.hpp"

#include <cstdint>

namespace quillmere::vulkan {
namespace {

constexpr std::uint32_t SCENE_VERTEX_WORDS[] = {
#include "scene.vert.spv.inc"
};

constexpr std::uint32_t SCENE_FRAGMENT_WORDS[] = {
#include "scene.frag.spv.inc"
};

}  // namespace

std::span<const std::byte> scene_vertex_program() {
    return std::as_bytes(std::span(SCENE_VERTEX_WORDS));
}

std::span<const std::byte> scene_fragment_program() {
    return std::as_bytes(std::span(SCENE_FRAGMENT_WORDS));
}

}  // namespace quillmere::vulkan
