#pragma once

#include <vector>

#include <glm/vec2.hpp>

namespace quillmere::scene {

// One lit square of a glyph: its centre relative to the glyph's origin and half its side.
struct GlyphCell {
    float x = 0.0f;
    float y = 0.0f;
    float half = 0.0f;
};

// A glyph's lit squares in bitmap scan order (top row first, left to right), and its origin
// relative to the text anchor.
struct Glyph {
    std::vector<GlyphCell> cells;
    glm::vec2 offset{0.0f, 0.0f};
};

// The message as glyphs in message order. `anchor` is the text's position in the field plane; every
// point test rewrites it, so its value before the first test means nothing.
struct GlyphText {
    std::vector<Glyph> glyphs;
    glm::vec2 anchor{0.0f, 0.0f};
};

// Lays the built-in message out in the built-in font.
[[nodiscard]] GlyphText build_glyph_text();

}  // namespace quillmere::scene
