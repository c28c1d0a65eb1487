#pragma once

#include "main/loop_control.hpp"

namespace quillmere::test {

// A loop that only remembers whether the handler asked it to end.
class ExitFlagLoop final : public shell::LoopControl {
  public:
    void request_exit() override { exiting_ = true; }
    [[nodiscard]] bool exiting() const override { return exiting_; }

  private:
    bool exiting_ = false;
};

}  // namespace quillmere::test
