# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 toolchain.
#
# The posix thread model is the one whose libstdc++ has std::thread, std::mutex and std::jthread;
# the win32 model of GCC 12 has none of them. Everything the program needs from the toolchain is
# linked statically (-static), so the executable imports only Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLMERE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLMERE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLMERE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_ASM_COMPILER ${QUILLMERE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_RC_COMPILER ${QUILLMERE_MINGW_TRIPLET}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries and headers come from the MinGW-w64 sysroot and the prefixes the caller adds (the
# cross-built SDL); programs (glslc) from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${QUILLMERE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
