#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "capture_loop.hpp"
#include "common/error.hpp"

namespace quillmere::tools {

// A frame source that keeps several drawn frames at once, one in each of its slots, so that a
// frame can be read while the next is drawn. Frames come in order, each exactly once, either
// drawn or only advanced, on one thread; the pixels of a slot may be fetched on another.
class SlottedFrameSource {
  public:
    virtual ~SlottedFrameSource() = default;
    [[nodiscard]] virtual std::size_t slot_count() const = 0;
    // Starts drawing frame k into `slot`, whose earlier frame has been fetched and is no longer
    // read.
    [[nodiscard]] virtual Result<void> start_draw(std::uint64_t frame, std::size_t slot) = 0;
    // Waits for the frame started last in `slot` and gives its pixels (four bytes each, blue,
    // green, red, alpha, rows top to bottom), valid until the slot is drawn into again.
    [[nodiscard]] virtual Result<std::span<const std::byte>> fetch(std::size_t slot) = 0;
    // Moves the scene through frame k without drawing it.
    virtual void advance(std::uint64_t frame) = 0;
};

// The frame loop spread over workers, one thread each: every worker steps its scene through
// every frame of the plan, and draws every Nth of the drawn frames (the first worker the first,
// the second the second, ...), so each frame is the one a single source would draw. The calling
// thread hands the frames to the sink and the observers in order. The first failure, of a worker
// or of the sink, ends every worker and is the error; so does `stop` once set, with
// "interrupted". Every worker thread has ended when this returns.
[[nodiscard]] Result<void> run_parallel_capture(std::span<SlottedFrameSource* const> workers,
                                                const CapturePlan& plan, FrameSink& sink,
                                                std::span<FrameObserver* const> observers,
                                                const std::atomic<bool>& stop);

}  // namespace quillmere::tools
