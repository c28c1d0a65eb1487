#include "vulkan/render_synchronizer/render_synchronizer.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scripted_device.hpp"
#include "vulkan/device_data/vk_result.hpp"
#include "vulkan/swapchain_data/swapchain_data.hpp"

namespace quillmere::vulkan {
namespace {

using testing::Call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::raw;
using testing::RecordingRenderer;
using testing::ScriptedDevice;
using testing::SizedWindow;

TEST(RenderSynchronizerCreate, MakesTwoSlotsAndOneRenderFinishedSemaphorePerImage) {
    for (const std::size_t image_count : {1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(image_count);
        ScriptedDevice gpu;
        const DeviceContext device = gpu.context();
        const RenderSynchronizer synchronizer =
            RenderSynchronizer::create(device, image_count).value();

        EXPECT_EQ(synchronizer.frames_in_flight(), MAX_FRAMES_IN_FLIGHT);
        EXPECT_EQ(synchronizer.current_frame(), 0u);
        EXPECT_EQ(synchronizer.image_available_semaphores().size(), MAX_FRAMES_IN_FLIGHT);
        EXPECT_EQ(synchronizer.in_flight_fences().size(), MAX_FRAMES_IN_FLIGHT);
        EXPECT_EQ(synchronizer.render_finished_semaphores().size(), image_count);
        EXPECT_EQ(synchronizer.images_in_flight(),
                  std::vector<VkFence>(image_count, VK_NULL_HANDLE));
        for (const VkFence fence : synchronizer.in_flight_fences()) {
            EXPECT_TRUE(gpu.fence_signalled(fence));
        }
        std::set<std::uint64_t> handles;
        for (const VkSemaphore semaphore : synchronizer.image_available_semaphores()) {
            handles.insert(raw(semaphore));
        }
        for (const VkSemaphore semaphore : synchronizer.render_finished_semaphores()) {
            handles.insert(raw(semaphore));
        }
        EXPECT_EQ(handles.size(), MAX_FRAMES_IN_FLIGHT + image_count);
    }
}

TEST(RenderSynchronizerCreate, FirstFailingCreationEndsItWithThatResult) {
    // Creation order: per slot a semaphore then a fence, then the per-image semaphores.
    constexpr std::size_t IMAGE_COUNT = 3;
    const std::vector<VkResult> failure_of_creation = {
        VK_ERROR_OUT_OF_DEVICE_MEMORY, VK_ERROR_OUT_OF_HOST_MEMORY,   VK_ERROR_OUT_OF_DEVICE_MEMORY,
        VK_ERROR_OUT_OF_HOST_MEMORY,   VK_ERROR_OUT_OF_DEVICE_MEMORY, VK_ERROR_OUT_OF_DEVICE_MEMORY,
        VK_ERROR_OUT_OF_DEVICE_MEMORY};
    for (std::uint32_t succeeding = 0; succeeding < failure_of_creation.size(); ++succeeding) {
        SCOPED_TRACE(succeeding);
        ScriptedDevice gpu;
        gpu.creations_before_failure = succeeding;
        const auto created = RenderSynchronizer::create(gpu.context(), IMAGE_COUNT);
        ASSERT_FALSE(created.has_value());
        EXPECT_EQ(created.error().vulkan_result(), failure_of_creation[succeeding]);
        EXPECT_EQ(gpu.count("create_semaphore") + gpu.count("create_fence"), succeeding + 1);
        EXPECT_FALSE(gpu.called("destroy_semaphore"));  // nothing is rolled back
    }
}

// One synchronizer over a scripted device, with its swapchain made the way the program makes it.
struct Harness {
    Harness() {
        swapchain = create_swapchain_state(window, device).value();
        synchronizer = RenderSynchronizer::create(device, swapchain.image_count()).value();
        gpu.calls.clear();
    }

    Result<void> draw() {
        return synchronizer->draw_frame({device, swapchain, renderer, resized, window});
    }

    // Draws frames until the script's acquisitions are used up.
    void draw_scripted() {
        while (!gpu.acquisitions.empty()) {
            const Result<void> drawn = draw();
            ASSERT_TRUE(drawn.has_value()) << drawn.error().message();
        }
    }

    [[nodiscard]] VkFence fence(std::size_t slot) const {
        return synchronizer->in_flight_fences()[slot];
    }
    [[nodiscard]] VkSemaphore image_available(std::size_t slot) const {
        return synchronizer->image_available_semaphores()[slot];
    }
    [[nodiscard]] VkSemaphore render_finished(std::size_t image) const {
        return synchronizer->render_finished_semaphores()[image];
    }

    ScriptedDevice gpu;
    DeviceContext device = gpu.context();
    SizedWindow window;
    RecordingRenderer renderer{gpu};
    SwapchainState swapchain;
    bool resized = false;
    std::optional<RenderSynchronizer> synchronizer;
};

TEST(DrawFrame, FirstFrameWaitsAtOnceThenAcquiresResetsRendersAndPresents) {
    Harness h;
    ASSERT_TRUE(h.draw().has_value());

    EXPECT_THAT(
        h.gpu.calls,
        ElementsAre(Call{"wait_fence", raw(h.fence(0))}, Call{"acquire", raw(h.image_available(0))},
                    Call{"reset_fence", raw(h.fence(0))}, Call{"render", 0}, Call{"present", 0}));
    ASSERT_EQ(h.renderer.frames.size(), 1u);
    const RecordingRenderer::Frame& frame = h.renderer.frames[0];
    EXPECT_THAT(frame.wait_semaphores, ElementsAre(h.image_available(0)));
    EXPECT_THAT(frame.signal_semaphores, ElementsAre(h.render_finished(0)));
    EXPECT_EQ(frame.fence, h.fence(0));
    EXPECT_EQ(frame.image_index, 0u);
    EXPECT_EQ(frame.swapchain, h.swapchain.swapchain);
    EXPECT_EQ(h.synchronizer->current_frame(), 1u);
    EXPECT_EQ(h.synchronizer->images_in_flight()[0], h.fence(0));
    EXPECT_THAT(h.gpu.violations, IsEmpty());
}

TEST(DrawFrame, AcquisitionPresentationAndResizeDecideWhatHappens) {
    struct Case {
        const char* name;
        VkResult acquisition;
        VkResult presentation;
        bool resized;
        bool renders;
        bool rebuilds;
        std::optional<VkResult> error;
        std::size_t current_frame;
    };
    const Case cases[] = {
        {"plain frame", VK_SUCCESS, VK_SUCCESS, false, true, false, {}, 1},
        {"suboptimal acquisition draws as usual",
         VK_SUBOPTIMAL_KHR,
         VK_SUCCESS,
         false,
         true,
         false,
         {},
         1},
        {"out-of-date acquisition",
         VK_ERROR_OUT_OF_DATE_KHR,
         VK_SUCCESS,
         false,
         false,
         true,
         {},
         0},
        {"out-of-date acquisition after a resize",
         VK_ERROR_OUT_OF_DATE_KHR,
         VK_SUCCESS,
         true,
         false,
         true,
         {},
         0},
        {"failed acquisition", VK_ERROR_DEVICE_LOST, VK_SUCCESS, true, false, false,
         VK_ERROR_DEVICE_LOST, 0},
        {"suboptimal presentation", VK_SUCCESS, VK_SUBOPTIMAL_KHR, false, true, true, {}, 1},
        {"out-of-date presentation",
         VK_SUCCESS,
         VK_ERROR_OUT_OF_DATE_KHR,
         false,
         true,
         true,
         {},
         1},
        {"failed presentation", VK_SUCCESS, VK_ERROR_SURFACE_LOST_KHR, true, true, false,
         VK_ERROR_SURFACE_LOST_KHR, 1},
        {"resize", VK_SUCCESS, VK_SUCCESS, true, true, true, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const VkSwapchainKHR old_swapchain = h.swapchain.swapchain;
        h.gpu.acquisitions = {{c.acquisition, 0}};
        h.gpu.presentations = {c.presentation};
        h.resized = c.resized;

        const Result<void> drawn = h.draw();

        if (c.error) {
            ASSERT_FALSE(drawn.has_value());
            EXPECT_EQ(drawn.error().vulkan_result(), *c.error);
        } else {
            ASSERT_TRUE(drawn.has_value()) << drawn.error().message();
        }
        EXPECT_EQ(h.gpu.called("render"), c.renders);
        EXPECT_EQ(h.gpu.called("reset_fence"), c.renders);
        EXPECT_EQ(h.gpu.called("present"), c.renders);
        EXPECT_EQ(h.gpu.called("create_swapchain"), c.rebuilds);
        EXPECT_EQ(h.swapchain.swapchain != old_swapchain, c.rebuilds);
        EXPECT_EQ(h.synchronizer->current_frame(), c.current_frame);
        // A frame given up at acquisition leaves its slot's fence signalled.
        EXPECT_EQ(h.gpu.fence_signalled(h.fence(0)), !c.renders || c.rebuilds);
        if (c.rebuilds) {
            EXPECT_FALSE(h.resized);
            if (c.renders) {
                EXPECT_GT(h.gpu.first("device_wait_idle"), h.gpu.first("present"));
            }
        }
        EXPECT_THAT(h.gpu.violations, IsEmpty());
    }
}

TEST(DrawFrame, FailuresOnTheWayToPresentationEndTheFrameAtOnce) {
    // The second frame acquires image 0 again, last rendered by slot 0, so it waits on two fences.
    struct Case {
        const char* name;
        std::vector<VkResult> fence_waits;  // the second frame's slot wait, then its image wait
        VkResult reset = VK_SUCCESS;
        std::optional<Error> render_error;
        std::string message;  // empty: the frame succeeds and is presented
        const char* last_call;
    };
    const Case cases[] = {
        {"slot fence wait fails",
         {VK_ERROR_DEVICE_LOST},
         VK_SUCCESS,
         {},
         describe_result(VK_ERROR_DEVICE_LOST),
         "wait_fence_answered"},
        {"image fence wait fails",
         {VK_SUCCESS, VK_ERROR_OUT_OF_HOST_MEMORY},
         VK_SUCCESS,
         {},
         describe_result(VK_ERROR_OUT_OF_HOST_MEMORY),
         "wait_fence_answered"},
        {"fence reset fails",
         {},
         VK_ERROR_OUT_OF_DEVICE_MEMORY,
         {},
         describe_result(VK_ERROR_OUT_OF_DEVICE_MEMORY),
         "reset_fence_failed"},
        {"rendering fails",
         {},
         VK_SUCCESS,
         Error("Failed to find suitable memory type."),
         "Failed to find suitable memory type.",
         "render"},
        {"a timeout from a wait without one counts as done",
         {VK_TIMEOUT, VK_TIMEOUT},
         VK_SUCCESS,
         {},
         "",
         "present"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.gpu.acquisitions = {{VK_SUCCESS, 0}, {VK_SUCCESS, 0}};
        ASSERT_TRUE(h.draw().has_value());
        h.gpu.calls.clear();
        h.gpu.fence_waits = {c.fence_waits.begin(), c.fence_waits.end()};
        h.gpu.reset_fences_result = c.reset;
        h.renderer.render_error = c.render_error;

        const Result<void> drawn = h.draw();

        if (c.message.empty()) {
            ASSERT_TRUE(drawn.has_value()) << drawn.error().message();
        } else {
            ASSERT_FALSE(drawn.has_value());
            EXPECT_EQ(drawn.error().message(), c.message);
        }
        ASSERT_FALSE(h.gpu.calls.empty());
        EXPECT_EQ(h.gpu.calls.back().name, c.last_call);
        // The slot advances only for a frame that reaches presentation.
        EXPECT_EQ(h.synchronizer->current_frame(), c.message.empty() ? 0u : 1u);
    }
}

TEST(DrawFrame, AbandonedFrameLeavesTheSlotReadyForTheNextOne) {
    Harness h;
    h.gpu.acquisitions = {{VK_ERROR_OUT_OF_DATE_KHR, 0}, {VK_SUCCESS, 1}};
    ASSERT_TRUE(h.draw().has_value());
    h.gpu.calls.clear();

    ASSERT_TRUE(h.draw().has_value());

    EXPECT_EQ(h.gpu.calls.front(), (Call{"wait_fence", raw(h.fence(0))}));
    ASSERT_EQ(h.renderer.frames.size(), 1u);
    EXPECT_EQ(h.renderer.frames[0].fence, h.fence(0));
    EXPECT_EQ(h.synchronizer->current_frame(), 1u);
    EXPECT_THAT(h.gpu.violations, IsEmpty());
}

TEST(DrawFrame, RebuildTearsDownBeforeBuildingAndReplacesTheSwapchain) {
    Harness h;
    const SwapchainState old = h.swapchain;
    h.gpu.presentations = {VK_SUBOPTIMAL_KHR};
    h.gpu.swapchain_image_count = 4;
    ASSERT_TRUE(h.draw().has_value());

    std::vector<Call> expected = {
        {"present", 0}, {"device_wait_idle", 0}, {"destroy_swapchain_resources", 0}};
    for (const VkImageView view : old.image_views) {
        expected.push_back({"destroy_image_view", raw(view)});
    }
    expected.push_back({"destroy_swapchain", raw(old.swapchain)});
    expected.push_back({"create_swapchain", 0});
    expected.push_back({"recreate_swapchain_resources", 4});
    const auto present = h.gpu.calls.begin() + static_cast<std::ptrdiff_t>(h.gpu.first("present"));
    // The new image count's extra render-finished semaphore is made last.
    EXPECT_EQ(std::vector<Call>(present, present + static_cast<std::ptrdiff_t>(expected.size())),
              expected);

    ASSERT_TRUE(h.draw().has_value());
    EXPECT_NE(h.swapchain.swapchain, old.swapchain);
    EXPECT_EQ(h.swapchain.image_count(), 4u);
    EXPECT_EQ(h.renderer.frames.back().swapchain, h.swapchain.swapchain);
    EXPECT_THAT(h.gpu.violations, IsEmpty());
}

TEST(DrawFrame, WaitsForTheFrameStillRenderingIntoTheAcquiredImage) {
    // Three images, two slots; the model's GPU keeps a frame running until someone waits for it.
    struct Expected {
        const char* call;
        std::size_t slot;  // whose fence (or image-available semaphore, for "acquire")
    };
    struct Case {
        const char* name;
        std::vector<std::uint32_t> acquired;  // image of each frame
        std::vector<Expected> last_frame;     // the last frame's calls up to its reset
    };
    const Case cases[] = {
        {"image of the other slot's running frame",
         {0, 1, 2, 0},
         {{"wait_fence_blocked", 1},
          {"acquire", 1},
          {"wait_fence_blocked", 0},
          {"reset_fence", 1}}},
        {"image of the same slot's frame, waited for already",
         {0, 1, 0},
         {{"wait_fence_blocked", 0}, {"acquire", 0}, {"wait_fence", 0}, {"reset_fence", 0}}},
        {"image not rendered yet",
         {0, 1, 2},
         {{"wait_fence_blocked", 0}, {"acquire", 0}, {"reset_fence", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        for (std::size_t i = 0; i + 1 < c.acquired.size(); ++i) {
            h.gpu.acquisitions.push_back({VK_SUCCESS, c.acquired[i]});
        }
        h.draw_scripted();
        h.gpu.calls.clear();
        h.gpu.acquisitions.push_back({VK_SUCCESS, c.acquired.back()});

        ASSERT_TRUE(h.draw().has_value());

        std::vector<Call> expected;
        for (const Expected& e : c.last_frame) {
            const std::string call = e.call;
            expected.push_back(
                {call, call == "acquire" ? raw(h.image_available(e.slot)) : raw(h.fence(e.slot))});
        }
        ASSERT_GE(h.gpu.calls.size(), expected.size());
        EXPECT_EQ(
            std::vector<Call>(h.gpu.calls.begin(),
                              h.gpu.calls.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
        EXPECT_EQ(h.synchronizer->images_in_flight()[c.acquired.back()],
                  h.fence((c.acquired.size() - 1) % MAX_FRAMES_IN_FLIGHT));
        EXPECT_THAT(h.gpu.violations, IsEmpty());
    }
}

TEST(DrawFrame, RenderFinishedSemaphoreFollowsTheAcquiredImage) {
    // A presentation holds its semaphore until its image is acquired again. With three images in
    // turn and two slots, a per-slot semaphore would be signalled again while still held.
    Harness h;
    for (std::uint32_t frame = 0; frame < 12; ++frame) {
        h.gpu.acquisitions.push_back({VK_SUCCESS, frame % 3});
    }
    h.draw_scripted();

    ASSERT_EQ(h.renderer.frames.size(), 12u);
    for (const RecordingRenderer::Frame& frame : h.renderer.frames) {
        EXPECT_THAT(frame.signal_semaphores, ElementsAre(h.render_finished(frame.image_index)));
    }
    EXPECT_THAT(h.gpu.violations, IsEmpty());
}

TEST(DrawFrame, RebuildSizesThePerImageListsToTheNewImageCount) {
    for (const std::uint32_t new_count : {2u, 3u, 5u}) {
        SCOPED_TRACE(new_count);
        Harness h;
        h.gpu.acquisitions = {{VK_SUCCESS, 0}, {VK_SUCCESS, 1}, {VK_SUCCESS, 2}};
        h.gpu.presentations = {VK_SUCCESS, VK_SUCCESS, VK_SUBOPTIMAL_KHR};
        const std::vector<VkSemaphore> semaphores_before =
            h.synchronizer->render_finished_semaphores();
        h.gpu.swapchain_image_count = new_count;
        h.draw_scripted();

        const std::size_t common = std::min<std::size_t>(new_count, 3);
        std::vector<VkFence> expected_in_flight = {h.fence(0), h.fence(1), h.fence(0)};
        expected_in_flight.resize(new_count, VK_NULL_HANDLE);
        EXPECT_EQ(h.synchronizer->images_in_flight(), expected_in_flight);
        const std::vector<VkSemaphore>& semaphores = h.synchronizer->render_finished_semaphores();
        ASSERT_EQ(semaphores.size(), new_count);
        EXPECT_TRUE(std::equal(semaphores.begin(),
                               semaphores.begin() + static_cast<std::ptrdiff_t>(common),
                               semaphores_before.begin()));
        EXPECT_EQ(h.gpu.live("semaphore"), MAX_FRAMES_IN_FLIGHT + new_count);
        EXPECT_EQ(h.renderer.recreated_image_count, new_count);
        EXPECT_EQ(h.swapchain.image_count(), new_count);

        // Every image of the new swapchain can be drawn into, twice round.
        for (std::uint32_t image = 0; image < 2 * new_count; ++image) {
            h.gpu.acquisitions.push_back({VK_SUCCESS, image % new_count});
        }
        h.draw_scripted();
        EXPECT_THAT(h.gpu.violations, IsEmpty());
    }
}

TEST(DrawFrame, RebuildWaitsWhileTheSurfaceHasNoArea) {
    constexpr std::uint32_t UNDEFINED = UINT32_MAX;
    struct Case {
        const char* name;
        VkExtent2D current_extent;
        platform::PixelSize window;
        bool has_area;
    };
    const Case cases[] = {
        {"surface extent zero", {0, 0}, {640, 360}, false},
        {"surface height zero", {640, 0}, {640, 360}, false},
        {"surface width zero", {0, 360}, {640, 360}, false},
        {"surface leaves it to a zero-sized window", {UNDEFINED, UNDEFINED}, {0, 360}, false},
        {"surface leaves it to a sized window", {UNDEFINED, UNDEFINED}, {640, 360}, true},
        {"surface sized, window zero", {640, 360}, {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const VkSwapchainKHR old_swapchain = h.swapchain.swapchain;
        h.gpu.current_extent = c.current_extent;
        h.window.size = c.window;
        h.resized = true;

        ASSERT_TRUE(h.draw().has_value());
        EXPECT_EQ(h.synchronizer->rebuild_pending(), !c.has_area);
        EXPECT_EQ(h.gpu.called("device_wait_idle"), c.has_area);
        EXPECT_EQ(h.swapchain.swapchain != old_swapchain, c.has_area);
        EXPECT_FALSE(h.resized);

        // While the rebuild waits, nothing is drawn.
        h.gpu.calls.clear();
        ASSERT_TRUE(h.draw().has_value());
        EXPECT_EQ(h.gpu.called("acquire"), c.has_area);

        // The area comes back: the rebuild comes first, then the frame.
        h.gpu.current_extent = {800, 600};
        h.window.size = {800, 600};
        h.gpu.calls.clear();
        ASSERT_TRUE(h.draw().has_value());
        EXPECT_FALSE(h.synchronizer->rebuild_pending());
        EXPECT_EQ(h.gpu.called("create_swapchain"), !c.has_area);
        if (!c.has_area) {
            EXPECT_LT(h.gpu.first("create_swapchain"), h.gpu.first("acquire"));
        }
        EXPECT_TRUE(h.gpu.called("present"));
        EXPECT_THAT(h.gpu.violations, IsEmpty());
    }
}

// Graphics made while the window had no area: the first frame that finds area builds the first
// swapchain, hands it to the renderer's create and draws; every image can then be drawn into.
TEST(DrawFrame, AwaitingSwapchainBuildsTheFirstOneOnceThereIsArea) {
    ScriptedDevice gpu;
    const DeviceContext device = gpu.context();
    SizedWindow window;
    RecordingRenderer renderer{gpu};
    SwapchainState swapchain;
    bool resized = false;
    RenderSynchronizer synchronizer = RenderSynchronizer::create_awaiting_swapchain(device).value();
    EXPECT_FALSE(synchronizer.swapchain_built());
    EXPECT_TRUE(synchronizer.images_in_flight().empty());
    gpu.calls.clear();  // the slots' semaphores and fences
    const auto draw = [&] {
        return synchronizer.draw_frame({device, swapchain, renderer, resized, window});
    };

    gpu.current_extent = {0, 0};
    ASSERT_TRUE(draw().has_value());
    EXPECT_THAT(gpu.calls, IsEmpty());  // no wait, no acquisition, nothing built

    gpu.current_extent = {640, 360};
    ASSERT_TRUE(draw().has_value());
    EXPECT_TRUE(synchronizer.swapchain_built());
    EXPECT_FALSE(gpu.called("device_wait_idle"));  // nothing to tear down
    EXPECT_FALSE(gpu.called("destroy_swapchain_resources"));
    ASSERT_LT(gpu.first("create"), gpu.calls.size());
    EXPECT_EQ(gpu.calls[gpu.first("create")].handle, gpu.swapchain_image_count);
    EXPECT_LT(gpu.first("create_swapchain"), gpu.first("create"));
    EXPECT_LT(gpu.first("create"), gpu.first("acquire"));
    EXPECT_EQ(synchronizer.images_in_flight().size(), swapchain.image_count());
    EXPECT_EQ(synchronizer.render_finished_semaphores().size(), swapchain.image_count());

    for (std::uint32_t image = 0; image < 2 * gpu.swapchain_image_count; ++image) {
        gpu.acquisitions.push_back({VK_SUCCESS, image % gpu.swapchain_image_count});
    }
    while (!gpu.acquisitions.empty()) {
        ASSERT_TRUE(draw().has_value());
    }
    EXPECT_EQ(gpu.count("create"), 1u);
    EXPECT_THAT(gpu.violations, IsEmpty());
}

TEST(DrawFrame, RebuildFailuresAreErrors) {
    struct Case {
        const char* name;
        VkResult device_wait_idle;
        VkResult create_swapchain;
        std::optional<Error> recreate;
        std::string message;
    };
    const Case cases[] = {
        {"device idle",
         VK_ERROR_DEVICE_LOST,
         VK_SUCCESS,
         {},
         describe_result(VK_ERROR_DEVICE_LOST)},
        {"new swapchain",
         VK_SUCCESS,
         VK_ERROR_NATIVE_WINDOW_IN_USE_KHR,
         {},
         describe_result(VK_ERROR_NATIVE_WINDOW_IN_USE_KHR)},
        {"renderer resources", VK_SUCCESS, VK_SUCCESS, Error("No supported format found"),
         "No supported format found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.gpu.device_wait_idle_result = c.device_wait_idle;
        h.gpu.create_swapchain_result = c.create_swapchain;
        h.renderer.recreate_error = c.recreate;
        h.resized = true;

        const Result<void> drawn = h.draw();
        ASSERT_FALSE(drawn.has_value());
        EXPECT_EQ(drawn.error().message(), c.message);

        // Only live handles are left: the next frame builds again before it draws, and the close
        // sequence then destroys each swapchain object once.
        EXPECT_TRUE(h.synchronizer->rebuild_pending());
        EXPECT_TRUE(h.synchronizer->swapchain_built());
        h.gpu.device_wait_idle_result = VK_SUCCESS;
        h.gpu.create_swapchain_result = VK_SUCCESS;
        h.renderer.recreate_error.reset();
        ASSERT_TRUE(h.draw().has_value());
        EXPECT_FALSE(h.synchronizer->rebuild_pending());
        EXPECT_EQ(h.renderer.frames.back().swapchain, h.swapchain.swapchain);
        destroy_swapchain_state(h.swapchain, h.device);
        EXPECT_EQ(h.gpu.live("swapchain"), 0u);
        EXPECT_EQ(h.gpu.live("view"), 0u);
        EXPECT_THAT(h.gpu.violations, IsEmpty());
    }
}

TEST(DrawFrame, DestroyReleasesEverySemaphoreAndFenceOnceInOrder) {
    Harness h;
    h.gpu.presentations = {VK_SUCCESS, VK_SUBOPTIMAL_KHR};
    h.gpu.swapchain_image_count = 4;
    ASSERT_TRUE(h.draw().has_value());
    ASSERT_TRUE(h.draw().has_value());
    ASSERT_EQ(h.device.vkd.vkDeviceWaitIdle(h.device.logical_device), VK_SUCCESS);
    h.gpu.calls.clear();

    h.synchronizer->destroy(h.device);

    std::vector<Call> expected;
    for (const VkSemaphore semaphore : h.synchronizer->image_available_semaphores()) {
        expected.push_back({"destroy_semaphore", raw(semaphore)});
    }
    for (const VkSemaphore semaphore : h.synchronizer->render_finished_semaphores()) {
        expected.push_back({"destroy_semaphore", raw(semaphore)});
    }
    for (const VkFence fence : h.synchronizer->in_flight_fences()) {
        expected.push_back({"destroy_fence", raw(fence)});
    }
    EXPECT_EQ(h.gpu.calls, expected);
    EXPECT_EQ(expected.size(), 2 * MAX_FRAMES_IN_FLIGHT + 4);
    EXPECT_EQ(h.gpu.live("semaphore"), 0u);
    EXPECT_EQ(h.gpu.live("fence"), 0u);
    EXPECT_THAT(h.gpu.violations, IsEmpty());
}

}  // namespace
}  // namespace quillmere::vulkan
