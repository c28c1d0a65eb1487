#include "main/window_event_translation.hpp"

namespace quillmere::shell {

TranslatedWindowEvent WindowEventTranslator::translate(SDL_WindowEventID event,
                                                       const WindowReading& window) {
    const platform::PixelSize reported = window.minimized ? platform::PixelSize{} : window.size;
    switch (event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            return {Resized{{}}};
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return {Resized{reported}};
        case SDL_WINDOWEVENT_EXPOSED:
            return {std::nullopt, true};
        case SDL_WINDOWEVENT_CLOSE:
            return {CloseRequested{}};
        default:
            return {};
    }
}

}  // namespace quillmere::shell
