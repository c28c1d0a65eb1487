#pragma once

#include <utility>

namespace quillmere::shell {

// Redraws asked for since the loop last delivered one. Any number of requests between two
// deliveries make a single redraw-requested event, as window systems coalesce repaint requests.
// Main thread only, like the loop and its windows.
class RedrawRequests {
  public:
    void request() { pending_ = true; }
    [[nodiscard]] bool pending() const { return pending_; }
    // Whether a redraw was pending; none is afterwards.
    [[nodiscard]] bool take() { return std::exchange(pending_, false); }

  private:
    bool pending_ = false;
};

}  // namespace quillmere::shell
