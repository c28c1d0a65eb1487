/*
 * Opens a real system library through DynamicLibrary, looks up a function in it and moves the
 * handle to another owner, then provokes both kinds of failure. The library and function names are
 * chosen per platform, so the same checks run on Windows and elsewhere.
 */
#include "platform/dynamic_library.hpp"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace quillmere::platform {
namespace {

// A library every system of this build has, and a function it exports.
#if defined(_WIN32)
constexpr const char* SYSTEM_LIBRARY = "kernel32.dll";
constexpr const char* SYSTEM_FUNCTION = "GetTickCount";
#else
constexpr const char* SYSTEM_LIBRARY = "libc.so.6";
constexpr const char* SYSTEM_FUNCTION = "strlen";
#endif

TEST(SystemLibrary, FindsAFunctionOfASystemLibrary) {
    Result<DynamicLibrary> library = DynamicLibrary::open(SYSTEM_LIBRARY);
    // Stops the test on failure, since the lines below dereference the result; the message shows
    // why the library did not open.
    ASSERT_TRUE(library) << library.error().message();
    EXPECT_TRUE(library->is_open());
    EXPECT_EQ(library->name(), SYSTEM_LIBRARY);
    const Result<void*> address = library->symbol(SYSTEM_FUNCTION);
    ASSERT_TRUE(address) << address.error().message();
    // Holding a value and holding a usable address are separate facts, so both are checked.
    EXPECT_NE(*address, nullptr);

    // The handle moves with its owner.
    DynamicLibrary moved = std::move(*library);
    // The moved-from object must report itself closed, while the lookup through the new owner
    // shows that the library itself stayed loaded.
    EXPECT_FALSE(library->is_open());
    EXPECT_TRUE(moved.symbol(SYSTEM_FUNCTION));
}

// The errors name what was missing and carry the system's own explanation as their cause.
TEST(SystemLibrary, MissingLibrariesAndSymbolsAreErrorsNamingThem) {
    const Result<DynamicLibrary> missing = DynamicLibrary::open("quillmere-no-such-library");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "could not open the library quillmere-no-such-library");
    // The size is asserted before causes()[0] is read, as indexing an empty list would be
    // undefined.
    ASSERT_EQ(missing.error().causes().size(), 1u);
    EXPECT_FALSE(missing.error().causes()[0].empty());

    Result<DynamicLibrary> library = DynamicLibrary::open(SYSTEM_LIBRARY);
    ASSERT_TRUE(library) << library.error().message();
    // The library opens properly here, so the error can only come from the symbol lookup.
    const Result<void*> symbol = library->symbol("quillmere_no_such_symbol");
    ASSERT_FALSE(symbol);
    EXPECT_EQ(
        symbol.error().message(),
        std::string("could not find the symbol quillmere_no_such_symbol in ") + SYSTEM_LIBRARY);
    ASSERT_EQ(symbol.error().causes().size(), 1u);
    const std::string& cause = symbol.error().causes()[0];
    EXPECT_FALSE(cause.empty());
    EXPECT_NE(cause.back(), '\n') << "the system's text ends without a line break";
}

}  // namespace
}  // namespace quillmere::platform
