#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "note_event.hpp"

// The mixing desk: every note is rendered into the bus of its instrument group; the kick ducks
// the bass and the harmony; the melody and the arpeggio get echoes; the sum is faded out at the
// end and goes through a gentle limiter into 16-bit stereo.
namespace soundtrack {

// Interleaved left, right 16-bit samples for `frame_count` frames.
[[nodiscard]] std::vector<std::int16_t> mix_piece(std::span<const NoteEvent> notes,
                                                  std::int64_t frame_count);

// The master stage on its own: per-frame gain riding down fast on peaks and recovering slowly,
// then a soft knee so that no sample reaches full scale. Works in place.
void limit(StereoBuffer& master);

// Full scale that the limiter never exceeds, as a fraction of 16-bit full scale.
inline constexpr double OUTPUT_CEILING = 0.98;

}  // namespace soundtrack
