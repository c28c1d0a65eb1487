#include "main/window_event_translation.hpp"

namespace quillmere::shell {

TranslatedWindowEvent WindowEventTranslator::translate(SDL_WindowEventID event,
                                                       const WindowReading& window) {
    const platform::PixelSize reported = window.minimized ? platform::PixelSize{} : window.size;
    const bool has_area = reported.width != 0 && reported.height != 0;
    TranslatedWindowEvent translated;
    switch (event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            reported_without_area_ = true;
            translated.event = Resized{{}};
            return translated;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            reported_without_area_ = !has_area;
            translated.event = Resized{reported};
            return translated;
        case SDL_WINDOWEVENT_CLOSE:
            translated.event = CloseRequested{};
            return translated;
        case SDL_WINDOWEVENT_EXPOSED:
            translated.redraw = true;
            break;
        default:
            break;
    }
    // Window systems, and SDL's backends and releases for them, announce a return from
    // minimised in different ways (restored, maximised, shown, exposed), not always with a
    // restore. So any event that finds the window with area again ends the minimised state, with
    // one resize.
    if (reported_without_area_ && has_area) {
        reported_without_area_ = false;
        translated.event = Resized{reported};
    }
    return translated;
}

}  // namespace quillmere::shell
