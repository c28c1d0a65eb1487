#include "soundtrack_format.hpp"

namespace soundtrack {

std::vector<CuePoint> evenly_spaced_cue_points(std::uint32_t frame_count, std::uint32_t count) {
    std::vector<CuePoint> points;
    points.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint64_t scaled = std::uint64_t{k} * frame_count;
        points.push_back({k, static_cast<std::uint32_t>((scaled + count - 1) / count)});
    }
    return points;
}

}  // namespace soundtrack
