#pragma once

#include <memory>

#include "common/error.hpp"
#include "main/event_loop.hpp"
#include "main/redraw_requests.hpp"
#include "platform/window.hpp"

struct SDL_Window;

namespace quillmere::shell {

inline constexpr const char* WINDOW_TITLE = "Tolmar #1";
// Requested inner size in logical units; SDL scales it by the monitor's factor, and borderless
// full screen then gives the window the whole monitor anyway.
inline constexpr int WINDOW_WIDTH = 1920;
inline constexpr int WINDOW_HEIGHT = 1080;

// The program's one window: borderless full screen on the current monitor, resizable, ready for a
// Vulkan surface, with the pointer hidden while it is over the window.
class SdlWindow final : public platform::Window {
  public:
    // The loop must have been created; its redraw requests receive this window's.
    [[nodiscard]] static Result<std::unique_ptr<SdlWindow>> create(const EventLoop& loop);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void request_redraw() override { redraw_requests_->request(); }
    [[nodiscard]] platform::PixelSize inner_size() const override;
    [[nodiscard]] Result<platform::NativeWindowHandles> native_handles() const override;

  private:
    SdlWindow(SDL_Window* window, std::shared_ptr<RedrawRequests> redraw_requests)
        : window_(window), redraw_requests_(std::move(redraw_requests)) {}

    SDL_Window* window_;
    std::shared_ptr<RedrawRequests> redraw_requests_;
};

}  // namespace quillmere::shell
