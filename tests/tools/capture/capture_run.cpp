#include "capture_run.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "validation_output.hpp"

namespace quillmere::test {
namespace {

constexpr const char* LAVAPIPE = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
constexpr const char* LAYER_SETTINGS_FILE = "vk_layer_settings.txt";
}  // namespace

CaptureRun run_capture_tool(const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments,
                            std::chrono::milliseconds limit) {
    std::ofstream(folder / LAYER_SETTINGS_FILE) << LAYER_SETTINGS;
    const std::vector<EnvironmentChange> environment{
        {"VK_DRIVER_FILES", LAVAPIPE},
        {"VK_ICD_FILENAMES", std::nullopt},
        {"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"},
        {"VK_LAYER_SETTINGS_PATH", (folder / LAYER_SETTINGS_FILE).string()},
        {"VK_LOADER_DEBUG", "layer"},
        {"DISPLAY", std::nullopt},  // it needs none
    };
    std::vector<std::string> command{QUILLMERE_CAPTURE_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    CaptureRun run;
    auto child = ChildProcess::spawn(command, environment);
    if (!child) {
        run.error_output = child.error().message();
        return run;
    }
    run.end = child->wait(limit);
    run.output = child->text(OutputStream::output);
    run.error_output = child->text(OutputStream::error);
    run.validation_messages = validation_messages(run.output);
    run.layer_loaded =
        run.error_output.find("adding layers \"VK_LAYER_KHRONOS_validation\"") != std::string::npos;
    return run;
}

std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename() != LAYER_SETTINGS_FILE) {
            found.push_back(std::filesystem::relative(entry.path(), folder).string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace quillmere::test
