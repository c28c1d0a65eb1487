#pragma once

#include <optional>
#include <string>

#include "platform/window.hpp"

// What a window manager would do to the program's window, for tests on an X display that has none.
// Kept apart from the tests because Xlib's macros clash with GoogleTest's names.
namespace quillmere::test {

// Marks the window hidden, as a window manager minimising it does, or shown again.
void set_window_hidden(const platform::XlibWindowHandles& window, bool hidden);

// Sends the message a window manager sends when the window's close button is clicked.
void send_window_delete_message(const platform::XlibWindowHandles& window);

// The window's title as the X server holds it.
[[nodiscard]] std::string window_title(const platform::XlibWindowHandles& window);

// Waits until the X server has handled every request and sent every event they caused.
void sync_display(const platform::XlibWindowHandles& window);

// Moves the pointer to the middle of the window and tells whether what the X server then shows
// of it is invisible, every pixel of its image transparent; nothing without the XFixes extension,
// or when the pointer could not be kept over the window.
[[nodiscard]] std::optional<bool> pointer_invisible_over(const platform::XlibWindowHandles& window);

}  // namespace quillmere::test
