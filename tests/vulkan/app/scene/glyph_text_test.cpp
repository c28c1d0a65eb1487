/*
 * Checks a message laid out as small lit squares, and the test of whether a point lies on it. Font
 * bitmaps become cells with centres relative to their glyph, each glyph adds its own offset, and
 * an anchor that depends on time places the whole text in the field. The point test moves that
 * anchor on every call, so its answer must depend on the time passed in and not on earlier calls.
 */
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "vulkan/app/scene/glyph_font.hpp"
#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/text_contains.hpp"

namespace quillmere::scene {
namespace {

constexpr float HALF = std::bit_cast<float>(0x3cf5c290u);  // 0.0300000012
// The spacing of cell centres, twice the half-side, so neighbouring lit squares touch.
constexpr float SIDE = 0.06f;

// The glyph's lit squares as five rows of '0' and '1', recovered from the cells' centres.
std::string bitmap_of(const Glyph& glyph) {
    std::string rows(25, '0');
    for (const GlyphCell& cell : glyph.cells) {
        // Centres are only near multiples of the side, so they are rounded, not truncated. Rows
        // run downwards as y decreases: a centre at (0.12, -0.24) is column 2, row 4, which is
        // character 22.
        const auto column = static_cast<std::size_t>(std::lround(cell.x / SIDE));
        const auto row = static_cast<std::size_t>(std::lround(-cell.y / SIDE));
        // The checked access throws for an index past 24, so a cell placed below the grid fails
        // the test instead of writing outside the string.
        rows.at(row * 5 + column) = '1';
    }
    return rows;
}

std::string joined(const GlyphBitmap& bitmap) {
    std::string rows;
    for (std::string_view row : bitmap) {
        rows += row;
    }
    return rows;
}

TEST(GlyphText, HoldsTheWholeMessageInOrder) {
    const GlyphText text = build_glyph_text();
    ASSERT_EQ(text.glyphs.size(), 39u);
    std::size_t lit = 0;
    for (std::size_t i = 0; i < text.glyphs.size(); ++i) {
        const Glyph& glyph = text.glyphs[i];
        lit += glyph.cells.size();
        SCOPED_TRACE(i);
        EXPECT_EQ(bitmap_of(glyph), joined(glyph_bitmap(GLYPH_MESSAGE[i]).value()));
        // Glyphs are 0.45 apart, counting blank ones, so the last of the 39 starts at 38 * 0.45 =
        // 17.1.
        EXPECT_FLOAT_EQ(glyph.offset.x, 0.45f * static_cast<float>(i));
        EXPECT_EQ(glyph.offset.y, 0.0f);
        for (std::size_t k = 0; k < glyph.cells.size(); ++k) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(glyph.cells[k].half), 0x3cf5c290u);
            if (k > 0) {
                // Scan order: top row first, left to right within a row.
                const GlyphCell& before = glyph.cells[k - 1];
                const GlyphCell& cell = glyph.cells[k];
                EXPECT_TRUE(cell.y < before.y || (cell.y == before.y && cell.x > before.x));
            }
        }
    }
    // Bitmaps alone would hide a cell listed twice, since both would set the same character. The
    // total counts the cells themselves.
    EXPECT_EQ(lit, 380u);
}

TEST(GlyphText, SpaceKeepsItsSlotAndHyphenLiesOnItsMiddleRow) {
    const GlyphText text = build_glyph_text();
    EXPECT_TRUE(text.glyphs[6].cells.empty());
    const Glyph& hyphen = text.glyphs[7];
    EXPECT_EQ(std::bit_cast<std::uint32_t>(hyphen.offset.x), std::bit_cast<std::uint32_t>(3.15f));
    ASSERT_EQ(hyphen.cells.size(), 5u);
    // The columns are even multiples of the half-side float and are compared exactly, so the
    // layout must round to these same values.
    const float columns[] = {0.0f, 2.0f * HALF, 4.0f * HALF, 6.0f * HALF, 8.0f * HALF};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(hyphen.cells[k].x, columns[k]);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(hyphen.cells[k].y), 0xbdf5c290u);  // -0.12
    }
    EXPECT_FLOAT_EQ(hyphen.cells[4].x, 0.24f);
}

TEST(GlyphFont, HasEveryCharacterOfTheMessageAndNothingElseIsGuessed) {
    for (char character : GLYPH_MESSAGE) {
        EXPECT_TRUE(glyph_bitmap(character).has_value()) << character;
    }
    EXPECT_FALSE(glyph_bitmap('Q').has_value());
    EXPECT_EQ(joined(glyph_bitmap(' ').value()), std::string(25, '0'));
}

