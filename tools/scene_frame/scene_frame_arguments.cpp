#include "scene_frame_arguments.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace quillmere::tools {
namespace {

Result<float> parse_float(std::string_view text) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return fail("not a finite number: \"" + std::string(text) + "\"");
    }
    return value;
}

Result<std::uint32_t> parse_extent(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) {
        return fail("not a positive whole number of pixels: \"" + std::string(text) + "\"");
    }
    return value;
}

Result<void> set_count(unsigned& field, std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) {
        return fail("not a positive whole number: \"" + std::string(text) + "\"");
    }
    field = value;
    return {};
}

Result<void> set_thread_count(unsigned& field, std::string_view text) {
    if (Result<void> counted = set_count(field, text); !counted) {
        return counted;
    }
    if (field > MAX_THREADS) {
        return fail("at most " + std::to_string(MAX_THREADS) +
                    " threads, one per column of the grid: \"" + std::string(text) + "\"");
    }
    return {};
}

Result<void> set_float(float& field, std::string_view text) {
    const Result<float> value = parse_float(text);
    if (!value) {
        return fail(value.error());
    }
    field = *value;
    return {};
}

Result<void> set_extent(std::uint32_t& field, std::string_view text) {
    const Result<std::uint32_t> value = parse_extent(text);
    if (!value) {
        return fail(value.error());
    }
    field = *value;
    return {};
}

// An option that takes a value; `store` puts the parsed value in place.
struct ValueOption {
    std::string_view name;
    bool required;
    Result<void> (*store)(SceneFrameArguments&, std::string_view);
};

constexpr std::array VALUE_OPTIONS{
    ValueOption{"--clock", true,
                [](SceneFrameArguments& a, std::string_view v) -> Result<void> {
                    const Result<void> stored = set_float(a.frame.clock, v);
                    if (stored && a.frame.clock < 0.0f) {
                        return fail("a clock reading is never negative");
                    }
                    return stored;
                }},
    ValueOption{"--last-elapsed", true,
                [](SceneFrameArguments& a, std::string_view v) {
                    return set_float(a.frame.last_elapsed, v);
                }},
    ValueOption{"--animation-time", true,
                [](SceneFrameArguments& a, std::string_view v) {
                    return set_float(a.frame.animation_time, v);
                }},
    ValueOption{"--fill-ratio", true,
                [](SceneFrameArguments& a, std::string_view v) {
                    return set_float(a.frame.fill_ratio, v);
                }},
    ValueOption{
        "--width", true,
        [](SceneFrameArguments& a, std::string_view v) { return set_extent(a.frame.width, v); }},
    ValueOption{
        "--height", true,
        [](SceneFrameArguments& a, std::string_view v) { return set_extent(a.frame.height, v); }},
    ValueOption{"--repeat", false,
                [](SceneFrameArguments& a, std::string_view v) { return set_count(a.repeat, v); }},
    ValueOption{
        "--threads", false,
        [](SceneFrameArguments& a, std::string_view v) { return set_thread_count(a.threads, v); }},
    ValueOption{"--out", false,
                [](SceneFrameArguments& a, std::string_view v) -> Result<void> {
                    if (v.empty()) {
                        return fail("--out needs a file name");
                    }
                    a.out_path = std::string(v);
                    return {};
                }},
};

}  // namespace

// The usage text gives the bound as a number.
static_assert(MAX_THREADS == 300);

std::string_view scene_frame_usage() {
    return "usage: scene-frame --clock T --last-elapsed L --animation-time A --fill-ratio F\n"
           "                   --width W --height H [--out FILE] [--summary]\n"
           "                   [--repeat N] [--threads N]\n"
           "Evaluates one frame of the scene. Every clock reading of the frame is T seconds; the\n"
           "scene state before it is L, A, F. Writes the 180-byte uniform block, the updated\n"
           "animation time (f32), the record count (u32) and the records (80 bytes each), all\n"
           "little-endian, to FILE or standard output; --summary prints a readable line instead.\n"
           "The clock is read at the earliest nanosecond whose conversion to f32 seconds is\n"
           "exactly T; a T that no nanosecond converts to is refused.\n"
           "--repeat evaluates the frame N times, from the same state each time, and writes it\n"
           "once, so that the update can be timed from outside; --threads sets how many threads\n"
           "the update runs on, at most 300, one per column of the grid (default: one per core).\n";
}

Result<SceneFrameArguments> parse_scene_frame_arguments(
    std::span<const std::string_view> arguments) {
    SceneFrameArguments parsed;
    std::array<bool, VALUE_OPTIONS.size()> seen{};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--summary") {
            parsed.summary = true;
            continue;
        }
        std::size_t index = 0;
        while (index < VALUE_OPTIONS.size() && VALUE_OPTIONS[index].name != argument) {
            ++index;
        }
        if (index == VALUE_OPTIONS.size()) {
            return fail("unknown argument \"" + std::string(argument) + "\"");
        }
        const ValueOption& option = VALUE_OPTIONS[index];
        if (seen[index]) {
            return fail(std::string(option.name) + " given twice");
        }
        if (i + 1 == arguments.size()) {
            return fail(std::string(option.name) + " needs a value");
        }
        seen[index] = true;
        const Result<void> stored = option.store(parsed, arguments[++i]);
        if (!stored) {
            return fail(std::string(option.name) + ": " + stored.error().message());
        }
    }
    for (std::size_t index = 0; index < VALUE_OPTIONS.size(); ++index) {
        if (VALUE_OPTIONS[index].required && !seen[index]) {
            return fail("missing " + std::string(VALUE_OPTIONS[index].name));
        }
    }
    return parsed;
}

}  // namespace quillmere::tools
