/*
 * Turns command-line text into numbers, refusing anything that is not wholly a number in range.
 * The readers stack: read_all parses, read_finite and read_whole narrow what it accepts, and
 * read_run_seconds and read_pixel_size build on those.
 */
#include "number_readers.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace quillmere::tools {
namespace {

// std::from_chars skips no spaces and takes no plus sign, and it reports overflow as an error.
// Comparing `end` with the end of the text refuses trailing characters, such as "30fps".
template <typename Number>
std::optional<Number> read_all(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

template <typename Decimal>
std::optional<Decimal> read_finite(std::string_view text) {
    const std::optional<Decimal> value = read_all<Decimal>(text);
    // std::from_chars accepts "inf" and "nan" as floating-point values, so they are refused here.
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::uint32_t> read_whole(std::string_view text, std::uint32_t least,
                                        std::uint32_t most) {
    const std::optional<std::uint32_t> value = read_all<std::uint32_t>(text);
    if (!value || *value < least || *value > most) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> read_float(std::string_view text) {
    return read_finite<float>(text);
}

std::optional<double> read_double(std::string_view text) {
    return read_finite<double>(text);
}

std::optional<double> read_run_seconds(std::string_view text) {
    const std::optional<double> seconds = read_double(text);
    // signbit catches "-0", which a test for less than zero would let through.
    if (!seconds || std::signbit(*seconds)) {
        return std::nullopt;
    }
    return seconds;
}

Result<PixelSize> read_pixel_size(std::string_view text, std::uint32_t largest_side) {
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) {
        return fail("expected WIDTHxHEIGHT, such as 1920x1080, not \"" + std::string(text) + "\"");
    }
    // Splitting at the first x is enough: "1920x1080x2" leaves "1080x2" as the height, which
    // fails, as does the empty height of "1920x".
    const auto width = read_whole(text.substr(0, cross), 1, largest_side);
    const auto height = read_whole(text.substr(cross + 1), 1, largest_side);
    if (!width || !height) {
        return fail("expected WIDTHxHEIGHT, each from 1 to " + std::to_string(largest_side) +
                    ", not \"" + std::string(text) + "\"");
    }
    return PixelSize{*width, *height};
}

}  // namespace quillmere::tools
