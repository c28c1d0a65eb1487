// The golden comparison on a reference picture with the faults it must catch laid over it, and
// the rounding it must let through.
#include "golden_compare.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "png_file.hpp"

namespace quillmere::test {
namespace {

tools::RgbImage reference_at_30s() {
    const auto image =
        tools::read_png(std::filesystem::path(GOLDEN_REFERENCE_DIR) / "still-30.000.png");
    EXPECT_TRUE(image) << image.error().message();
    return image ? *image : tools::RgbImage{};
}

std::uint8_t& at(tools::RgbImage& image, std::uint32_t x, std::uint32_t y, int channel) {
    return image.pixels[(std::size_t{y} * image.width + x) * 3 + static_cast<std::size_t>(channel)];
}

int brightness(const tools::RgbImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * image.width + x) * 3;
    return image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2];
}

// Blacks out the rectangle.
void clear(tools::RgbImage& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
           std::uint32_t y1) {
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            for (int c = 0; c < 3; ++c) {
                at(image, x, y, c) = 0;
            }
        }
    }
}

TEST(GoldenCompare, RoundingPassesAndTheSamePictureIsExact) {
    const tools::RgbImage reference = reference_at_30s();
    ASSERT_EQ(reference.width, 480u);
    const FrameDifference same = compare_frames(reference, reference);
    EXPECT_TRUE(matches(same));
    EXPECT_EQ(same.differing_pixels, 0u);

    // One step up or down on every channel, and a few edge pixels of needles gone the other way.
    tools::RgbImage rounded = reference;
    for (std::size_t i = 0; i < rounded.pixels.size(); ++i) {
        const int step = i % 2 == 0 ? 1 : -1;
        rounded.pixels[i] = static_cast<std::uint8_t>(std::clamp(rounded.pixels[i] + step, 0, 255));
    }
    for (std::uint32_t x = 100; x < 110; ++x) {
        at(rounded, x, 100, 0) = static_cast<std::uint8_t>(255 - at(rounded, x, 100, 0));
    }
    EXPECT_TRUE(matches(compare_frames(reference, rounded)));
}

TEST(GoldenCompare, CatchesAMovedInstanceAChangedColourALostReflectionAndLostText) {
    const tools::RgbImage reference = reference_at_30s();
    ASSERT_EQ(reference.height, 270u);

    // The brightest 5 by 5 patch of the field, taken to be one needle, moved 6 pixels right.
    std::uint32_t best_x = 0, best_y = 0;
    int best = -1;
    for (std::uint32_t y = 2; y + 3 < reference.height; ++y) {
        for (std::uint32_t x = 2; x + 9 < reference.width; ++x) {
            if (brightness(reference, x, y) > best) {
                best = brightness(reference, x, y);
                best_x = x;
                best_y = y;
            }
        }
    }
    tools::RgbImage moved = reference;
    clear(moved, best_x - 2, best_y - 2, best_x + 3, best_y + 3);
    for (std::uint32_t y = best_y - 2; y < best_y + 3; ++y) {
        for (std::uint32_t x = best_x - 2; x < best_x + 3; ++x) {
            for (int c = 0; c < 3; ++c) {
                at(moved, x + 6, y, c) =
                    reference.pixels[(std::size_t{y} * reference.width + x) * 3 +
                                     static_cast<std::size_t>(c)];
            }
        }
    }

    tools::RgbImage recoloured = reference;  // red and blue swapped
    for (std::size_t i = 0; i < recoloured.pixels.size(); i += 3) {
        std::swap(recoloured.pixels[i], recoloured.pixels[i + 2]);
    }
    tools::RgbImage no_reflection = reference;  // below the horizon
    clear(no_reflection, 0, reference.height / 2 + 4, reference.width, reference.height);
    // At 30 s the message's "RR" stands alone at the left edge, rows 86 to 101, clear of the field.
    tools::RgbImage no_text = reference;
    clear(no_text, 0, 84, 60, 104);

    const struct {
        const char* fault;
        const tools::RgbImage& image;
    } cases[] = {{"moved instance", moved},
                 {"changed colour", recoloured},
                 {"lost reflection", no_reflection},
                 {"lost text", no_text}};
    for (const auto& [fault, image] : cases) {
        const FrameDifference difference = compare_frames(reference, image);
        std::printf("[ GOLDEN ] %s: %zu pixels differ, mean error %.3f\n", fault,
                    difference.differing_pixels, difference.mean_error);
        EXPECT_FALSE(matches(difference)) << fault << ": " << difference.differing_pixels
                                          << " pixels differ, mean error " << difference.mean_error;
    }
    EXPECT_FALSE(matches(compare_frames(reference, tools::RgbImage{240, 135, {}})));
}

}  // namespace
}  // namespace quillmere::test
