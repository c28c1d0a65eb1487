#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "piece_display.hpp"

// What every end-to-end run of the program checks, whichever build and platform it runs.
namespace quillmere::e2e {

// The validation layer's settings: every message it has, on standard output (the program makes
// no messenger of its own).
inline constexpr const char* LAYER_SETTINGS =
    "khronos_validation.report_flags = error,warn,perf\n"
    "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
    "khronos_validation.log_filename = stdout\n";

// What the loader writes to standard error, with VK_LOADER_DEBUG=layer, once the layer is in.
inline constexpr const char* LAYER_LOADED = "Insert instance layer \"VK_LAYER_KHRONOS_validation\"";

// The layer's messages in `output`, one line each.
[[nodiscard]] std::vector<std::string> validation_messages(const std::string& output);

[[nodiscard]] std::string joined(const std::vector<std::string>& lines);

// The field: lit cells above the horizon, and below it a fainter reflection that leans to blue.
[[nodiscard]] ::testing::AssertionResult shows_field(const Picture& picture, std::uint32_t width,
                                                     std::uint32_t height);

}  // namespace quillmere::e2e
