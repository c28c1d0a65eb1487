#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/text_contains.hpp"
#include "vulkan/app/scene/text_index.hpp"

namespace quillmere::scene {
namespace {

// Values a few units in the last place either side of `value`: a border computed in single
// precision sits somewhere among them.
std::vector<float> around(float value, int reach = 4) {
    std::vector<float> values{value};
    float below = value;
    float above = value;
    for (int step = 0; step < reach; ++step) {
        below = std::nextafter(below, -std::numeric_limits<float>::infinity());
        above = std::nextafter(above, std::numeric_limits<float>::infinity());
        values.push_back(below);
        values.push_back(above);
    }
    return values;
}

// Clock times that place the text across the field, at its lowest (anchor y = 0 near
// t = 0.35294), at its start (10, 1), and near the end of the piece.
constexpr float TIMES[] = {0.0f, 0.35294f, 10.0f, 23.6f, 51.05f, 74.99f};

TEST(TextIndex, EqualsTheScanOnAndAroundEveryBorderOfTheText) {
    GlyphText text = build_glyph_text();
    const TextIndex index(text_squares(text));
    for (float t : TIMES) {
        SCOPED_TRACE(t);
        const glm::vec2 anchor = text_anchor_at(t);
        int on = 0;
        int off = 0;
        const auto compare = [&](float px, float py) {
            const bool scanned = text_contains(text, px, py, t);
            ASSERT_EQ(index.contains(px - anchor.x, py - anchor.y), scanned)
                << "point (" << px << ", " << py << ")";
            ++(scanned ? on : off);
        };
        for (const Glyph& glyph : text.glyphs) {
            for (const GlyphCell& cell : glyph.cells) {
                const float centre_x = anchor.x + (glyph.offset.x + cell.x);
                const float centre_y = anchor.y + (glyph.offset.y + cell.y);
                const float xs[] = {centre_x - cell.half, centre_x, centre_x + cell.half};
                const float ys[] = {centre_y - cell.half, centre_y, centre_y + cell.half};
                // Across each border and each corner, a few units in the last place at a time.
                for (float x : xs) {
                    for (float y : ys) {
                        for (float px : around(x)) {
                            for (float py : around(y, 2)) {
                                compare(px, py);
                            }
                        }
                        for (float py : around(y)) {
                            compare(x, py);
                        }
                    }
                }
                // 0.0301 beside the centre, where a dark neighbour leaves the point off the text.
                compare(centre_x + 0.0301f, centre_y);
                compare(centre_x, centre_y - 0.0301f);
            }
        }
        // Both outcomes occur, so the sweeps really cross the borders.
        EXPECT_GT(on, 10000);
        EXPECT_GT(off, 10000);

        std::mt19937 random(1234);
        std::uniform_real_distribution<float> along(anchor.x - 1.0f, anchor.x + 18.6f);
        std::uniform_real_distribution<float> across(anchor.y - 0.5f, anchor.y + 0.3f);
        for (int sample = 0; sample < 20000; ++sample) {
            compare(along(random), across(random));
        }
    }
}

struct SquareSet {
    const char* name;
    std::vector<TextSquare> squares;
};

constexpr float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();
constexpr float INFINITE = std::numeric_limits<float>::infinity();

// Layouts the font never makes, each of which a careless index gets wrong.
const SquareSet SQUARE_SETS[] = {
    {"no squares", {}},
    {"one square", {{0.0f, 0.0f, 0.0f, 0.0f, 0.5f}}},
    {"a square of no size", {{1.0f, 2.0f, 0.25f, -0.5f, 0.0f}}},
    {"far apart and tiny",
     {{-1.0e6f, 0.0f, 0.0f, 0.0f, 1.0e-3f}, {1.0e6f, 3.0f, 0.1f, 0.0f, 1.0e-3f}}},
    {"overlapping sizes", {{0.0f, 0.0f, 0.0f, 0.0f, 2.0f}, {0.5f, 0.5f, 0.1f, 0.1f, 0.01f}}},
    {"huge", {{0.0f, 0.0f, 1.0f, 1.0f, 1.0e30f}}},
    {"far from the origin", {{3.0e4f, -2.0e4f, 0.06f, -0.12f, 0.03f}}},
    // The centre's tiny offset vanishes in the rounding, which takes in a point the exact
    // border leaves out: the index must widen its bounds by more than that.
    {"a border that rounds onto the point", {{1.0f, 0.0f, 1.0e-8f, 0.0f, 0.5f}}},
    {"the same across", {{0.0f, 1.0f, 0.0f, 1.0e-8f, 0.5f}}},
    {"a NaN half beside a square",
     {{0.0f, 0.0f, 0.0f, 0.0f, NAN_VALUE}, {1.0f, 0.0f, 0.0f, 0.0f, 0.25f}}},
    {"an infinite half", {{0.0f, 0.0f, 0.0f, 0.0f, INFINITE}}},
    {"an infinite offset", {{INFINITE, 0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}}},
};

TEST(TextIndex, EqualsTheScanForOddLayouts) {
    const float specials[] = {0.0f, -0.0f, NAN_VALUE, INFINITE, -INFINITE, 1.0e38f, -1.0e38f};
    for (const SquareSet& set : SQUARE_SETS) {
        SCOPED_TRACE(set.name);
        const TextIndex index(set.squares);
        const auto compare = [&](float dx0, float dy0) {
            const bool scanned = std::ranges::any_of(set.squares, [&](const TextSquare& square) {
                return square_contains(square, dx0, dy0);
            });
            ASSERT_EQ(index.contains(dx0, dy0), scanned) << "point (" << dx0 << ", " << dy0 << ")";
        };
        for (const TextSquare& square : set.squares) {
            const float centre_x = square.offset_x + square.x;
            const float centre_y = square.offset_y + square.y;
            for (float x : {centre_x - square.half, centre_x, centre_x + square.half}) {
                for (float y : {centre_y - square.half, centre_y, centre_y + square.half}) {
                    for (float dx0 : around(x)) {
                        for (float dy0 : around(y)) {
                            compare(dx0, dy0);
                        }
                    }
                }
            }
        }
        for (float a : specials) {
            for (float b : specials) {
                compare(a, b);
            }
        }
        std::mt19937 random(99);
        std::uniform_real_distribution<float> anywhere(-3.0f, 3.0f);
        for (int sample = 0; sample < 2000; ++sample) {
            compare(anywhere(random), anywhere(random));
        }
    }
}

}  // namespace
}  // namespace quillmere::scene
