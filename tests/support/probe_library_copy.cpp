#include "probe_library.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace quillmere::test {

ProbeLibrary::ProbeLibrary() {
    static int made = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("quillmere-probe-" + std::to_string(getpid()) + "-" + std::to_string(made++) + ".so");
    std::filesystem::copy_file(QUILLMERE_PROBE_LIBRARY, path_,
                               std::filesystem::copy_options::overwrite_existing);
}

ProbeLibrary::~ProbeLibrary() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

bool ProbeLibrary::loaded() const {
    // RTLD_NOLOAD finds a loaded library without loading it, and counts one more user of it.
    void* const handle = dlopen(path_.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

}  // namespace quillmere::test