TEST(TextAnchor, StartsAtTenOneAndStaysInItsBand) {
    const glm::vec2 start = text_anchor_at(0.0f);
    EXPECT_EQ(start.x, 10.0f);
    EXPECT_EQ(start.y, 1.0f);
    for (float t = 0.0f; t < 80.0f; t += 0.37f) {
        const glm::vec2 anchor = text_anchor_at(t);
        EXPECT_GE(anchor.y, 0.0f);
        EXPECT_LE(anchor.y, 1.0f);
        // The anchor drifts left by 0.5 per unit of time and sways by at most 1 around that line:
        // at t = 20 its x lies within 1 of 0.
        EXPECT_LE(std::fabs(anchor.x - (10.0f - 0.5f * t)), 1.0f + 1e-4f) << t;
    }
}

// A text of one square of half-side 0.25 at the anchor: every distance below is exact.
GlyphText lone_square() {
    GlyphText text;
    text.glyphs.push_back({{{0.0f, 0.0f, 0.25f}}, {0.0f, 0.0f}});
    return text;
}

TEST(TextContains, BordersAreInclusive) {
    struct Case {
        float px;
        float py;
        bool on_text;
    };
    // At t = 0 the anchor is (10, 1).
    const Case cases[] = {
        {10.0f, 1.0f, true},
        {10.25f, 1.25f, true},  // both distances equal the half-side
        {9.75f, 0.75f, true},
        {std::nextafter(10.25f, 11.0f), 1.0f, false},
        {10.0f, std::nextafter(0.75f, 0.0f), false},
    };
    // At 10.25 the distance from the centre is exactly the half-side 0.25 and still counts. The
    // next float beyond must not, which leaves no room for a tolerance in the comparison.
    GlyphText text = lone_square();
    for (const Case& c : cases) {
        EXPECT_EQ(text_contains(text, c.px, c.py, 0.0f), c.on_text) << c.px << ", " << c.py;
    }
}

TEST(TextContains, FindsTheLitSquaresOfTheMessage) {
    struct Case {
        const char* what;
        float dx;  // from the anchor, which is (10, 1) at t = 0
        float dy;
        bool on_text;
    };
    // Offsets are the glyph's index times 0.45 plus the place within the glyph: the space is glyph
    // 6 at 2.7, the hyphen glyph 7 at 3.15. The T ends at 0.24 + 0.03 = 0.27 and the next glyph's
    // squares cannot start before 0.42, so 0.375 falls in the gap.
    const Case cases[] = {
        {"T, top-left square", 0.0f, 0.0f, true},
        {"T, border between two lit squares", 0.03f, 0.0f, true},
        {"T, stem", 0.12f, -0.12f, true},
        {"T, just inside the stem", 0.12f + 0.0299f, -0.12f, true},
        {"T, 0.0301 right of the stem", 0.12f + 0.0301f, -0.12f, false},
        {"T, 0.0301 left of the stem", 0.12f - 0.0301f, -0.12f, false},
        {"gap after T", 0.375f, 0.0f, false},
        {"space", 2.7f + 0.12f, -0.12f, false},
        {"hyphen, middle row", 3.15f + 0.12f, -0.12f, true},
        {"hyphen, top row", 3.15f + 0.12f, 0.0f, false},
        {"last R, bottom-right square", 38.0f * 0.45f + 0.24f, -0.24f, true},
        {"past the end", 17.55f, -0.12f, false},
    };
    GlyphText text = build_glyph_text();
    for (const Case& c : cases) {
        EXPECT_EQ(text_contains(text, 10.0f + c.dx, 1.0f + c.dy, 0.0f), c.on_text) << c.what;
    }
}

TEST(TextContains, MovesTheAnchorOnEveryCallAndRepeatsItself) {
    GlyphText text = build_glyph_text();
    const float t = 33.3f;
    const glm::vec2 anchor = text_anchor_at(t);
    // This offset from the anchor is the middle column, third row of the T, a square of its stem.
    const float px = anchor.x + 0.12f;
    const float py = anchor.y - 0.12f;
    const bool first = text_contains(text, px, py, t);
    EXPECT_TRUE(first);
    // A call for another time and place comes in between, so the repeat below shows that nothing
    // of it is carried over.
    EXPECT_FALSE(text_contains(text, 0.0f, 0.0f, 5.0f));
    EXPECT_EQ(text.anchor, text_anchor_at(5.0f));
    EXPECT_EQ(text_contains(text, px, py, t), first);
    EXPECT_EQ(text.anchor, anchor);
}

}  // namespace
}  // namespace quillmere::scene
