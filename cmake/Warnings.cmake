# Every target of the project links quillmere_warnings, so one place decides what the compiler
# complains about.
add_library(quillmere_warnings INTERFACE)
if(MSVC)
    target_compile_options(quillmere_warnings INTERFACE /W4 /permissive-)
else()
    target_compile_options(quillmere_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
        -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
    # GCC 12 reports these three inside its own standard headers (std::string's inlined copies,
    # std::function) at -O2 and above, where there is nothing wrong; GCC 13 no longer does.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(quillmere_warnings INTERFACE
            -Wno-restrict -Wno-stringop-overflow -Wno-maybe-uninitialized)
    endif()
    if(QUILLMERE_WERROR)
        target_compile_options(quillmere_warnings INTERFACE -Werror)
    endif()
endif()

# The scene's single-precision arithmetic is pinned by tests bit for bit: the compiler must not
# contract a*b+c into a fused multiply-add or reassociate anything.
add_library(quillmere_strict_float INTERFACE)
if(MSVC)
    target_compile_options(quillmere_strict_float INTERFACE /fp:precise /fp:contract-)
else()
    target_compile_options(quillmere_strict_float INTERFACE -ffp-contract=off -fno-fast-math)
endif()
