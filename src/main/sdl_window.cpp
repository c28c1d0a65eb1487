#include "main/sdl_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#include "main/sdl_pixel_size.hpp"

namespace quillmere::shell {

Result<std::unique_ptr<SdlWindow>> SdlWindow::create(const EventLoop& loop) {
    // No SDL_WINDOW_VULKAN: the surface is made from the native handles by the program's own
    // loader, and with that flag SDL would load Vulkan itself and refuse to make the window on a
    // machine without a driver, before the graphics code could report it.
    constexpr Uint32 FLAGS =
        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // The window holds a reference of its own on SDL's video (the loop has started it, so this
    // only counts), so that a window kept past the loop keeps its display connection.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail(std::string("failed to create the window: ") + SDL_GetError());
    }
    SDL_Window* window =
        SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         WINDOW_WIDTH, WINDOW_HEIGHT, FLAGS);
    if (window == nullptr) {
        const std::string message = std::string("failed to create the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(message);
    }
    return std::unique_ptr<SdlWindow>(new SdlWindow(window, loop.redraw_requests()));
}

SdlWindow::~SdlWindow() {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // As the loop does when it is the last user of SDL.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
        SDL_Quit();
    }
}

platform::PixelSize SdlWindow::inner_size() const {
    return sdl_pixel_size(window_);
}

Result<platform::NativeWindowHandles> SdlWindow::native_handles() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE) {
        return fail(std::string("failed to read the window's native handles: ") + SDL_GetError());
    }
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWM_X11:
            return platform::XlibWindowHandles{info.info.x11.display, info.info.x11.window};
#endif
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
        case SDL_SYSWM_WINDOWS:
            return platform::Win32WindowHandles{info.info.win.hinstance, info.info.win.window};
#endif
        default: {
            const char* driver = SDL_GetCurrentVideoDriver();
            return fail(std::string("the window system \"") +
                        (driver != nullptr ? driver : "unknown") +
                        "\" is not supported: a Vulkan surface needs an X11 or a Win32 window");
        }
    }
}

}  // namespace quillmere::shell
