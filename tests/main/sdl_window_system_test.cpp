/*
 * Checks how drawable_window_handles turns a reading of a window, together with the driver and
 * display settings, into native handles or an error message. A reading here takes one of three
 * forms: handles, an empty value for a window system without surface support, or a failure. The
 * tests build readings and settings by hand and open no window, so they need no display. Handles
 * win whatever the settings say; without them, reading and settings together decide the message.
 */
#include "main/sdl_window_system.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace quillmere::shell {
namespace {

// What SDL tells of the windows of its drivers that show nothing.
WindowSystemReading no_window_information() {
    // A failure, unlike the empty value below, which stands for a window SDL could describe but
    // the program cannot draw into.
    return fail("That operation is not supported");
}

// A window of a window system the program makes no surfaces for (Wayland, KMS/DRM).
const WindowSystemReading OTHER_WINDOW_SYSTEM = std::nullopt;

TEST(DrawableWindowHandles, AnX11WindowGivesItsHandlesWhateverTheEnvironmentSays) {
    int connection = 0;  // stands in for the X connection; only its address is passed on
    const platform::XlibWindowHandles x11{.display = &connection, .window = 0x2a0000f};
    for (std::optional<std::string_view> display :
         {std::optional<std::string_view>(":3"), std::optional<std::string_view>()}) {
        const Result<platform::NativeWindowHandles> handles =
            drawable_window_handles(std::optional<platform::NativeWindowHandles>(x11),
                                    {.driver = "x11", .requested = {}, .x_display = display});
        // Stops here on an error, since the next line dereferences the result.
        ASSERT_TRUE(handles) << handles.error().message();
        const auto* xlib = std::get_if<platform::XlibWindowHandles>(&*handles);
        ASSERT_NE(xlib, nullptr);
        EXPECT_EQ(xlib->display, x11.display);
        EXPECT_EQ(xlib->window, x11.window);
    }
}

TEST(DrawableWindowHandles, AWindowThatCannotBeDrawnIntoNamesWhatIsMissing) {
    struct UnusableCase {
        const char* name;
        WindowSystemReading reading;
        VideoDriverSetting setting;
        std::string message;
    };
    // The same reading gives different messages as the settings change. A failed reading under
    // "offscreen" blames DISPLAY, with an empty string counting as unset, while under "x11" the
    // reading's own error is passed on. A requested "dummy" is blamed even though DISPLAY is ":0".
    // An empty reading for Wayland blames DISPLAY when it is unset, and the window system when
    // Wayland was requested beside ":0".
    const UnusableCase cases[] = {
        {"SDL fell back to a window in memory, DISPLAY unset",
         no_window_information(),
         {.driver = "offscreen", .requested = {}, .x_display = {}},
         "no display to open the window on: DISPLAY is not set"},
        {"DISPLAY set to nothing",
         no_window_information(),
         {.driver = "offscreen", .requested = {}, .x_display = ""},
         "no display to open the window on: DISPLAY is not set"},
        {"an X display that SDL could not open",
         no_window_information(),
         {.driver = "offscreen", .requested = {}, .x_display = ":99"},
         "no display to open the window on: the X display \":99\" cannot be opened"},
        {"a driver that shows nothing, asked for",
         no_window_information(),
         {.driver = "dummy", .requested = "dummy", .x_display = ":0"},
         "no display to open the window on: SDL_VIDEODRIVER asks for \"dummy\", which shows no "
         "window"},
        {"a Wayland window without an X display",
         OTHER_WINDOW_SYSTEM,
         {.driver = "wayland", .requested = {}, .x_display = {}},
         "no display to open the window on: DISPLAY is not set"},
        {"a Wayland window asked for beside an X display",
         OTHER_WINDOW_SYSTEM,
         {.driver = "wayland", .requested = "wayland", .x_display = ":0"},
         "the window system \"wayland\" is not supported: a Vulkan surface needs an X11 or a "
         "Win32 window"},
        {"an X11 window whose handles SDL cannot read",
         fail("window information is out of date"),
         {.driver = "x11", .requested = {}, .x_display = ":0"},
         "failed to read the window's native handles: window information is out of date"},
    };
    for (const UnusableCase& test : cases) {
        SCOPED_TRACE(test.name);
        const Result<platform::NativeWindowHandles> handles =
            drawable_window_handles(test.reading, test.setting);
        ASSERT_FALSE(handles);
        // The whole text is compared, so rewording a message means changing its row too.
        EXPECT_EQ(handles.error().message(), test.message);
    }
}

}  // namespace
}  // namespace quillmere::shell
