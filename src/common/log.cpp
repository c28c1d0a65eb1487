#include "common/log.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "common/standard_error.hpp"

namespace quillmere::log {
namespace {

struct Directive {
    std::string target;  // empty: every target
    int max_level = 0;   // 0: off
};

// The driver's debug callback and the audio thread may log too, so the state is locked.
struct LoggerState {
    std::mutex mutex;
    std::vector<Directive> directives{{"", static_cast<int>(Level::error)}};
    bool colored = false;
    std::size_t target_width = 0;
};

LoggerState& state() {
    static LoggerState instance;
    return instance;
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::optional<int> parse_level(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "off")
        return 0;
    if (lower == "error")
        return static_cast<int>(Level::error);
    if (lower == "warn")
        return static_cast<int>(Level::warn);
    if (lower == "info")
        return static_cast<int>(Level::info);
    if (lower == "debug")
        return static_cast<int>(Level::debug);
    if (lower == "trace")
        return static_cast<int>(Level::trace);
    return std::nullopt;
}

std::vector<Directive> parse_filter(std::string_view filter) {
    std::vector<Directive> directives;
    while (!filter.empty()) {
        const auto comma = filter.find(',');
        const std::string_view item = trim(filter.substr(0, comma));
        filter = comma == std::string_view::npos ? std::string_view{} : filter.substr(comma + 1);
        if (item.empty()) {
            continue;
        }
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) {
            if (const auto level = parse_level(item)) {
                directives.push_back({"", *level});
            } else {
                directives.push_back({std::string(item), static_cast<int>(Level::trace)});
            }
        } else if (const auto level = parse_level(trim(item.substr(equals + 1)))) {
            directives.push_back({std::string(trim(item.substr(0, equals))), *level});
        }
    }
    if (directives.empty()) {
        directives.push_back({"", static_cast<int>(Level::error)});
    }
    return directives;
}

// A directive's target covers itself and every target below it in the "::" hierarchy.
bool covers(std::string_view directive_target, std::string_view target) {
    if (directive_target.empty())
        return true;
    if (!target.starts_with(directive_target))
        return false;
    const std::string_view rest = target.substr(directive_target.size());
    return rest.empty() || rest.starts_with("::");
}

bool enabled_locked(const LoggerState& logger, Level level, std::string_view target) {
    const Directive* best = nullptr;
    for (const Directive& directive : logger.directives) {
        if (covers(directive.target, target) &&
            (best == nullptr || directive.target.size() >= best->target.size())) {
            best = &directive;
        }
    }
    return best != nullptr && static_cast<int>(level) <= best->max_level;
}

constexpr std::string_view level_word(Level level) {
    switch (level) {
        case Level::error:
            return "ERROR";
        case Level::warn:
            return "WARN ";
        case Level::info:
            return "INFO ";
        case Level::debug:
            return "DEBUG";
        case Level::trace:
            return "TRACE";
    }
    return "?????";
}

constexpr std::string_view level_colour(Level level) {
    switch (level) {
        case Level::error:
            return "\x1b[31m";
        case Level::warn:
            return "\x1b[33m";
        case Level::info:
            return "\x1b[32m";
        case Level::debug:
            return "\x1b[34m";
        case Level::trace:
            return "\x1b[35m";
    }
    return "";
}

}  // namespace

void init_from_environment() {
    const char* filter = std::getenv(FILTER_VARIABLE);
    set_filter(filter == nullptr ? std::string_view{} : std::string_view{filter});
}

void set_filter(std::string_view filter) {
    LoggerState& logger = state();
    std::lock_guard lock(logger.mutex);
    logger.directives = parse_filter(filter);
}

void set_colored(bool colored) {
    LoggerState& logger = state();
    std::lock_guard lock(logger.mutex);
    logger.colored = colored;
}

bool enabled(Level level, std::string_view target) {
    LoggerState& logger = state();
    std::lock_guard lock(logger.mutex);
    return enabled_locked(logger, level, target);
}

std::string format_record(Level level, std::string_view target, std::string_view message,
                          std::size_t pad_to, bool colored) {
    std::string line = " ";
    if (colored) {
        line += level_colour(level);
        line += level_word(level);
        line += "\x1b[0m \x1b[1m";
        line += target;
        line += "\x1b[0m";
    } else {
        line += level_word(level);
        line += ' ';
        line += target;
    }
    if (target.size() < pad_to) {
        line.append(pad_to - target.size(), ' ');
    }
    line += " > ";
    line += message;
    line += '\n';
    return line;
}

void write(Level level, std::string_view target, std::string_view message) {
    LoggerState& logger = state();
    std::lock_guard lock(logger.mutex);
    if (!enabled_locked(logger, level, target)) {
        return;
    }
    logger.target_width = std::max(logger.target_width, target.size());
    const std::string line =
        format_record(level, target, message, logger.target_width, logger.colored);
    write_standard_error(line);
}

void reset_padding() {
    LoggerState& logger = state();
    std::lock_guard lock(logger.mutex);
    logger.target_width = 0;
}

}  // namespace quillmere::log
