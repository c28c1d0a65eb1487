#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmere::benchmark {

// One section of the piece: where the soundtrack's cue point puts its start, and what the score
// calls it.
struct PieceSection {
    std::string name;
    std::uint32_t cue_frame = 0;  // in sample frames at the soundtrack's rate
    double start_seconds = 0.0;
};

// The twelve sections, in order, from the cue points the soundtrack carries.
[[nodiscard]] std::vector<PieceSection> piece_sections();

// The section that frame `frame` of a capture at `frames_per_second` falls in. The first frame
// is at the start of the sound, so frame k is heard at k / fps seconds; it belongs to the last
// section whose cue point that moment has reached. Frames after the music has ended stay in the
// last section, the ending, which the picture fades out in.
[[nodiscard]] std::size_t section_of_frame(std::uint64_t frame, double frames_per_second,
                                           std::span<const PieceSection> sections);

}  // namespace quillmere::benchmark
