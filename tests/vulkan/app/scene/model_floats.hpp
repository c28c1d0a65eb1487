#pragma once

#include <array>
#include <cstring>

#include "vulkan/app/scene/scene_records.hpp"

namespace quillmere::test {

// A model record's twenty floats, in the order the vertex shader reads them.
inline std::array<float, 20> model_floats(const scene::ModelData& record) {
    static_assert(sizeof record == sizeof(std::array<float, 20>));
    std::array<float, 20> floats{};
    std::memcpy(floats.data(), &record, sizeof record);
    return floats;
}

}  // namespace quillmere::test
