#pragma once

// <windows.h> as every Windows file of the program takes it: without its rarely used parts, and
// without the min and max macros that would break std::min and std::max. Included before any
// header that brings in <windows.h> itself (the Vulkan headers on Win32 do).
#if !defined(_WIN32)
#error "windows_headers.hpp belongs to the Windows build"
#endif

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// libstdc++ for MinGW defines it already.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
