#include "sdl_test_window.hpp"

#include <string>

// SDL_syswm.h brings in Xlib and its macros; nothing else includes it.
#include <SDL_syswm.h>

namespace quillmere::test {

SdlTestWindow::SdlTestWindow(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return;
    }
    window_ = SDL_CreateWindow("Tolmar #1 test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width, height, SDL_WINDOW_SHOWN);
}

SdlTestWindow::~SdlTestWindow() {
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    // Each test window starts SDL afresh, so the next one finds no state of this one.
    SDL_Quit();
}

platform::PixelSize SdlTestWindow::inner_size() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

Result<platform::NativeWindowHandles> SdlTestWindow::native_handles() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE) {
        return fail(std::string("SDL_GetWindowWMInfo failed: ") + SDL_GetError());
    }
    if (info.subsystem != SDL_SYSWM_X11) {
        return fail("the test window is not an X11 window");
    }
    return platform::XlibWindowHandles{info.info.x11.display, info.info.x11.window};
}

}  // namespace quillmere::test
