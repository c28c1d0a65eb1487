#include "vulkan/app/scene/text_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmere::scene {

namespace {

// Buckets per axis are capped so that an odd text (a huge extent, tiny squares) cannot make the
// index large; a coarser grid only means more candidates per bucket.
constexpr std::size_t MAX_BUCKETS_PER_AXIS = 2048;

// How far the single-precision comparison can move a border, with plenty to spare. The scan
// computes fl(fl(d - offset) - centre) and compares it with half; each rounding is relative
// (2^-24), so a matching d lies within half + 2^-22 (|centre| + 3 half) of offset + centre. The
// double sum offset + centre adds its own tiny rounding; the absolute term covers subnormals.
double border_margin(double offset, double centre, double half) {
    return 1.0e-6 * (std::abs(offset) + std::abs(centre) + half) + 1.0e-37;
}

struct Extent {
    double low = 0.0;
    double high = 0.0;
};

Extent square_extent(float offset, float centre, float half) {
    const double middle = static_cast<double>(offset) + static_cast<double>(centre);
    const double reach = static_cast<double>(half) + border_margin(static_cast<double>(offset),
                                                                   static_cast<double>(centre),
                                                                   static_cast<double>(half));
    return {middle - reach, middle + reach};
}

bool is_finite(const TextSquare& square) {
    return std::isfinite(square.offset_x) && std::isfinite(square.offset_y) &&
           std::isfinite(square.x) && std::isfinite(square.y) && std::isfinite(square.half);
}

}  // namespace

std::vector<TextSquare> text_squares(const GlyphText& text) {
    std::vector<TextSquare> squares;
    for (const Glyph& glyph : text.glyphs) {
        for (const GlyphCell& cell : glyph.cells) {
            squares.push_back({glyph.offset.x, glyph.offset.y, cell.x, cell.y, cell.half});
        }
    }
    return squares;
}

TextIndex::TextIndex(std::span<const TextSquare> squares) {
    std::vector<TextSquare> bounded;
    bounded.reserve(squares.size());
    for (const TextSquare& square : squares) {
        (is_finite(square) ? bounded : unbounded_).push_back(square);
    }
    if (bounded.empty()) {
        return;
    }

    Extent x_span{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    Extent y_span = x_span;
    double smallest_side = std::numeric_limits<double>::max();
    for (const TextSquare& square : bounded) {
        const Extent x = square_extent(square.offset_x, square.x, square.half);
        const Extent y = square_extent(square.offset_y, square.y, square.half);
        x_span = {std::min(x_span.low, x.low), std::max(x_span.high, x.high)};
        y_span = {std::min(y_span.low, y.low), std::max(y_span.high, y.high)};
        if (square.half > 0.0f) {
            smallest_side = std::min(smallest_side, 2.0 * static_cast<double>(square.half));
        }
    }

    // Buckets about as wide as the smallest square: a point then meets a handful of candidates.
    const auto make_axis = [&](const Extent& span) {
        const double length = span.high - span.low;
        const double wanted = smallest_side < std::numeric_limits<double>::max()
                                  ? std::ceil(length / smallest_side)
                                  : 1.0;
        const auto count = static_cast<std::size_t>(
            std::clamp(wanted, 1.0, static_cast<double>(MAX_BUCKETS_PER_AXIS)));
        // One bucket past the last, because the far end of the extent may round onto it.
        return Axis{span.low, length > 0.0 ? static_cast<double>(count) / length : 0.0, count + 1};
    };
    x_axis_ = make_axis(x_span);
    y_axis_ = make_axis(y_span);

    const std::size_t bucket_count = x_axis_.count * y_axis_.count;
    std::vector<std::uint32_t> counts(bucket_count + 1, 0);
    const auto for_each_bucket = [&](const TextSquare& square, auto&& visit) {
        const Extent x = square_extent(square.offset_x, square.x, square.half);
        const Extent y = square_extent(square.offset_y, square.y, square.half);
        // Every extent starts at or after the axis origin, so its positions are not negative and
        // truncation is the floor.
        const auto first_x = static_cast<std::size_t>(x_axis_.position(x.low));
        const auto last_x =
            std::min(static_cast<std::size_t>(x_axis_.position(x.high)), x_axis_.count - 1);
        const auto first_y = static_cast<std::size_t>(y_axis_.position(y.low));
        const auto last_y =
            std::min(static_cast<std::size_t>(y_axis_.position(y.high)), y_axis_.count - 1);
        for (std::size_t by = first_y; by <= last_y; ++by) {
            for (std::size_t bx = first_x; bx <= last_x; ++bx) {
                visit(by * x_axis_.count + bx);
            }
        }
    };
    for (const TextSquare& square : bounded) {
        for_each_bucket(square, [&](std::size_t bucket) { ++counts[bucket + 1]; });
    }
    for (std::size_t bucket = 0; bucket < bucket_count; ++bucket) {
        counts[bucket + 1] += counts[bucket];
    }
    bucket_start_ = counts;
    candidates_.resize(bucket_start_.back());
    for (const TextSquare& square : bounded) {
        for_each_bucket(square,
                        [&](std::size_t bucket) { candidates_[counts[bucket]++] = square; });
    }
}

}  // namespace quillmere::scene
