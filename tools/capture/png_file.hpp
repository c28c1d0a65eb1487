#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "common/error.hpp"

namespace quillmere::tools {

// An 8-bit RGB picture, rows top to bottom, three bytes a pixel.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// A drawn frame (blue, green, red, alpha per pixel, sRGB-encoded) as the display shows it: the
// colour channels in RGB order, alpha dropped, since the window is opaque.
[[nodiscard]] RgbImage rgb_from_bgra(std::uint32_t width, std::uint32_t height,
                                     std::span<const std::byte> bgra);

// Writes the picture as an 8-bit RGB PNG file through libpng.
[[nodiscard]] Result<void> write_png(const std::filesystem::path& path, const RgbImage& image);

// Reads any PNG file as 8-bit RGB (alpha composed on black, as the frames are).
[[nodiscard]] Result<RgbImage> read_png(const std::filesystem::path& path);

}  // namespace quillmere::tools
