#pragma once

#include <SDL_video.h>

#include <optional>

#include "main/loop_event.hpp"
#include "platform/window.hpp"

namespace quillmere::shell {

// The window as SDL holds it when one of its events is delivered.
struct WindowReading {
    bool minimized = false;
    platform::PixelSize size;  // drawable size in physical pixels
};

// What one SDL window event means to the loop.
struct TranslatedWindowEvent {
    std::optional<LoopEvent> event;
    bool redraw = false;  // the window system asks for the window to be drawn again

    friend bool operator==(const TranslatedWindowEvent&, const TranslatedWindowEvent&) = default;
};

// Turns SDL's window events into the loop's events. A minimised window reports a zero-sided
// resize, whatever size SDL keeps for it, as other window systems do. Once the window has been
// reported without area, the first event of any kind that finds it with area again (restored,
// maximised, shown, exposed, focused...) reports its size, so that drawing resumes however the
// window system announces the return; a window that has area all along is resized only by
// restores and size changes.
class WindowEventTranslator {
  public:
    [[nodiscard]] TranslatedWindowEvent translate(SDL_WindowEventID event,
                                                  const WindowReading& window);

  private:
    bool reported_without_area_ = false;
};

}  // namespace quillmere::shell
