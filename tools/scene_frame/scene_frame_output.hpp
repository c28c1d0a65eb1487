#pragma once

#include <span>
#include <string>
#include <vector>

#include "vulkan/app/scene/scene_records.hpp"

namespace quillmere::tools {

// The frame as scene-frame writes it, all little-endian: the 180-byte uniform block, the updated
// animation time (f32), the record count (u32), then every record (80 bytes) in list order.
[[nodiscard]] std::vector<unsigned char> encode_frame(const scene::UniformBufferObject& ubo,
                                                      float animation_time,
                                                      std::span<const scene::ModelData> records);

// One readable line: the count, the updated animation time, the first and the last record.
[[nodiscard]] std::string summarize_frame(float animation_time,
                                          std::span<const scene::ModelData> records);

}  // namespace quillmere::tools
