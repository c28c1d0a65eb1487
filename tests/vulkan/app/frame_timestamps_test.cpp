// The GPU's share of a frame: what the device must offer for its timestamps to be read as time, the
// interval between two readings, and the query pool over the fake driver.
#include "vulkan/app/frame_timestamps.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "fake_vulkan.hpp"
#include "vulkan/device_data/create_device_context.hpp"

namespace quillmere::vulkan {
namespace {

VkPhysicalDeviceLimits limits_with(float period, VkBool32 compute_and_graphics) {
    VkPhysicalDeviceLimits limits{};
    limits.timestampPeriod = period;
    limits.timestampComputeAndGraphics = compute_and_graphics;
    return limits;
}

TEST(TimestampProperties, TheGraphicsFamilysBitsAndAPositivePeriodAreNeeded) {
    struct Case {
        std::uint32_t valid_bits;
        float period;
        VkBool32 compute_and_graphics;
        const char* failure;  // null: usable
    };
    const Case cases[] = {
        {64, 1.0f, VK_TRUE, nullptr},
        // Only some families write timestamps; the graphics family's own bits decide.
        {36, 83.333f, VK_FALSE, nullptr},
        {0, 1.0f, VK_TRUE, "The graphics queue family writes no timestamps"},
        {65, 1.0f, VK_TRUE, "more than a timestamp holds"},
        {64, 0.0f, VK_TRUE, "no timestamp period"},
        {64, -1.0f, VK_TRUE, "no timestamp period"},
        {64, std::numeric_limits<float>::quiet_NaN(), VK_TRUE, "no timestamp period"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.valid_bits << " bits, period " << c.period);
        const auto properties =
            timestamp_properties(c.valid_bits, limits_with(c.period, c.compute_and_graphics));
        if (c.failure == nullptr) {
            ASSERT_TRUE(properties) << properties.error().message();
            EXPECT_EQ(properties->valid_bits, c.valid_bits);
            EXPECT_EQ(properties->period_ns, c.period);
            EXPECT_EQ(properties->compute_and_graphics, c.compute_and_graphics == VK_TRUE);
        } else {
            ASSERT_FALSE(properties);
            EXPECT_NE(properties.error().message().find(c.failure), std::string::npos)
                << properties.error().message();
        }
    }
}

TEST(TimestampInterval, CountsTicksOfTheValidBitsAcrossAWrapAndScalesThemByThePeriod) {
    struct Case {
        std::uint64_t begin;
        std::uint64_t end;
        std::uint32_t valid_bits;
        float period;
        double expected_ns;
    };
    constexpr std::uint64_t top36 = std::uint64_t{1} << 36;
    const Case cases[] = {
        {1000, 251000, 64, 1.0f, 250000.0},
        {1000, 1400, 64, 2.5f, 1000.0},
        {top36 - 10, 5, 36, 1.0f, 15.0},             // the 36-bit counter wrapped
        {~std::uint64_t{0} - 2, 7, 64, 1.0f, 10.0},  // the 64-bit counter wrapped
        {(0xabcull << 40) | 100, (0x123ull << 40) | 350, 40, 1.0f, 250.0},  // garbage above
        {500, 500, 64, 1.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << " to " << c.end << ", " << c.valid_bits);
        const TimestampProperties properties{c.valid_bits, c.period, true};
        EXPECT_DOUBLE_EQ(timestamp_interval_ns(c.begin, c.end, properties), c.expected_ns);
    }
}

class FrameTimestampsOverFake : public ::testing::Test {
  protected:
    [[nodiscard]] Result<DeviceContext> make_device() {
        const std::array<NameField, 1> extensions{make_name_field("VK_KHR_swapchain")};
        return create_device_context(test::FakeVulkan::entry(), window, {"Quillmere", 0, 0, 0},
                                     {"Tolmar", 0, 0, 0}, {}, extensions);
    }

    test::FakeVulkan fake;
    test::FakeWindow window;
};

TEST_F(FrameTimestampsOverFake, APairPerSlotIsReadAfterItsFrameAndScaled) {
    fake.physical_devices[0].properties.limits.timestampPeriod = 2.0f;
    auto device = make_device();
    ASSERT_TRUE(device) << device.error().message();

    auto timestamps = create_frame_timestamps(*device, 3);
    ASSERT_TRUE(timestamps) << timestamps.error().message();
    EXPECT_EQ(timestamps->slot_count, 3u);
    EXPECT_EQ(timestamps->properties.valid_bits, 64u);
    EXPECT_EQ(fake.live("QueryPool"), 1u);

    fake.query_results = {7000, 7600};
    const auto elapsed = read_pass_time_ns(*device, *timestamps, 2);
    ASSERT_TRUE(elapsed) << elapsed.error().message();
    EXPECT_DOUBLE_EQ(*elapsed, 1200.0);
    ASSERT_EQ(fake.query_reads.size(), 1u);
    const test::FakeQueryRead& read = fake.query_reads[0];
    EXPECT_EQ(read.pool, timestamps->pool);
    EXPECT_EQ(read.first_query, 4u);
    EXPECT_EQ(read.query_count, 2u);
    EXPECT_EQ(read.stride, 8u);
    EXPECT_EQ(read.flags,
              static_cast<VkQueryResultFlags>(VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT));

    // A slot past the pool is refused before the driver is asked.
    EXPECT_FALSE(read_pass_time_ns(*device, *timestamps, 3));
    EXPECT_EQ(fake.query_reads.size(), 1u);

    // A lost device while reading is an error carrying the result.
    fake.failures["vkGetQueryPoolResults"] = {VK_ERROR_DEVICE_LOST};
    const auto lost = read_pass_time_ns(*device, *timestamps, 0);
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().vulkan_result(), VK_ERROR_DEVICE_LOST);

    destroy_frame_timestamps(*device, *timestamps);
    EXPECT_EQ(fake.live("QueryPool"), 0u);
}

TEST_F(FrameTimestampsOverFake, NoPoolIsMadeWhenTheGraphicsFamilyCannotWriteTimestamps) {
    fake.physical_devices[0].queue_families[0].timestamp_valid_bits = 0;
    auto device = make_device();
    ASSERT_TRUE(device) << device.error().message();

    const auto timestamps = create_frame_timestamps(*device, 2);
    ASSERT_FALSE(timestamps);
    EXPECT_NE(timestamps.error().message().find("writes no timestamps"), std::string::npos);
    EXPECT_FALSE(fake.called("vkCreateQueryPool"));
}

}  // namespace
}  // namespace quillmere::vulkan
