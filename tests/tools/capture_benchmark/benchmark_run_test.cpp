// The benchmark's run over the fake driver: each frame is shown, drawn, waited for and read in
// turn, its times land in its sample, and the run leaves nothing behind, also when it fails.
#include "benchmark_run.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_vulkan.hpp"
#include "test_clocks.hpp"
#include "vulkan/device_data/create_device_context.hpp"

namespace quillmere::benchmark {
namespace {

class BenchmarkRunOverFake : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.physical_devices[0].format_properties[VK_FORMAT_D32_SFLOAT] = {
            0, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT, 0};
        const std::array<vulkan::NameField, 1> extensions{
            vulkan::make_name_field("VK_KHR_swapchain")};
        auto made =
            vulkan::create_device_context(test::FakeVulkan::entry(), window, {"Quillmere", 0, 0, 0},
                                          {"Tolmar", 0, 0, 0}, {}, extensions);
        ASSERT_TRUE(made) << made.error().message();
        device = std::move(*made);
        target.format = VK_FORMAT_B8G8R8A8_SRGB;
        target.extent = {320, 180};
        for (std::uint64_t i = 0; i < 2; ++i) {
            target.images.push_back(std::bit_cast<VkImage>(0x7000 + 2 * i));
            target.image_views.push_back(std::bit_cast<VkImageView>(0x7001 + 2 * i));
        }
        ASSERT_TRUE(renderer.create(device, target));
    }
    void TearDown() override { renderer.destroy(device); }

    [[nodiscard]] BenchmarkSetup setup() {
        return {device,
                renderer,
                target,
                [this](std::uint64_t frame) {
                    shown.push_back(frame);
                    shown_at_call.push_back(fake.calls.size());
                },
                meter,
                [this](std::uint64_t done, std::uint64_t total) {
                    progress.push_back({done, total});
                }};
    }

    // The calls of the frame-by-frame loop in order, with "show" where a frame was shown.
    [[nodiscard]] std::vector<std::string> loop_calls() const {
        std::vector<std::string> names;
        const std::vector<std::string> all = fake.call_names();
        std::size_t next_show = 0;
        for (std::size_t i = 0; i <= all.size(); ++i) {
            while (next_show < shown_at_call.size() && shown_at_call[next_show] == i) {
                names.emplace_back("show");
                ++next_show;
            }
            if (i < all.size() &&
                (all[i] == "vkQueueSubmit" || all[i] == "vkWaitForFences" ||
                 all[i] == "vkResetFences" || all[i] == "vkGetQueryPoolResults")) {
                names.push_back(all[i]);
            }
        }
        return names;
    }

    test::FakeVulkan fake;
    test::FakeWindow window;
    vulkan::DeviceContext device;
    vulkan::SwapchainState target;
    vulkan::SceneRenderer renderer;
    // A measuring clock that moves on by one millisecond each time it is read.
    test::SteppingClock meter{{0}, {1'000'000}};
    std::vector<std::uint64_t> shown;
    std::vector<std::size_t> shown_at_call;
    std::vector<std::array<std::uint64_t, 2>> progress;
};

TEST_F(BenchmarkRunOverFake, EachFrameIsShownDrawnWaitedForAndReadInTurn) {
    const std::size_t submits_before = fake.count("vkQueueSubmit");  // the mesh uploads
    fake.query_results = {0, 2'000'000, 10, 3'000'010, 0, 500'000, 7, 1'000'007};
    const auto samples = run_benchmark(setup(), {10, 13});
    ASSERT_TRUE(samples) << samples.error().message();

    EXPECT_EQ(shown, (std::vector<std::uint64_t>{10, 11, 12, 13}));
    ASSERT_EQ(samples->size(), 4u);
    const double gpu_ms[] = {2.0, 3.0, 0.5, 1.0};
    for (std::size_t i = 0; i < samples->size(); ++i) {
        SCOPED_TRACE(testing::Message() << "sample " << i);
        const FrameSample& sample = (*samples)[i];
        EXPECT_EQ(sample.frame, 10 + i);
        // Six readings a millisecond apart: the run's before the frame, the renderer's four
        // around its steps, the run's after the read.
        EXPECT_DOUBLE_EQ(sample.frame_ms, 5.0);
        EXPECT_DOUBLE_EQ(sample.update_ms, 1.0);
        EXPECT_DOUBLE_EQ(sample.copy_ms, 1.0);
        EXPECT_DOUBLE_EQ(sample.record_ms, 1.0);
        EXPECT_DOUBLE_EQ(sample.gpu_ms, gpu_ms[i]);
        EXPECT_EQ(progress[i], (std::array<std::uint64_t, 2>{i + 1, 4}));
    }

    std::vector<std::string> expected(submits_before, "vkQueueSubmit");
    for (int frame = 0; frame < 4; ++frame) {
        expected.insert(expected.end(), {"show", "vkQueueSubmit", "vkWaitForFences",
                                         "vkResetFences", "vkGetQueryPoolResults"});
    }
    EXPECT_EQ(loop_calls(), expected);
    // The images, and so the timestamp slots, take turns.
    ASSERT_EQ(fake.query_reads.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fake.query_reads[i].first_query, i % 2 == 0 ? 0u : 2u);
    }

    // Afterwards the renderer draws untimed again and the run's objects are gone.
    EXPECT_EQ(fake.live("QueryPool"), 0u);
    EXPECT_EQ(fake.live("Fence"), 0u);
    const std::size_t writes = fake.count("vkCmdWriteTimestamp");
    ASSERT_TRUE(renderer.render({device, target, {}, {}, 0, VK_NULL_HANDLE}));
    EXPECT_EQ(fake.count("vkCmdWriteTimestamp"), writes);
}

TEST_F(BenchmarkRunOverFake, AFailedWaitEndsTheRunWithItsErrorAndReleasesWhatItMade) {
    fake.query_results = {0, 1, 0, 1};
    fake.failures["vkWaitForFences"] = {VK_ERROR_DEVICE_LOST, 1};
    const auto samples = run_benchmark(setup(), {0, 9});
    ASSERT_FALSE(samples);
    EXPECT_EQ(samples.error().vulkan_result(), VK_ERROR_DEVICE_LOST);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(fake.live("QueryPool"), 0u);
    EXPECT_EQ(fake.live("Fence"), 0u);
    EXPECT_EQ(fake.count("vkCmdWriteTimestamp"), 4u);

    const auto backwards = run_benchmark(setup(), {5, 4});
    ASSERT_FALSE(backwards);
    EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace quillmere::benchmark
