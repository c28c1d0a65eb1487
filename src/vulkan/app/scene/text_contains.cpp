/*
 * Tests a point against the moving text by placing the anchor for the given time and then scanning
 * the squares of each glyph until one holds the point.
 */
#include "vulkan/app/scene/text_contains.hpp"

#include <cmath>

#include "common/trig_f32.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"

namespace quillmere::scene {

glm::vec2 text_anchor_at(float t) {
    const float x = (TEXT_DRIFT * t) + (sin_f32(TEXT_WOBBLE_FREQUENCY * t) + TEXT_START_X);
    const float y = std::sqrt(std::fabs(cos_f32(PULSE_FREQUENCY * t)));
    return {x, y};
}

bool text_contains(GlyphText& text, float px, float py, float t) {
    text.anchor = text_anchor_at(t);
    // Anchor, glyph offset and cell centre are subtracted in the same order as in square_contains,
    // so both round alike at the borders.
    const float dx0 = px - text.anchor.x;
    const float dy0 = py - text.anchor.y;
    for (const Glyph& glyph : text.glyphs) {
        for (const GlyphCell& cell : glyph.cells) {
            const float dx = (dx0 - glyph.offset.x) - cell.x;
            const float dy = (dy0 - glyph.offset.y) - cell.y;
            if (std::fabs(dx) <= cell.half && std::fabs(dy) <= cell.half) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace quillmere::scene
