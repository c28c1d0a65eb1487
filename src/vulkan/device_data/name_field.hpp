#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include <vulkan/vulkan.h>

namespace quillmere::vulkan {

// A layer or extension name as Vulkan stores one: a fixed field holding the name, terminated by
// NUL and filled with NUL to its end. Lists of these are handed to Vulkan by pointer, so the
// names need no copy while the list lives.
using NameField = std::array<char, VK_MAX_EXTENSION_NAME_SIZE>;

// A field holding `name`; a name too long to leave room for the NUL is cut to fit.
[[nodiscard]] constexpr NameField make_name_field(std::string_view name) {
    NameField field{};
    const std::size_t length = std::min(name.size(), field.size() - 1);
    std::copy_n(name.begin(), length, field.begin());
    return field;
}

// The bytes of a NUL-filled character field up to its first NUL (all of them if it has none).
[[nodiscard]] constexpr std::string_view name_of(const char* field, std::size_t capacity) {
    const char* end = std::find(field, field + capacity, '\0');
    return {field, static_cast<std::size_t>(end - field)};
}
[[nodiscard]] constexpr std::string_view name_of(const NameField& field) {
    return name_of(field.data(), field.size());
}

}  // namespace quillmere::vulkan
