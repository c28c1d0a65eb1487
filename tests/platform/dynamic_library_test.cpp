/*
 * Checks what takes a library out of the process: destroying its last owner or assigning over it
 * leaves it loaded, and close() unloads it. Each way has a probe library of its own, because the
 * first two stay loaded and would hide a later unload.
 */
#include "platform/dynamic_library.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "probe_library.hpp"

namespace quillmere::platform {
namespace {

TEST(DynamicLibrary, StaysLoadedWhenReleasedAndUnloadsOnlyWhenClosed) {
    test::ProbeLibrary released_probe;
    test::ProbeLibrary replaced_probe;
    test::ProbeLibrary closed_probe;
    {
        Result<DynamicLibrary> library = DynamicLibrary::open(released_probe.path().string());
        ASSERT_TRUE(library) << library.error().message();
        ASSERT_TRUE(library->symbol("quillmere_probe_answer"));
        const DynamicLibrary moved = std::move(*library);  // the last owner, released here
        // The move leaves its source closed, so `moved` is the sole owner when the scope ends.
        EXPECT_FALSE(library->is_open());
    }
    EXPECT_TRUE(released_probe.loaded());
    {
        Result<DynamicLibrary> library = DynamicLibrary::open(replaced_probe.path().string());
        ASSERT_TRUE(library) << library.error().message();
        *library = DynamicLibrary();
    }
    EXPECT_TRUE(replaced_probe.loaded());

    Result<DynamicLibrary> library = DynamicLibrary::open(closed_probe.path().string());
    ASSERT_TRUE(library) << library.error().message();
    // Shows that the library was loaded, so its absence after close() means something.
    EXPECT_TRUE(closed_probe.loaded());
    library->close();
    EXPECT_FALSE(library->is_open());
    EXPECT_FALSE(closed_probe.loaded());
}

}  // namespace
}  // namespace quillmere::platform
