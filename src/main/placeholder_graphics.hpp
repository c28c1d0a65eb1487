#pragma once

#include "main/graphics.hpp"
#include "platform/monotonic_clock.hpp"

namespace quillmere::shell {

// Stands in for the real graphics state until it exists: draws nothing, but keeps the run clock,
// so the program ends by itself after the run time as the real one does.
[[nodiscard]] GraphicsFactory placeholder_graphics_factory(const platform::Clock& clock);

}  // namespace quillmere::shell
