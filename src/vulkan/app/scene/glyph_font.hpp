#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillmere::scene {

// The line the field spells out, one glyph per character, spaces included.
inline constexpr std::string_view GLYPH_MESSAGE = "TOLMAR - WILL PUT MORE EFFORT NEXT YEAR";

// One 5 by 5 bitmap, top row first, each row written left to right with '1' for a lit square.
using GlyphBitmap = std::array<std::string_view, 5>;

// The bitmap of `character`, or nothing when the built-in font lacks it.
[[nodiscard]] std::optional<GlyphBitmap> glyph_bitmap(char character);

}  // namespace quillmere::scene
