#include "soundtrack_render.hpp"

#include "arrangement.hpp"
#include "mixer.hpp"
#include "soundtrack_format.hpp"
#include "timeline.hpp"

namespace soundtrack {

static_assert(CUE_POINT_COUNT == SECTION_COUNT, "one cue point where each section begins");

std::vector<std::int16_t> render_samples() {
    return mix_piece(arrange_piece(), FRAME_COUNT);
}

std::vector<std::uint8_t> render_wav() {
    const std::vector<std::int16_t> samples = render_samples();
    const std::vector<CuePoint> cues =
        evenly_spaced_cue_points(static_cast<std::uint32_t>(FRAME_COUNT), CUE_POINT_COUNT);
    return quillmere::tools::encode_wav(WAV_FORMAT, samples, cues);
}

}  // namespace soundtrack
