#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "vulkan/app/scene/glyph_text.hpp"

namespace quillmere::scene {

// One lit square of the text, flattened out of its glyph: the glyph's origin relative to the
// anchor, the square's centre relative to that origin, and half its side.
struct TextSquare {
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float half = 0.0f;
};

// The scan's comparison of one square against a point relative to the anchor: inclusive on
// every border.
[[nodiscard]] inline bool square_contains(const TextSquare& square, float dx0, float dy0) {
    const float dx = (dx0 - square.offset_x) - square.x;
    const float dy = (dy0 - square.offset_y) - square.y;
    return std::abs(dx) <= square.half && std::abs(dy) <= square.half;
}

// Every lit square of the text, glyph by glyph.
[[nodiscard]] std::vector<TextSquare> text_squares(const GlyphText& text);

// The text's point test in constant time per point. A grid of buckets over the text's extent
// lists, for every bucket, the squares a point in it could touch; the bounds are widened by more
// than the rounding of the single-precision comparison can move a border, so the exact
// comparison on those few squares gives what a scan over all of them gives, borders included.
class TextIndex {
  public:
    // An index of no squares: it contains no point.
    TextIndex() = default;
    explicit TextIndex(std::span<const TextSquare> squares);

    // Whether the point lies on a square; dx0 and dy0 are the point's coordinates minus the
    // anchor's, computed as the scan computes them.
    [[nodiscard]] bool contains(float dx0, float dy0) const;

  private:
    struct Axis {
        double origin = 0.0;
        double scale = 0.0;  // buckets per unit
        std::size_t count = 0;

        [[nodiscard]] double position(double value) const { return (value - origin) * scale; }
    };

    // The same monotone expression places squares and points, so a point inside a square's
    // widened extent always lands in one of the square's buckets. NaN fails both comparisons;
    // past them the position is not negative, so truncation is the floor.
    [[nodiscard]] static bool bucket_of(const Axis& axis, float value, std::size_t& bucket) {
        const double position = axis.position(static_cast<double>(value));
        if (!(position >= 0.0 && position < static_cast<double>(axis.count))) {
            return false;
        }
        bucket = static_cast<std::size_t>(position);
        return true;
    }

    Axis x_axis_;
    Axis y_axis_;
    std::vector<std::uint32_t> bucket_start_;  // x_axis_.count * y_axis_.count + 1 entries
    std::vector<TextSquare> candidates_;       // the squares of every bucket, bucket by bucket
    std::vector<TextSquare> unbounded_;        // squares with a non-finite value, always tested
};

inline bool TextIndex::contains(float dx0, float dy0) const {
    for (const TextSquare& square : unbounded_) {
        if (square_contains(square, dx0, dy0)) {
            return true;
        }
    }
    std::size_t bx = 0;
    std::size_t by = 0;
    if (bucket_start_.empty() || !bucket_of(x_axis_, dx0, bx) || !bucket_of(y_axis_, dy0, by)) {
        return false;
    }
    const std::size_t bucket = by * x_axis_.count + bx;
    for (std::uint32_t i = bucket_start_[bucket]; i < bucket_start_[bucket + 1]; ++i) {
        if (square_contains(candidates_[i], dx0, dy0)) {
            return true;
        }
    }
    return false;
}

}  // namespace quillmere::scene
