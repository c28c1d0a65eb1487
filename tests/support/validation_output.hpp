#pragma once

#include <string>
#include <vector>

// What a program run with the validation layer forced on through the loader's environment writes,
// and how the tests read it.
namespace quillmere::test {

// The validation layer's settings: every message it has, on standard output (the programs make
// no messenger of their own).
inline constexpr const char* LAYER_SETTINGS =
    "khronos_validation.report_flags = error,warn,perf\n"
    "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
    "khronos_validation.log_filename = stdout\n";

// What the loader writes to standard error, with VK_LOADER_DEBUG=layer, once the layer is in.
inline constexpr const char* LAYER_LOADED = "Insert instance layer \"VK_LAYER_KHRONOS_validation\"";

// The layer's message lines in `output`: errors, warnings, performance warnings, information.
[[nodiscard]] std::vector<std::string> validation_messages(const std::string& output);

}  // namespace quillmere::test
