#include <benchmark/benchmark.h>

#include "scene_frame_fixtures.hpp"
#include "scene_frame_setup.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"
#include "vulkan/app/scene/update_scene.hpp"

namespace quillmere::bench {
namespace {

// One reference update of the whole field per iteration; time per frame and per cell.
void update_scene_frame(benchmark::State& state, const BenchFrame& bench_frame) {
    Result<tools::PreparedFrame> prepared = tools::prepare_frame(bench_frame.inputs);
    if (!prepared) {
        state.SkipWithError(prepared.error().message().c_str());
        return;
    }
    scene::SceneState& scene = prepared->scene;
    const tools::FrameInputs& inputs = bench_frame.inputs;
    for (auto _ : state) {
        rewind_scene(scene, inputs);
        scene::UniformBufferObject ubo =
            scene::update_scene(scene, inputs.width, inputs.height, prepared->clock);
        benchmark::DoNotOptimize(ubo);
        benchmark::DoNotOptimize(scene.instances.data());
        benchmark::ClobberMemory();
    }
    if (scene.instances.size() != bench_frame.instance_count) {
        state.SkipWithError("the frame's instance count has changed; pick new inputs");
        return;
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["instances"] = static_cast<double>(scene.instances.size());
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_cell"] =
        benchmark::Counter(frames * static_cast<double>(scene::GRID_CELLS),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(update_scene_frame, dense, DENSE_FRAME)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(update_scene_frame, sparse, SPARSE_FRAME)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::bench
