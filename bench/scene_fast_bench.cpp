#include <chrono>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "scene_frame_fixtures.hpp"
#include "scene_frame_setup.hpp"
#include "vulkan/app/scene/parallel_scene_update.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"

namespace quillmere::bench {
namespace {

// How long the pool's threads are left idle between frames in the "idle" variant: long enough
// that they have gone to sleep, as they do between the frames of the running piece.
constexpr auto IDLE_BETWEEN_FRAMES = std::chrono::milliseconds(3);

// One parallel update of the whole field per iteration, on `thread_count` threads (0: all
// cores); the same frames as the reference, so the two can be set side by side.
void parallel_scene_update_frame(benchmark::State& state, const BenchFrame& bench_frame,
                                 unsigned thread_count, bool idle_between_frames) {
    Result<tools::PreparedFrame> prepared = tools::prepare_frame(bench_frame.inputs);
    if (!prepared) {
        state.SkipWithError(prepared.error().message().c_str());
        return;
    }
    Result<scene::ParallelSceneUpdate> made = scene::ParallelSceneUpdate::create(thread_count);
    if (!made) {
        state.SkipWithError(made.error().message().c_str());
        return;
    }
    scene::ParallelSceneUpdate& update = *made;
    scene::SceneState& scene = prepared->scene;
    const tools::FrameInputs& inputs = bench_frame.inputs;
    for (auto _ : state) {
        if (idle_between_frames) {
            state.PauseTiming();
            std::this_thread::sleep_for(IDLE_BETWEEN_FRAMES);
            state.ResumeTiming();
        }
        rewind_scene(scene, inputs);
        scene::UniformBufferObject ubo =
            update.update(scene, inputs.width, inputs.height, prepared->clock);
        benchmark::DoNotOptimize(ubo);
        benchmark::DoNotOptimize(scene.instances.data());
        benchmark::ClobberMemory();
    }
    if (scene.instances.size() != bench_frame.instance_count) {
        state.SkipWithError("the frame's instance count has changed; pick new inputs");
        return;
    }
    state.counters["threads"] = static_cast<double>(update.thread_count());
    state.counters["instances"] = static_cast<double>(scene.instances.size());
}

void register_frame(const BenchFrame& frame) {
    const std::string name = std::string("parallel_scene_update_frame/") + frame.name;
    // Wall-clock time throughout: the caller's CPU time leaves out the other threads' work.
    benchmark::RegisterBenchmark((name + "/one_thread").c_str(), parallel_scene_update_frame, frame,
                                 1u, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/all_cores").c_str(), parallel_scene_update_frame, frame,
                                 0u, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/all_cores_idle_between").c_str(),
                                 parallel_scene_update_frame, frame, 0u, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

const bool registered = [] {
    register_frame(DENSE_FRAME);
    register_frame(SPARSE_FRAME);
    return true;
}();

}  // namespace
}  // namespace quillmere::bench
