#pragma once

#include <string>
#include <string_view>

namespace quillmere::vulkan {

// The bytes as UTF-8 text, every ill-formed sequence replaced by U+FFFD: one replacement for each
// maximal prefix of a sequence that could still have become valid, as Unicode recommends. Driver
// strings (device names, debug messages) are not promised to be valid UTF-8.
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);

}  // namespace quillmere::vulkan
