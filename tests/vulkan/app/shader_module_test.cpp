// Shader modules are made from whole 32-bit words only.
#include "vulkan/app/shader_module.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "stub_device.hpp"

namespace quillmere::vulkan {
namespace {

int g_created = 0;
std::vector<std::uint32_t> g_received_words;
std::size_t g_received_size = 0;

VKAPI_ATTR VkResult VKAPI_CALL fake_create_module(VkDevice, const VkShaderModuleCreateInfo* info,
                                                  const VkAllocationCallbacks*,
                                                  VkShaderModule* module) {
    ++g_created;
    g_received_size = info->codeSize;
    g_received_words.assign(info->pCode, info->pCode + info->codeSize / 4);
    *module = std::bit_cast<VkShaderModule>(std::uintptr_t{0x40});
    return VK_SUCCESS;
}

class ShaderModule : public ::testing::Test {
  protected:
    void SetUp() override {
        device.vkd.vkCreateShaderModule = fake_create_module;
        g_created = 0;
    }
    DeviceContext device = test::stub_device();
};

TEST_F(ShaderModule, CodeThatIsNotWholeWordsIsRefusedBeforeTheDriver) {
    const std::vector<std::byte> storage(16, std::byte{0x11});
    for (const std::size_t size : {0u, 1u, 3u, 6u, 15u}) {
        const auto module = create_shader_module(device, std::span(storage).first(size));
        EXPECT_FALSE(module) << size << " bytes";
    }
    EXPECT_EQ(g_created, 0);
}

TEST_F(ShaderModule, UnalignedBytesReachTheDriverAsAlignedWords) {
    // The code starts one byte into the storage, so its words are not 4-byte aligned there.
    const std::uint32_t words[] = {0x07230203u, 0x00010000u, 0xdeadbeefu};
    std::vector<std::byte> storage(sizeof words + 1);
    std::memcpy(storage.data() + 1, words, sizeof words);

    const auto module = create_shader_module(device, std::span(storage).subspan(1));
    ASSERT_TRUE(module) << module.error().message();
    EXPECT_EQ(g_created, 1);
    EXPECT_EQ(g_received_size, sizeof words);
    EXPECT_EQ(g_received_words, std::vector<std::uint32_t>(std::begin(words), std::end(words)));
}

VKAPI_ATTR VkResult VKAPI_CALL failing_create_module(VkDevice, const VkShaderModuleCreateInfo*,
                                                     const VkAllocationCallbacks*,
                                                     VkShaderModule*) {
    return VK_ERROR_OUT_OF_DEVICE_MEMORY;
}

TEST_F(ShaderModule, DriverFailureCarriesItsResult) {
    device.vkd.vkCreateShaderModule = failing_create_module;
    const std::uint32_t word = 0x07230203u;
    const auto module = create_shader_module(device, std::as_bytes(std::span(&word, 1)));
    ASSERT_FALSE(module);
    EXPECT_EQ(module.error().vulkan_result(), VK_ERROR_OUT_OF_DEVICE_MEMORY);
}

}  // namespace
}  // namespace quillmere::vulkan
