#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "note_event.hpp"

// The piece as a score: twelve four-bar sections (intro, builds, drops, a break, an ending), each
// choosing its drum pattern, bass, harmony and melody; and the notes they spell out.
namespace soundtrack {

// Every note of the piece, section by section, in a fixed order.
[[nodiscard]] std::vector<NoteEvent> arrange_piece();

// What a section is called in the score ("intro", "build, roll", "drop, high"...); `section` is
// 0 to SECTION_COUNT - 1.
[[nodiscard]] std::string_view section_name(std::int64_t section);

}  // namespace soundtrack
