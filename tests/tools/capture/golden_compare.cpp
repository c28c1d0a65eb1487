#include "golden_compare.hpp"

#include <algorithm>
#include <cstdlib>

namespace quillmere::test {

FrameDifference compare_frames(const tools::RgbImage& reference, const tools::RgbImage& actual) {
    FrameDifference difference;
    difference.same_size = reference.width == actual.width && reference.height == actual.height &&
                           reference.pixels.size() == actual.pixels.size();
    if (!difference.same_size) {
        return difference;
    }
    difference.pixels = reference.pixels.size() / 3;
    double total = 0.0;
    for (std::size_t pixel = 0; pixel < difference.pixels; ++pixel) {
        int largest = 0;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const int delta = std::abs(reference.pixels[pixel * 3 + channel] -
                                       actual.pixels[pixel * 3 + channel]);
            largest = std::max(largest, delta);
            total += delta;
        }
        if (largest > CHANNEL_TOLERANCE) {
            ++difference.differing_pixels;
        }
    }
    difference.mean_error =
        difference.pixels == 0 ? 0.0 : total / static_cast<double>(difference.pixels * 3);
    return difference;
}

bool matches(const FrameDifference& difference) {
    return difference.same_size &&
           static_cast<double>(difference.differing_pixels) <=
               DIFFERING_SHARE * static_cast<double>(difference.pixels) &&
           difference.mean_error < MEAN_ERROR_LIMIT;
}

tools::RgbImage difference_image(const tools::RgbImage& reference, const tools::RgbImage& actual) {
    tools::RgbImage image{actual.width, actual.height,
                          std::vector<std::uint8_t>(actual.pixels.size())};
    if (reference.pixels.size() != actual.pixels.size()) {
        return image;
    }
    for (std::size_t pixel = 0; pixel < actual.pixels.size() / 3; ++pixel) {
        int largest = 0;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const std::size_t at = pixel * 3 + channel;
            const int delta = std::abs(reference.pixels[at] - actual.pixels[at]);
            largest = std::max(largest, delta);
            image.pixels[at] = static_cast<std::uint8_t>(std::min(255, delta * 4));
        }
        if (largest > CHANNEL_TOLERANCE) {
            image.pixels[pixel * 3 + 0] = 255;
            image.pixels[pixel * 3 + 1] = 0;
            image.pixels[pixel * 3 + 2] = 0;
        }
    }
    return image;
}

}  // namespace quillmere::test
