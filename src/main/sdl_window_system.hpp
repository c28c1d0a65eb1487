#pragma once

#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "platform/window.hpp"

namespace quillmere::shell {

// How SDL came to run on the video driver it runs on.
struct VideoDriverSetting {
    std::string_view driver;                    // the driver SDL runs on
    std::optional<std::string_view> requested;  // SDL_VIDEODRIVER, when the user chose one
    std::optional<std::string_view> x_display;  // DISPLAY
};

// What SDL tells of a window it made: its native handles when it lives in a window system the
// program can make a surface for, nothing when it lives in another, or SDL's error when SDL
// cannot tell (as for the windows of its drivers that show nothing).
using WindowSystemReading = Result<std::optional<platform::NativeWindowHandles>>;

// The handles to make a surface from, or why the program cannot draw into the window. SDL falls
// back to a driver that shows nothing ("offscreen") when there is no display; that is reported as
// the missing display rather than as a missing window system.
[[nodiscard]] Result<platform::NativeWindowHandles> drawable_window_handles(
    const WindowSystemReading& reading, const VideoDriverSetting& setting);

}  // namespace quillmere::shell
