#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Little-endian field access into a WAV file's bytes, for the tests of the soundtrack.
namespace quillmere::test {

inline std::uint32_t read_le(std::span<const std::uint8_t> bytes, std::size_t offset,
                             std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i > 0; --i) {
        value = (value << 8) | bytes[offset + i - 1];
    }
    return value;
}

inline std::string_view read_tag(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return {reinterpret_cast<const char*>(bytes.data() + offset), 4};
}

}  // namespace quillmere::test
