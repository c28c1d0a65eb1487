#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.hpp"

namespace quillmere::test {

// One run of quillmere-capture on lavapipe with the Khronos validation layer forced on through
// the loader's environment, every message of the layer sent to standard output.
struct CaptureRun {
    std::optional<ProcessEnd> end;  // nothing when it did not end in time
    std::string output;
    std::string error_output;
    std::vector<std::string> validation_messages;
    bool layer_loaded = false;  // the loader says so on standard error
};

// Runs the tool in `folder` (its working directory is left alone; give paths inside `folder`),
// with the layer's settings file written there, and waits up to `limit`.
[[nodiscard]] CaptureRun run_capture_tool(const std::filesystem::path& folder,
                                          const std::vector<std::string>& arguments,
                                          std::chrono::milliseconds limit);

// The files in `folder` and below, relative to it, sorted.
[[nodiscard]] std::vector<std::string> files_in(const std::filesystem::path& folder);

}  // namespace quillmere::test
