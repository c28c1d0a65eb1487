#include "vulkan/app/scene/glyph_font.hpp"

#include <algorithm>

namespace quillmere::scene {
namespace {

struct FontEntry {
    char character;
    GlyphBitmap rows;
};

// Only the characters the message uses.
constexpr std::array FONT{
    FontEntry{' ', {"00000", "00000", "00000", "00000", "00000"}},
    FontEntry{'-', {"00000", "00000", "11111", "00000", "00000"}},
    FontEntry{'A', {"11111", "10001", "11111", "10001", "10001"}},
    FontEntry{'E', {"11111", "10000", "11100", "10000", "11111"}},
    FontEntry{'F', {"11111", "10000", "11100", "10000", "10000"}},
    FontEntry{'I', {"11111", "00100", "00100", "00100", "11111"}},
    FontEntry{'L', {"10000", "10000", "10000", "10000", "11111"}},
    FontEntry{'M', {"10001", "11011", "10101", "10001", "10001"}},
    FontEntry{'N', {"10001", "11001", "10101", "10011", "10001"}},
    FontEntry{'O', {"01110", "10001", "10001", "10001", "01110"}},
    FontEntry{'P', {"11110", "10001", "11110", "10000", "10000"}},
    FontEntry{'R', {"11110", "10001", "11110", "10010", "10001"}},
    FontEntry{'T', {"11111", "00100", "00100", "00100", "00100"}},
    FontEntry{'U', {"10001", "10001", "10001", "10001", "11111"}},
    FontEntry{'W', {"10001", "10001", "10101", "11011", "10001"}},
    FontEntry{'X', {"10001", "01010", "00100", "01010", "10001"}},
    FontEntry{'Y', {"10001", "01010", "00100", "00100", "00100"}},
};

}  // namespace

std::optional<GlyphBitmap> glyph_bitmap(char character) {
    const auto* entry = std::ranges::find(FONT, character, &FontEntry::character);
    if (entry == FONT.end()) {
        return std::nullopt;
    }
    return entry->rows;
}

}  // namespace quillmere::scene
