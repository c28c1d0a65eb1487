#pragma once

#include <optional>
#include <string>
#include <vector>

// Asking a real window manager about the program's window, and asking it to change the window's
// state, over the X protocol as pagers and task bars do. Kept apart from the tests because Xlib's
// macros clash with GoogleTest's names. Windows are given as xdotool prints them (decimal ids).
namespace quillmere::test {

// Whether a window manager has announced itself on the display (_NET_SUPPORTING_WM_CHECK).
[[nodiscard]] bool window_manager_running(const std::string& display);

// Asks the window manager to add (or remove) one or two _NET_WM_STATE properties of the window,
// such as "_NET_WM_STATE_FULLSCREEN"; false when the request could not be sent.
bool request_window_state(const std::string& display, const std::string& window, bool add,
                          const std::string& first, const std::string& second = {});

// The window's _NET_WM_STATE properties, by name; nothing when it cannot be read.
[[nodiscard]] std::optional<std::vector<std::string>> window_state(const std::string& display,
                                                                   const std::string& window);

// Whether the window manager holds the window iconic (minimised), by its WM_STATE; nothing
// when it cannot be read.
[[nodiscard]] std::optional<bool> window_iconic(const std::string& display,
                                                const std::string& window);

}  // namespace quillmere::test
