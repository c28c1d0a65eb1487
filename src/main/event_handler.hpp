#pragma once

#include <functional>
#include <memory>

#include "common/error.hpp"
#include "main/audio_sink.hpp"
#include "main/graphics.hpp"
#include "main/loop_event.hpp"
#include "platform/monotonic_clock.hpp"
#include "platform/window.hpp"

namespace quillmere::shell {

// The soundtrack reaches full volume this long after the fade start.
inline constexpr float FADE_IN_SECONDS = 3.0f;

// The soundtrack's volume `seconds` after the fade start: a linear rise from 0.0 to 1.0.
[[nodiscard]] float fade_in_volume(float seconds);

// What happens to an error inside the loop; the program's choice ends the process at once.
using FatalErrorHandler = std::function<void(const Error&)>;

// Drives the program from the loop's events: creates the graphics on the first about-to-wait,
// keeps the loop busy with a redraw request on every later one while fading the soundtrack in,
// draws one frame per redraw request, tracks minimising, and tears the graphics down on close.
class EventHandler final : public LoopHandler {
  public:
    EventHandler(GraphicsFactory create_graphics, const platform::Clock& clock,
                 platform::Instant fade_start, std::unique_ptr<AudioSink> sink,
                 std::unique_ptr<platform::Window> window,
                 FatalErrorHandler on_fatal_error = exit_fatally);
    // After a run that ended by its time limit the graphics were never torn down: they, and the
    // window under their surface, are kept until the process ends rather than released.
    ~EventHandler() override;
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    void handle_event(const LoopEvent& event, LoopControl& loop) override;

  private:
    void about_to_wait(const LoopControl& loop);
    void resized(platform::PixelSize size);
    void redraw_requested(LoopControl& loop);
    void close_requested(LoopControl& loop);

    GraphicsFactory create_graphics;
    const platform::Clock& clock;
    FatalErrorHandler on_fatal_error;

    std::unique_ptr<Graphics> graphics;  // absent until the first about-to-wait, then kept
    platform::Instant fade_start;
    std::unique_ptr<AudioSink> sink;
    std::unique_ptr<platform::Window> window;
    bool minimized = false;  // the last reported size had a zero side
    // The close sequence has run; its handles are dead, so a later close request must not run it
    // again.
    bool graphics_closed = false;
};

}  // namespace quillmere::shell
