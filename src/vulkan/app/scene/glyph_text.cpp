#include "vulkan/app/scene/glyph_text.hpp"

#include <cstddef>
#include <utility>

#include "vulkan/app/scene/glyph_font.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"

namespace quillmere::scene {

GlyphText build_glyph_text() {
    GlyphText text;
    text.glyphs.reserve(GLYPH_MESSAGE.size());
    // Lit squares of side 2 * half touch their neighbours, so a glyph fills GLYPH_UNIT * 2 by 2.
    const float half = GLYPH_UNIT / static_cast<float>(GLYPH_ROWS);
    for (std::size_t index = 0; index < GLYPH_MESSAGE.size(); ++index) {
        Glyph glyph;
        glyph.offset = {static_cast<float>(index) * GLYPH_ADVANCE_UNITS * GLYPH_UNIT, 0.0f};
        // The message is fixed and every one of its characters is in the font.
        const GlyphBitmap rows = glyph_bitmap(GLYPH_MESSAGE[index]).value();
        for (int row = 0; row < GLYPH_ROWS; ++row) {
            for (int column = 0; column < GLYPH_COLUMNS; ++column) {
                if (rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] != '1') {
                    continue;
                }
                glyph.cells.push_back({static_cast<float>(column + column) * half,
                                       (static_cast<float>(row) * -2.0f) * half, half});
            }
        }
        text.glyphs.push_back(std::move(glyph));
    }
    return text;
}

}  // namespace quillmere::scene
