#include "main/event_handler.hpp"

#include <algorithm>
#include <utility>

#include "common/kept_until_exit.hpp"

namespace quillmere::shell {

float fade_in_volume(float seconds) {
    return std::min(seconds, FADE_IN_SECONDS) / FADE_IN_SECONDS;
}

EventHandler::EventHandler(GraphicsFactory create_graphics_, const platform::Clock& clock_,
                           platform::Instant fade_start_, std::unique_ptr<AudioSink> sink_,
                           std::unique_ptr<platform::Window> window_,
                           FatalErrorHandler on_fatal_error_)
    : create_graphics(std::move(create_graphics_)),
      clock(clock_),
      on_fatal_error(std::move(on_fatal_error_)),
      fade_start(fade_start_),
      sink(std::move(sink_)),
      window(std::move(window_)) {}

EventHandler::~EventHandler() {
    // The last frame may still be in flight, and the swapchain and surface rest on the window:
    // destroying it, or anything else they use, under them is a half teardown.
    if (graphics && !graphics_closed) {
        keep_until_exit(std::move(graphics));
        keep_until_exit(std::move(window));
    }
}

void EventHandler::handle_event(const LoopEvent& event, LoopControl& loop) {
    if (std::holds_alternative<AboutToWait>(event)) {
        about_to_wait(loop);
    } else if (const auto* resize = std::get_if<Resized>(&event)) {
        resized(resize->size);
    } else if (std::holds_alternative<RedrawRequested>(event)) {
        redraw_requested(loop);
    } else if (std::holds_alternative<CloseRequested>(event)) {
        close_requested(loop);
    }
}

void EventHandler::about_to_wait(const LoopControl& loop) {
    if (!graphics) {
        // A close request may come before the graphics exist; the loop then ends after this
        // iteration, and nothing must be made on the GPU for it.
        if (loop.exiting()) {
            return;
        }
        // No redraw is requested here: the loop looks once more by itself before sleeping, and
        // that about-to-wait asks for the first frame.
        Result<std::unique_ptr<Graphics>> created = create_graphics(*window);
        if (!created) {
            on_fatal_error(created.error());
            return;
        }
        graphics = std::move(*created);
        return;
    }
    window->request_redraw();
    const float seconds = platform::elapsed_between(fade_start, clock.now()).as_seconds_f32();
    sink->set_volume(fade_in_volume(seconds));
}

void EventHandler::resized(platform::PixelSize size) {
    if (!graphics) {
        return;
    }
    if (size.width == 0 || size.height == 0) {
        minimized = true;
        return;
    }
    minimized = false;
    graphics->mark_resized();
}

void EventHandler::redraw_requested(LoopControl& loop) {
    if (loop.exiting() || minimized || !graphics) {
        return;
    }
    if (Result<void> stepped = graphics->frame_step(*window, loop); !stepped) {
        on_fatal_error(stepped.error());
    }
}

void EventHandler::close_requested(LoopControl& loop) {
    loop.request_exit();
    if (!graphics || graphics_closed) {
        return;
    }
    graphics_closed = true;
    if (Result<void> closed = graphics->close(); !closed) {
        on_fatal_error(closed.error());
    }
}

}  // namespace quillmere::shell
