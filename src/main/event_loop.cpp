#include "main/event_loop.hpp"

#include <SDL.h>

#include <optional>
#include <string>

#include "main/sdl_pixel_size.hpp"
#include "main/window_event_translation.hpp"

namespace quillmere::shell {

namespace {

constexpr Uint32 LOOP_SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

std::string with_sdl_reason(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

std::optional<LoopEvent> translate_window_event(const SDL_WindowEvent& event,
                                                WindowEventTranslator& translator,
                                                RedrawRequests& redraws) {
    SDL_Window* window = SDL_GetWindowFromID(event.windowID);
    if (window == nullptr) {
        return std::nullopt;  // already destroyed
    }
    const WindowReading reading{(SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0,
                                sdl_pixel_size(window)};
    TranslatedWindowEvent translated =
        translator.translate(static_cast<SDL_WindowEventID>(event.event), reading);
    if (translated.redraw) {
        redraws.request();
    }
    return translated.event;
}

std::optional<LoopEvent> translate(const SDL_Event& event, WindowEventTranslator& translator,
                                   RedrawRequests& redraws) {
    switch (event.type) {
        case SDL_QUIT:  // a termination signal, or the session ending
            return CloseRequested{};
        case SDL_WINDOWEVENT:
            return translate_window_event(event.window, translator, redraws);
        default:
            return std::nullopt;
    }
}

}  // namespace

Result<std::unique_ptr<EventLoop>> EventLoop::create() {
    // SIGINT and SIGTERM must become close requests, so that the graphics objects are torn down in
    // order; SDL's handlers do that and stay installed, so a second signal is one more close
    // request rather than the default action. The environment must not switch them off.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "0", SDL_HINT_OVERRIDE);
    // Closing the window is one close request; without this SDL would add a quit event to it.
    SDL_SetHintWithPriority(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0", SDL_HINT_OVERRIDE);
    // Sizes in DPI-scaled points on Windows: the window's requested size grows with the monitor's
    // factor, while its size in pixels (the swapchain's) stays physical. Other systems ignore it.
    SDL_SetHintWithPriority(SDL_HINT_WINDOWS_DPI_SCALING, "1", SDL_HINT_OVERRIDE);
    // The entry point is the program's own main(), not SDL2main's.
    SDL_SetMainReady();
    if (SDL_InitSubSystem(LOOP_SUBSYSTEMS) != 0) {
        return fail(with_sdl_reason("failed to start the window system"));
    }
    return std::unique_ptr<EventLoop>(new EventLoop());
}

EventLoop::~EventLoop() {
    SDL_QuitSubSystem(LOOP_SUBSYSTEMS);
    // The last user of SDL also lets go of what SDL holds for itself (its D-Bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
        SDL_Quit();
    }
}

Result<void> EventLoop::run(LoopHandler& handler) {
    for (int iteration = 0;; ++iteration) {
        // The first iteration delivers the start-up events without waiting. The second does not
        // wait either: a handler may set itself up on its first about-to-wait without asking for a
        // redraw, and on a quiet display no event would come to let it go on.
        const bool may_sleep = iteration >= 2 && !redraw_requests_->pending();
        if (Result<void> delivered = deliver_pending_events(may_sleep, handler); !delivered) {
            return fail(std::move(delivered.error()));
        }
        if (redraw_requests_->take()) {
            handler.handle_event(RedrawRequested{}, *this);
        }
        handler.handle_event(AboutToWait{}, *this);
        if (exit_requested_) {
            return {};
        }
    }
}

Result<void> EventLoop::deliver_pending_events(bool may_sleep, LoopHandler& handler) {
    SDL_Event event;
    if (may_sleep) {
        if (SDL_WaitEvent(&event) == 0) {
            return fail(with_sdl_reason("failed to wait for window events"));
        }
        deliver(event, handler);
    }
    while (SDL_PollEvent(&event) != 0) {
        deliver(event, handler);
    }
    return {};
}

void EventLoop::deliver(const SDL_Event& event, LoopHandler& handler) {
    if (sdl_event_observer_) {
        sdl_event_observer_(event);
    }
    if (std::optional<LoopEvent> translated =
            translate(event, window_event_translator_, *redraw_requests_)) {
        handler.handle_event(*translated, *this);
    }
}

}  // namespace quillmere::shell
