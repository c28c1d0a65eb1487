#pragma once

#include <cstdint>
#include <variant>

#include "common/error.hpp"

namespace quillmere::platform {

// A size in physical pixels.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend constexpr bool operator==(PixelSize, PixelSize) = default;
};

// The native handles a Vulkan surface is made from, as plain values so that the code that uses
// them needs no window library.
struct XlibWindowHandles {
    void* display = nullptr;   // Display*
    unsigned long window = 0;  // Window (an XID)
};
struct Win32WindowHandles {
    void* hinstance = nullptr;  // HINSTANCE of the module that owns the window
    void* hwnd = nullptr;       // HWND
};
using NativeWindowHandles = std::variant<XlibWindowHandles, Win32WindowHandles>;

// What the graphics code needs of the program's one window.
class Window {
  public:
    virtual ~Window() = default;

    // Asks the event loop for one redraw-requested event.
    virtual void request_redraw() = 0;

    // The current inner (drawable) size in physical pixels.
    [[nodiscard]] virtual PixelSize inner_size() const = 0;

    // The handles of the window system the window lives in, or an error for a window system the
    // program cannot make a surface for.
    [[nodiscard]] virtual Result<NativeWindowHandles> native_handles() const = 0;
};

}  // namespace quillmere::platform
