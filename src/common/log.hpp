#pragma once

#include <string>
#include <string_view>

// The program's one logger. A record is written to standard error as
//   " " LEVEL " " target " > " message "\n"
// with the five-character level word coloured and the target bold and padded to the longest target
// printed so far, when standard error is a terminal; plain otherwise.
namespace quillmere::log {

enum class Level { error = 1, warn, info, debug, trace };

// The environment variable the filter is read from.
inline constexpr const char* FILTER_VARIABLE = "QUILLMERE_LOG";

// Reads the filter from FILTER_VARIABLE: comma-separated directives, each a level name
// ("error", "warn", "info", "debug", "trace", "off"), or "target=level" for a target and those
// below it ("quillmere::vulkan=debug"). Unset means "error". Colour is the caller's to decide
// (set_colored), from whether standard error is a terminal.
void init_from_environment();

// Replaces the filter with the directives in `filter` (same syntax as the variable).
void set_filter(std::string_view filter);

// Whether standard error gets colour: the program sets it from whether standard error is a
// terminal (platform/terminal.hpp); off until then.
void set_colored(bool colored);

[[nodiscard]] bool enabled(Level level, std::string_view target);

void write(Level level, std::string_view target, std::string_view message);

// The exact text of one record, as write() prints it; `pad_to` is the target width.
[[nodiscard]] std::string format_record(Level level, std::string_view target,
                                        std::string_view message, std::size_t pad_to, bool colored);

// Forgets the longest target seen so far (tests only).
void reset_padding();

inline void error(std::string_view target, std::string_view message) {
    write(Level::error, target, message);
}
inline void warn(std::string_view target, std::string_view message) {
    write(Level::warn, target, message);
}
inline void info(std::string_view target, std::string_view message) {
    write(Level::info, target, message);
}
inline void debug(std::string_view target, std::string_view message) {
    write(Level::debug, target, message);
}
inline void trace(std::string_view target, std::string_view message) {
    write(Level::trace, target, message);
}

}  // namespace quillmere::log
