#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "capture_loop.hpp"
#include "platform/monotonic_clock.hpp"

namespace quillmere::tools {

// "  1234/4501 frames  27.4%  12.3 fps  4:25 left": frames done of all, the rate so far and the
// time the rest takes at that rate (nothing left to estimate before the first second).
[[nodiscard]] std::string progress_text(std::uint64_t done, std::uint64_t total,
                                        double elapsed_seconds);

// The same behind a bar of `width` cells, for a terminal line redrawn in place.
[[nodiscard]] std::string progress_bar(std::uint64_t done, std::uint64_t total,
                                       double elapsed_seconds, std::size_t width);

// Progress on standard error: on a terminal one bar redrawn in place at most ten times a second;
// otherwise a plain line every five seconds, so that logs stay short. The last frame always
// gets its line.
class ProgressReport final : public FrameObserver {
  public:
    ProgressReport(std::uint64_t total, bool terminal, std::FILE* out,
                   const platform::Clock& clock = platform::system_clock());

    void frame_started(std::uint64_t frame) override;
    void frame_finished(std::uint64_t frame, bool drawn) override;
    // Ends the bar's line on a terminal.
    void finish();

  private:
    std::uint64_t total_;
    bool terminal_;
    std::FILE* out_;
    const platform::Clock& clock_;
    platform::Instant start_;
    std::optional<platform::Instant> last_shown_;
};

}  // namespace quillmere::tools
