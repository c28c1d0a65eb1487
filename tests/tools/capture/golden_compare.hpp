#pragma once

#include <cstddef>
#include <filesystem>

#include "png_file.hpp"

namespace quillmere::test {

// How far a drawn frame is from its reference picture.
struct FrameDifference {
    bool same_size = false;
    std::size_t pixels = 0;            // pixels compared
    std::size_t differing_pixels = 0;  // pixels with a channel off by more than CHANNEL_TOLERANCE
    double mean_error = 0.0;           // mean absolute difference over every channel, 0..255
};

// Rounding in the rasteriser or the sRGB encoding moves a channel by a step or two; a moved or
// missing needle changes it by far more than this.
inline constexpr int CHANNEL_TOLERANCE = 24;
// At most this share of pixels may differ beyond the tolerance (edge pixels of thin needles
// whose coverage falls just the other way), 0.01 %, 12 pixels at 480 by 270: a few needles
// moved, lost text or a lost reflection change several times as many.
inline constexpr double DIFFERING_SHARE = 0.0001;
// And the mean error must stay below this: one step on every channel passes, a changed colour or
// brightness of the whole picture does not.
inline constexpr double MEAN_ERROR_LIMIT = 1.5;

[[nodiscard]] FrameDifference compare_frames(const tools::RgbImage& reference,
                                             const tools::RgbImage& actual);
[[nodiscard]] bool matches(const FrameDifference& difference);

// A picture of the difference for a person to look at: black where the frames agree, the
// absolute difference scaled up by 4 elsewhere, and pure red where it exceeds the tolerance.
[[nodiscard]] tools::RgbImage difference_image(const tools::RgbImage& reference,
                                               const tools::RgbImage& actual);

}  // namespace quillmere::test
