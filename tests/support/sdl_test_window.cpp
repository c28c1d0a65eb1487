#include "sdl_test_window.hpp"

#include <string>

// SDL_syswm.h brings in Xlib and its macros; nothing else includes it.
#include <SDL_syswm.h>

namespace quillmere::test {

namespace {

// Under a test run's load the shared Xvfb now and then refuses a connection; a few tries a fifth of
// a second apart ride over that.
constexpr int CONNECTION_ATTEMPTS = 5;
constexpr Uint32 ATTEMPT_INTERVAL_MS = 200;

}  // namespace

SdlTestWindow::SdlTestWindow(int width, int height) {
    // The surfaces under test are Xlib ones: without this, an X connection that fails would leave
    // SDL to fall back on another video driver, and the test to fail far from the cause.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    int attempt = 1;
    while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (attempt == CONNECTION_ATTEMPTS) {
            return;
        }
        ++attempt;
        SDL_Delay(ATTEMPT_INTERVAL_MS);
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
