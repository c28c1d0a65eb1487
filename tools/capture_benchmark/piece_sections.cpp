/*
 * Builds the list of sections from the soundtrack's evenly spaced cue points, and places a capture
 * frame in that list by comparing its moment with each cue.
 */
#include "piece_sections.hpp"

#include "arrangement.hpp"
#include "soundtrack_format.hpp"
#include "soundtrack_render.hpp"
#include "timeline.hpp"

namespace quillmere::benchmark {

std::vector<PieceSection> piece_sections() {
    const std::vector<soundtrack::CuePoint> cues = soundtrack::evenly_spaced_cue_points(
        static_cast<std::uint32_t>(soundtrack::FRAME_COUNT), soundtrack::CUE_POINT_COUNT);
    std::vector<PieceSection> sections;
    sections.reserve(cues.size());
    for (const soundtrack::CuePoint& cue : cues) {
        sections.push_back({
            .name = std::string(soundtrack::section_name(cue.identifier)),
            .cue_frame = cue.frame,
            .start_seconds =
                static_cast<double>(cue.frame) / static_cast<double>(soundtrack::WAV_SAMPLE_RATE),
        });
    }
    return sections;
}

std::size_t section_of_frame(std::uint64_t frame, double frames_per_second,
                             std::span<const PieceSection> sections) {
    // frame / fps >= cue / rate, multiplied out: exact in doubles for whole frame rates.
    const double heard = static_cast<double>(frame) * soundtrack::WAV_SAMPLE_RATE;
    // Section 0 is the fallback for frames before the second cue, and also the answer for an empty
    // list, where it is no valid index.
    std::size_t found = 0;
    for (std::size_t index = 1; index < sections.size(); ++index) {
        // Reaching a cue exactly counts: at 30 fps and a rate of 48000, frame 60 meets a cue at
        // 96000, both sides being 2880000. Cues must ascend, as the last match wins.
        if (heard >= static_cast<double>(sections[index].cue_frame) * frames_per_second) {
            found = index;
        }
    }
    return found;
}

}  // namespace quillmere::benchmark
