#include "pending_outputs.hpp"

#include <cstdio>
#include <random>
#include <system_error>

namespace quillmere::tools {

PendingOutputs::PendingOutputs() {
    // Two captures into one directory never share a temporary name.
    std::random_device random;
    char token[16];
    std::snprintf(token, sizeof token, "%08x", static_cast<unsigned>(random()));
    token_ = token;
}

PendingOutputs::~PendingOutputs() {
    std::error_code ignored;
    for (const auto& path : scratch_) {
        std::filesystem::remove(path, ignored);
    }
    if (committed_) {
        return;
    }
    for (const Reserved& file : reserved_) {
        std::filesystem::remove(file.temporary, ignored);
    }
    for (auto directory = made_directories_.rbegin(); directory != made_directories_.rend();
         ++directory) {
        std::filesystem::remove(*directory, ignored);  // only if empty
    }
}

std::filesystem::path PendingOutputs::reserve(const std::filesystem::path& final_path) {
    const std::string name = "." + final_path.stem().string() + ".partial-" + token_ + "-" +
                             std::to_string(next_++) + final_path.extension().string();
    const std::filesystem::path temporary = final_path.parent_path() / name;
    reserved_.push_back({temporary, final_path});
    return temporary;
}

std::filesystem::path PendingOutputs::scratch(const std::filesystem::path& beside,
                                              const std::string& name) {
    const std::filesystem::path path =
        beside.parent_path() / ("." + name + ".partial-" + token_ + "-" + std::to_string(next_++));
    scratch_.push_back(path);
    return path;
}

Result<void> PendingOutputs::make_directory(const std::filesystem::path& directory) {
    std::error_code error;
    if (std::filesystem::is_directory(directory, error)) {
        return {};
    }
    // Parents first, so each one made is known and can be removed again.
    std::vector<std::filesystem::path> missing;
    for (auto path = directory; !path.empty() && !std::filesystem::exists(path, error);
         path = path.parent_path()) {
        missing.push_back(path);
        if (path == path.parent_path()) {
            break;
        }
    }
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
        if (!std::filesystem::create_directory(*path, error) && error) {
            return fail("could not make the directory " + path->string() + ": " + error.message());
        }
        made_directories_.push_back(*path);
    }
    if (!std::filesystem::is_directory(directory, error)) {
        return fail(directory.string() + " is not a directory");
    }
    return {};
}

Result<void> PendingOutputs::commit() {
    for (const Reserved& file : reserved_) {
        std::error_code error;
        std::filesystem::rename(file.temporary, file.final_path, error);
        if (error) {
            return fail("could not rename " + file.temporary.string() + " to " +
                        file.final_path.string() + ": " + error.message());
        }
    }
    committed_ = true;
    return {};
}

}  // namespace quillmere::tools
