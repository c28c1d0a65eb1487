#pragma once

#include <string>

#include "common/error.hpp"

namespace quillmere::platform {

// A shared library opened at run time (LoadLibrary on Windows, dlopen elsewhere). It stays loaded
// until close() is called, or else until the process ends: releasing the object does not unload
// the code, because objects made through the library (a Vulkan instance and its driver, a frame
// still in flight) may outlive its owner on the paths that end the process without a teardown.
class DynamicLibrary {
  public:
    DynamicLibrary() = default;
    ~DynamicLibrary() = default;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Opens the library by name through the system's search path.
    [[nodiscard]] static Result<DynamicLibrary> open(const std::string& name);

    // The address of an exported symbol, or an error naming it.
    [[nodiscard]] Result<void*> symbol(const char* name) const;

    [[nodiscard]] bool is_open() const { return handle_ != nullptr; }
    [[nodiscard]] const std::string& name() const { return name_; }

    // Unloads the library; only once nothing made through it is alive any more.
    void close();

  private:
    DynamicLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}

    void* handle_ = nullptr;
    std::string name_;
};

// The Vulkan loader's file name on this platform.
#if defined(_WIN32)
inline constexpr const char* VULKAN_LOADER_NAME = "vulkan-1.dll";
#else
inline constexpr const char* VULKAN_LOADER_NAME = "libvulkan.so.1";
#endif

}  // namespace quillmere::platform
