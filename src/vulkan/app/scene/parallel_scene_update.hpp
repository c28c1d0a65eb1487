#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/error.hpp"
#include "platform/monotonic_clock.hpp"
#include "vulkan/app/scene/parallel_field_column.hpp"
#include "vulkan/app/scene/parallel_worker_pool.hpp"
#include "vulkan/app/scene/scene_records.hpp"
#include "vulkan/app/scene/scene_state.hpp"
#include "vulkan/app/scene/text_index.hpp"

namespace quillmere::scene {

// The frame's scene update spread over a pool of threads: the same clocks, uniform block and
// instance records, bit for bit and in the same order, as update_scene. Columns of the grid run in
// parallel twice: first to find the cells that will be drawn, which gives every column the place
// of its records in the list, then to write the records there. After the first frames it
// allocates nothing.
//
// The clock is read from the pool's threads, so it must be safe to call from several threads.
class ParallelSceneUpdate {
  public:
    // thread_count counts the calling thread; 0 means one per core. Fails when the threads or the
    // memory for the update's lists cannot be had.
    [[nodiscard]] static Result<ParallelSceneUpdate> create(unsigned thread_count = 0);

    [[nodiscard]] unsigned thread_count() const { return pool_->thread_count(); }

    [[nodiscard]] UniformBufferObject update(SceneState& scene, std::uint32_t width,
                                             std::uint32_t height, const platform::Clock& clock);

  private:
    explicit ParallelSceneUpdate(std::unique_ptr<WorkerPool> pool);

    // Rebuilds the text index when the scene's text is not the one it was built from.
    void refresh_text_index(const GlyphText& text);

    // alignas keeps each thread's caches on lines of their own.
    struct alignas(64) WorkerCaches {
        TextPlacement placement;
        ClockTerms terms;
    };

    std::unique_ptr<WorkerPool> pool_;
    GridWalk walk_ = GridWalk::walked();
    ModelData backdrop_;
    FieldFrame frame_;
    std::vector<TextSquare> indexed_squares_;
    TextIndex text_index_;
    std::vector<WorkerCaches> worker_caches_;
    std::vector<DrawnCell> drawn_cells_;  // GRID_SIZE per column
    std::array<ColumnCells, GRID_SIZE> columns_{};
    std::array<std::size_t, GRID_SIZE> offsets_{};
};

}  // namespace quillmere::scene
