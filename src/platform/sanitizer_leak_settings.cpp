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

// SDL 2.26 leaves its D-Bus connection's buffers to the process's end. And a run that ends by its
// time limit ends with the device alive, as it should: lavapipe then holds memory that it reaches
// only through places LeakSanitizer does not scan. Vulkan objects the program itself fails to
// destroy are the validation layer's to report, not the leak checker's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libvulkan_lvp.so\n";
}
