/*
 * Judges a screenshot by comparing averages of its upper and lower parts, and turns lists of lines
 * into text for failure messages.
 */
#include "piece_checks.hpp"

#include <sstream>
#include <string_view>

namespace quillmere::test {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

::testing::AssertionResult shows_field(const Picture& picture, std::uint32_t width,
                                       std::uint32_t height) {
    // A band around the horizon is left out of both regions: at height 360 the margin is 20, so
    // rows 0 to 159 are compared with rows 200 to 359.
    const std::uint32_t margin = height / 18;
    const RegionStats upper = region_stats(picture, 0, 0, width, height / 2 - margin);
    const RegionStats lower = region_stats(picture, 0, height / 2 + margin, width, height);
    const bool ok = upper.lit_fraction > 0.01 && lower.lit_fraction > 0.005 &&
                    lower.brightness() < upper.brightness() && lower.blue > lower.red &&
                    lower.blue_share() > upper.blue_share();
    // The measurements are attached on success too, so a failed expectation prints them.
    auto result = ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    return result << "upper: lit " << upper.lit_fraction << ", rgb " << upper.red << " "
                  << upper.green << " " << upper.blue << "; lower: lit " << lower.lit_fraction
                  << ", rgb " << lower.red << " " << lower.green << " " << lower.blue;
}

}  // namespace quillmere::test
