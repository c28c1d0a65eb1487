#pragma once

#include <variant>

#include "main/loop_control.hpp"
#include "platform/window.hpp"

namespace quillmere::shell {

// The loop has handled every pending event and is about to sleep until the next one.
struct AboutToWait {
    friend constexpr bool operator==(AboutToWait, AboutToWait) = default;
};

// The window's inner size changed, in physical pixels; a zero side means it is minimised.
struct Resized {
    platform::PixelSize size;

    friend constexpr bool operator==(Resized, Resized) = default;
};

// The user, the window system or a termination signal asks the program to end.
struct CloseRequested {
    friend constexpr bool operator==(CloseRequested, CloseRequested) = default;
};

// The window should be drawn: asked for through Window::request_redraw, or by the window system.
struct RedrawRequested {
    friend constexpr bool operator==(RedrawRequested, RedrawRequested) = default;
};

// The only events the program reacts to; the loop drops every other window-system event.
using LoopEvent = std::variant<AboutToWait, Resized, CloseRequested, RedrawRequested>;

// Receives every event of a running loop, one at a time, on the thread that runs the loop.
class LoopHandler {
  public:
    virtual ~LoopHandler() = default;
    virtual void handle_event(const LoopEvent& event, LoopControl& loop) = 0;
};

}  // namespace quillmere::shell
