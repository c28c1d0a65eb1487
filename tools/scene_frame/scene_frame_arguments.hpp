#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "scene_frame_setup.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"

namespace quillmere::tools {

// The command line of scene-frame.
struct SceneFrameArguments {
    FrameInputs frame;
    std::optional<std::string> out_path;  // standard output when absent
    bool summary = false;                 // a readable line instead of the bytes
    unsigned repeat = 1;                  // updates of the same frame, the state reset before each
    unsigned threads = 0;                 // threads of the update; 0: one per core
};

// The most threads the update is given: one per column of the grid, since the update's tasks are
// the columns and a thread beyond them would never have one.
inline constexpr unsigned MAX_THREADS = scene::GRID_SIZE;

[[nodiscard]] std::string_view scene_frame_usage();

// Parses the arguments after the program name. Every value option is required once, except
// --out; floats are read exactly (correctly rounded) and must be finite.
[[nodiscard]] Result<SceneFrameArguments> parse_scene_frame_arguments(
    std::span<const std::string_view> arguments);

}  // namespace quillmere::tools
