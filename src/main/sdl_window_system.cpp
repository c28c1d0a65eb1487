#include "main/sdl_window_system.hpp"

#include <SDL_config.h>

#include <algorithm>
#include <string>

namespace quillmere::shell {

namespace {

constexpr std::string_view NO_DISPLAY = "no display to open the window on: ";

// SDL's drivers that make windows in memory only, or none at all.
bool shows_no_window(std::string_view driver) {
    constexpr std::string_view HEADLESS_DRIVERS[] = {"offscreen", "dummy", "evdev"};
    return std::ranges::find(HEADLESS_DRIVERS, driver) != std::end(HEADLESS_DRIVERS);
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string undrawable_window_message(const WindowSystemReading& reading,
                                      const VideoDriverSetting& setting) {
    const bool headless = shows_no_window(setting.driver);
    if (headless && setting.requested) {
        return std::string(NO_DISPLAY) + "SDL_VIDEODRIVER asks for " + quoted(*setting.requested) +
               ", which shows no window";
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    // The surface needs an X11 window, so without an X display any other window system is as
    // good as none.
    if (!setting.x_display || setting.x_display->empty()) {
        return std::string(NO_DISPLAY) + "DISPLAY is not set";
    }
    if (headless) {  // SDL tried the X display first and fell back
        return std::string(NO_DISPLAY) + "the X display " + quoted(*setting.x_display) +
               " cannot be opened";
    }
#else
    if (headless) {
        return std::string(NO_DISPLAY) + "SDL's " + quoted(setting.driver) +
               " video driver shows no window";
    }
#endif
    if (!reading) {
        return "failed to read the window's native handles: " + reading.error().message();
    }
    return "the window system " + quoted(setting.driver) +
           " is not supported: a Vulkan surface needs an X11 or a Win32 window";
}

}  // namespace

Result<platform::NativeWindowHandles> drawable_window_handles(const WindowSystemReading& reading,
                                                              const VideoDriverSetting& setting) {
    if (reading && reading->has_value()) {
        return **reading;
    }
    return fail(undrawable_window_message(reading, setting));
}

}  // namespace quillmere::shell
