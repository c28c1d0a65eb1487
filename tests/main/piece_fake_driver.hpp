#pragma once

#include <cstdint>

#include <vulkan/vulkan.h>

namespace quillmere::e2e {

// A driver with an instance and a surface but no usable GPU: either no physical device at all,
// or one whose only queue family cannot draw. Enough to take device selection to its failure.
struct FakeDriverSetup {
    std::uint32_t physical_devices = 0;
};

// vkGetInstanceProcAddr of the fake driver configured by `setup` (one at a time per process).
[[nodiscard]] PFN_vkGetInstanceProcAddr fake_driver(FakeDriverSetup setup);

}  // namespace quillmere::e2e
