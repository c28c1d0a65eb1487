#pragma once

#include <glm/vec2.hpp>

#include "vulkan/app/scene/glyph_text.hpp"

namespace quillmere::scene {

// Where the text stands at clock time t: drifting left from x = 10 with a wobble, bouncing between
// y = 0 and 1 with the pulse. A pure function of t, so parallel callers can each compute it.
[[nodiscard]] glm::vec2 text_anchor_at(float t);

// Whether (px, py) lies on a lit square of the text placed at clock time t. Moves `text.anchor` to
// that placement first. Borders count as on the text.
[[nodiscard]] bool text_contains(GlyphText& text, float px, float py, float t);

}  // namespace quillmere::scene
