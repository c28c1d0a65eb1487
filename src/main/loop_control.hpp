#pragma once

namespace quillmere::shell {

// What the event handler may ask of the running event loop.
class LoopControl {
  public:
    virtual ~LoopControl() = default;

    // Ends the loop after the current iteration, with success.
    virtual void request_exit() = 0;

    [[nodiscard]] virtual bool exiting() const = 0;
};

}  // namespace quillmere::shell
