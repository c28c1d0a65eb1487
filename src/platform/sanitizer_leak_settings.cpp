// Leaks of the system libraries the program loads, which LeakSanitizer would otherwise charge to a
// sanitizer build of the program (and to the tests that load a real driver or SDL's video), making
// every clean run end with a failure. Only sanitizer builds on Linux compile this file.
#include <dlfcn.h>

// lavapipe keeps one allocation in a global of its own, and the loader unloads the driver with
// every instance, after which the allocation looks unreachable. Holding the driver loaded for the
// whole process keeps it reachable.
namespace {
[[maybe_unused]] void* const resident_driver =
    dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_NODELETE);
}  // namespace

// SDL 2.26 leaves its D-Bus connection's buffers to the process's end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
