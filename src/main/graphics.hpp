#pragma once

#include <functional>
#include <memory>

#include "common/error.hpp"
#include "main/loop_control.hpp"
#include "platform/window.hpp"

namespace quillmere::shell {

// The graphics state as the event handler sees it: created on the first about-to-wait, stepped
// once per redraw, torn down on a close request. Every error it returns is fatal.
class Graphics {
  public:
    virtual ~Graphics() = default;

    // Draws one frame, or requests exit once the run time is over.
    virtual Result<void> frame_step(platform::Window& window, LoopControl& loop) = 0;

    // Tears every graphics object down, in order.
    virtual Result<void> close() = 0;

    // A non-zero resize arrived: the next drawn frame rebuilds the swapchain after presenting.
    virtual void mark_resized() = 0;
};

// Creates the graphics state for the window.
using GraphicsFactory = std::function<Result<std::unique_ptr<Graphics>>(platform::Window&)>;

}  // namespace quillmere::shell
