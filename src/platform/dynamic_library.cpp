#include "platform/dynamic_library.hpp"

#include <utility>

#if defined(_WIN32)
#include "platform/windows_headers.hpp"
#else
#include <dlfcn.h>
#endif

namespace quillmere::platform {
namespace {

#if defined(_WIN32)
std::string last_error_text() {
    const DWORD code = GetLastError();
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text =
        length == 0 ? "error code " + std::to_string(code) : std::string(buffer, length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}
#else
std::string last_error_text() {
    const char* text = dlerror();
    return text == nullptr ? std::string("unknown error") : std::string(text);
}
#endif

}  // namespace

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), name_(std::move(other.name_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        handle_ = std::exchange(other.handle_, nullptr);
        name_ = std::move(other.name_);
    }
    return *this;
}

Result<DynamicLibrary> DynamicLibrary::open(const std::string& name) {
#if defined(_WIN32)
    HMODULE handle = LoadLibraryA(name.c_str());
#else
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (handle == nullptr) {
        return fail(Error("could not open the library " + name, {last_error_text()}));
    }
    return DynamicLibrary(reinterpret_cast<void*>(handle), name);
}

Result<void*> DynamicLibrary::symbol(const char* symbol_name) const {
#if defined(_WIN32)
    FARPROC address = GetProcAddress(static_cast<HMODULE>(handle_), symbol_name);
    if (address == nullptr) {
        return fail(Error("could not find the symbol " + std::string(symbol_name) + " in " + name_,
                          {last_error_text()}));
    }
    return reinterpret_cast<void*>(address);
#else
    dlerror();
    void* address = dlsym(handle_, symbol_name);
    if (address == nullptr) {
        return fail(Error("could not find the symbol " + std::string(symbol_name) + " in " + name_,
                          {last_error_text()}));
    }
    return address;
#endif
}

void DynamicLibrary::close() {
    if (handle_ == nullptr) {
        return;
    }
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
}

}  // namespace quillmere::platform
