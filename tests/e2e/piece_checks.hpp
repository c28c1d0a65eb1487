#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "piece_display.hpp"
#include "validation_output.hpp"

// What every end-to-end run of the program checks, whichever build and platform it runs.
namespace quillmere::test {

using test::LAYER_LOADED;
using test::LAYER_SETTINGS;
using test::validation_messages;

[[nodiscard]] std::string joined(const std::vector<std::string>& lines);

// The field: lit cells above the horizon, and below it a fainter reflection that leans to blue.
[[nodiscard]] ::testing::AssertionResult shows_field(const Picture& picture, std::uint32_t width,
                                                     std::uint32_t height);

}  // namespace quillmere::test
