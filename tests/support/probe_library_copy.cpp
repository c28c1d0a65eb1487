#include "probe_library.hpp"

#if defined(_WIN32)
#include "platform/windows_headers.hpp"

#include <process.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <string>

namespace quillmere::test {

namespace {

#if defined(_WIN32)
constexpr const char* LIBRARY_SUFFIX = ".dll";
int process_id() {
    return _getpid();
}
#else
constexpr const char* LIBRARY_SUFFIX = ".so";
int process_id() {
    return static_cast<int>(getpid());
}
#endif

}  // namespace

ProbeLibrary::ProbeLibrary() {
    static int made = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("quillmere-probe-" + std::to_string(process_id()) + "-" + std::to_string(made++) +
             LIBRARY_SUFFIX);
    std::filesystem::copy_file(QUILLMERE_PROBE_LIBRARY, path_,
                               std::filesystem::copy_options::overwrite_existing);
}

ProbeLibrary::~ProbeLibrary() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

bool ProbeLibrary::loaded() const {
#if defined(_WIN32)
    // Finds a loaded module without loading it or counting one more user of it.
    return GetModuleHandleW(path_.c_str()) != nullptr;
#else
    // RTLD_NOLOAD finds a loaded library without loading it, and counts one more user of it.
    void* const handle = dlopen(path_.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
#endif
}

}  // namespace quillmere::test
