#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace quillmere::benchmark {

// `value` with `decimals` digits after the point, right-aligned in `width` characters.
inline std::string fixed(double value, int decimals, int width = 0) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%*.*f", width, decimals, value);
    return text.data();
}

}  // namespace quillmere::benchmark
