#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/error.hpp"

// The numbers the tools read from their command lines. Each reader takes the whole of the text
// (no sign unless it says so, no spaces, nothing after the number) and gives nothing otherwise,
// so each tool words its own complaint.
namespace quillmere::tools {

// A whole number from `least` to `most`, both included.
[[nodiscard]] std::optional<std::uint32_t> read_whole(std::string_view text, std::uint32_t least,
                                                      std::uint32_t most);

// A finite decimal, correctly rounded to the nearest float or double.
[[nodiscard]] std::optional<float> read_float(std::string_view text);
[[nodiscard]] std::optional<double> read_double(std::string_view text);

// Seconds into the run: a finite decimal without a minus sign, even on zero, since "-0" reads as a
// negative time to anyone looking at the command line.
[[nodiscard]] std::optional<double> read_run_seconds(std::string_view text);

// WIDTHxHEIGHT in pixels, each from 1 to `largest_side`.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
[[nodiscard]] Result<PixelSize> read_pixel_size(std::string_view text, std::uint32_t largest_side);

}  // namespace quillmere::tools
