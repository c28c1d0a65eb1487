#pragma once

#include <functional>
#include <memory>

#include "common/error.hpp"
#include "main/loop_control.hpp"
#include "main/loop_event.hpp"
#include "main/redraw_requests.hpp"
#include "main/window_event_translation.hpp"

union SDL_Event;

namespace quillmere::shell {

// Sees every SDL event before the loop translates it.
using SdlEventObserver = std::function<void(const SDL_Event&)>;

// The program's event loop on SDL's video and events subsystems. Each iteration takes the pending
// window-system events (sleeping until one arrives when nothing else is due), delivers the ones
// the program reacts to, then a redraw-requested event if a redraw was asked for, then
// about-to-wait. SIGINT and SIGTERM arrive as close requests.
class EventLoop final : public LoopControl {
  public:
    [[nodiscard]] static Result<std::unique_ptr<EventLoop>> create();
    ~EventLoop() override;
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs until the handler requests exit, then returns after that iteration. Fails only when
    // waiting for events fails.
    [[nodiscard]] Result<void> run(LoopHandler& handler);

    void request_exit() override { exit_requested_ = true; }
    [[nodiscard]] bool exiting() const override { return exit_requested_; }

    // For the parts of the program that listen to SDL themselves (the audio output watches for
    // the removal of its device); replaces any earlier observer.
    void observe_sdl_events(SdlEventObserver observer) {
        sdl_event_observer_ = std::move(observer);
    }

    // Shared with the windows of this loop, which may outlive it.
    [[nodiscard]] const std::shared_ptr<RedrawRequests>& redraw_requests() const {
        return redraw_requests_;
    }

  private:
    EventLoop() = default;

    // Delivers the pending events, first waiting for one if `may_sleep`.
    [[nodiscard]] Result<void> deliver_pending_events(bool may_sleep, LoopHandler& handler);
    void deliver(const SDL_Event& event, LoopHandler& handler);

    std::shared_ptr<RedrawRequests> redraw_requests_ = std::make_shared<RedrawRequests>();
    WindowEventTranslator window_event_translator_;
    SdlEventObserver sdl_event_observer_;
    bool exit_requested_ = false;
};

}  // namespace quillmere::shell
