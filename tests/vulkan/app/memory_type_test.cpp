// The rule that picks a memory type for a buffer or image.
#include "vulkan/app/memory_types.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "fake_vulkan.hpp"

namespace quillmere::vulkan {
namespace {

constexpr VkMemoryPropertyFlags DEVICE_LOCAL = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkMemoryPropertyFlags HOST_VISIBLE = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
constexpr VkMemoryPropertyFlags HOST_COHERENT = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkMemoryPropertyFlags HOST_CACHED = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;

// Each flag set's position in the list becomes its memory type index, the number the tests expect
// back. The types all sit in the single heap 0, since only their flags matter here. The list may
// hold at most 32 entries, the fixed size of Vulkan's memoryTypes array.
VkPhysicalDeviceMemoryProperties memory_with(const std::vector<VkMemoryPropertyFlags>& types) {
    VkPhysicalDeviceMemoryProperties properties{};
    properties.memoryTypeCount = static_cast<std::uint32_t>(types.size());
    properties.memoryHeapCount = 1;
    for (std::size_t i = 0; i < types.size(); ++i) {
        properties.memoryTypes[i] = {types[i], 0};
    }
    return properties;
}

struct MemoryCase {
    const char* name;
    std::vector<VkMemoryPropertyFlags> types;
    // Bit i set means the resource may live in type i, as in memoryTypeBits of
    // VkMemoryRequirements: 0b10 allows type 1 alone.
    std::uint32_t type_bits;
    VkMemoryPropertyFlags required;
    std::optional<std::uint32_t> expected;  // nullopt: no type qualifies
};

TEST(MemoryType, FirstAllowedTypeWithEveryRequiredFlagWins) {
    const MemoryCase cases[] = {
        {"extra flags still qualify", {DEVICE_LOCAL | HOST_VISIBLE}, 0b1, DEVICE_LOCAL, 0},
        {"one missing flag disqualifies",
         {HOST_VISIBLE, HOST_VISIBLE | HOST_COHERENT},
         0b11,
         HOST_VISIBLE | HOST_COHERENT,
         1},
        {"lowest qualifying index",
         {DEVICE_LOCAL, HOST_VISIBLE | HOST_COHERENT, HOST_VISIBLE | HOST_COHERENT | HOST_CACHED},
         0b111,
         HOST_VISIBLE | HOST_COHERENT,
         1},
        {"a type the resource does not allow is skipped",
         {HOST_VISIBLE | HOST_COHERENT, HOST_VISIBLE | HOST_COHERENT},
         0b10,
         HOST_VISIBLE | HOST_COHERENT,
         1},
        {"no flags required takes the first allowed type", {DEVICE_LOCAL, 0}, 0b10, 0, 1},
        {"the 32nd type is reachable", std::vector<VkMemoryPropertyFlags>(32, DEVICE_LOCAL),
         0x80000000u, DEVICE_LOCAL, 31},
        {"bits beyond the type count are ignored", {HOST_VISIBLE}, 0b10, 0, std::nullopt},
        {"no type has all flags",
         {DEVICE_LOCAL, HOST_VISIBLE},
         0b11,
         DEVICE_LOCAL | HOST_VISIBLE,
         std::nullopt},
        {"no type allowed", {DEVICE_LOCAL}, 0, DEVICE_LOCAL, std::nullopt},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = choose_memory_type(memory_with(c.types), c.type_bits, c.required);
        // This asks whether an index is expected, not whether it is nonzero, so the first case,
        // which expects type 0, still takes this branch.
        if (c.expected) {
            // An assertion rather than an expectation, because the next line reads the value,
            // which a failed result does not have. It ends the whole test, so later cases do not
            // run after it fails.
            ASSERT_TRUE(chosen) << chosen.error().message();
            EXPECT_EQ(*chosen, *c.expected);
        } else {
            ASSERT_FALSE(chosen);
            EXPECT_EQ(chosen.error().message(), "Failed to find suitable memory type.");
        }
    }
}

// A Vulkan command is a plain function pointer with no room for user data, so the replacement
// below takes its answer from these globals and leaves the device it was asked about in them.
VkPhysicalDeviceMemoryProperties g_memory_properties{};
VkPhysicalDevice g_queried_device = VK_NULL_HANDLE;

VKAPI_ATTR void VKAPI_CALL capture_memory_properties(VkPhysicalDevice device,
                                                     VkPhysicalDeviceMemoryProperties* properties) {
    g_queried_device = device;
    *properties = g_memory_properties;
}

TEST(MemoryType, FindAsksTheContextsPhysicalDevice) {
    // Two devices, so that the context's is not the only one there is to ask about.
    test::FakeVulkan fake;
    fake.physical_devices.resize(2);
    fake.replace_command("vkGetPhysicalDeviceMemoryProperties", &capture_memory_properties);
    g_memory_properties = memory_with({DEVICE_LOCAL, HOST_VISIBLE | HOST_COHERENT});
    const DeviceContext device = fake.device_context();
    // Cleared once the context is built, so that the handle checked at the end can only have been
    // stored by the search itself.
    g_queried_device = VK_NULL_HANDLE;

    // Both types are allowed, but type 0 is only device local and lacks HOST_VISIBLE, so the
    // answer is 1. Reaching it also depends on the properties planted above.
    const auto chosen = find_memory_type(device, 0b11, HOST_VISIBLE);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, 1u);
    EXPECT_EQ(g_queried_device, device.physical_device);
}

}  // namespace
}  // namespace quillmere::vulkan
