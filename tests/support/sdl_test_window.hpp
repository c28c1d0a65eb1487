#pragma once

#include <SDL.h>

#include "platform/window.hpp"

namespace quillmere::test {

// A real, visible SDL window seen through the program's Window interface, for tests that build a
// surface on the X display of the test run.
class SdlTestWindow final : public platform::Window {
  public:
    SdlTestWindow(int width, int height);
    ~SdlTestWindow() override;
    SdlTestWindow(const SdlTestWindow&) = delete;
    SdlTestWindow& operator=(const SdlTestWindow&) = delete;

    // Whether SDL made the window; SDL_GetError() says why not.
    [[nodiscard]] bool is_open() const { return window_ != nullptr; }

    void request_redraw() override {}
    [[nodiscard]] platform::PixelSize inner_size() const override;
    [[nodiscard]] Result<platform::NativeWindowHandles> native_handles() const override;

  private:
    SDL_Window* window_ = nullptr;
};

}  // namespace quillmere::test
