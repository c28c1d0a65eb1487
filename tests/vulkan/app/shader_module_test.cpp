// Shader modules are made from whole 32-bit words only.
#include "vulkan/app/shader_module.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "fake_vulkan.hpp"

namespace quillmere::vulkan {
namespace {

std::vector<std::uint32_t> g_received_words;
std::size_t g_received_size = 0;

// The fake's own answer, with the code it was given kept.
VKAPI_ATTR VkResult VKAPI_CALL capture_module(VkDevice, const VkShaderModuleCreateInfo* info,
                                              const VkAllocationCallbacks*,
                                              VkShaderModule* module) {
    test::FakeVulkan& fake = test::FakeVulkan::active();
    VkResult failure = VK_SUCCESS;
    if (fake.begin_call("vkCreateShaderModule", failure)) {
        return failure;
    }
    g_received_size = info->codeSize;
    g_received_words.assign(info->pCode, info->pCode + info->codeSize / 4);
    *module = std::bit_cast<VkShaderModule>(fake.make_handle("ShaderModule"));
    return VK_SUCCESS;
}

class ShaderModule : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.replace_command("vkCreateShaderModule", &capture_module);
        device = fake.device_context();
    }
    [[nodiscard]] std::size_t created() const { return fake.count("vkCreateShaderModule"); }

    test::FakeVulkan fake;
    DeviceContext device;
};

TEST_F(ShaderModule, CodeThatIsNotWholeWordsIsRefusedBeforeTheDriver) {
    const std::vector<std::byte> storage(16, std::byte{0x11});
    for (const std::size_t size : {0u, 1u, 3u, 6u, 15u}) {
        const auto module = create_shader_module(device, std::span(storage).first(size));
        EXPECT_FALSE(module) << size << " bytes";
    }
    EXPECT_EQ(created(), 0u);
}

TEST_F(ShaderModule, UnalignedBytesReachTheDriverAsAlignedWords) {
    // The code starts one byte into the storage, so its words are not 4-byte aligned there.
    const std::uint32_t words[] = {0x07230203u, 0x00010000u, 0xdeadbeefu};
    std::vector<std::byte> storage(sizeof words + 1);
    std::memcpy(storage.data() + 1, words, sizeof words);

    const auto module = create_shader_module(device, std::span(storage).subspan(1));
    ASSERT_TRUE(module) << module.error().message();
    EXPECT_EQ(created(), 1u);
    EXPECT_EQ(g_received_size, sizeof words);
    EXPECT_EQ(g_received_words, std::vector<std::uint32_t>(std::begin(words), std::end(words)));
}

TEST_F(ShaderModule, DriverFailureCarriesItsResult) {
    fake.failures["vkCreateShaderModule"] = {VK_ERROR_OUT_OF_DEVICE_MEMORY};
    const std::uint32_t word = 0x07230203u;
    const auto module = create_shader_module(device, std::as_bytes(std::span(&word, 1)));
    ASSERT_FALSE(module);
    EXPECT_EQ(module.error().vulkan_result(), VK_ERROR_OUT_OF_DEVICE_MEMORY);
}

}  // namespace
}  // namespace quillmere::vulkan
