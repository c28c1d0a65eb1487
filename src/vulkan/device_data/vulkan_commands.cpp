#include "vulkan/device_data/vulkan_commands.hpp"

#include <string>

#include "common/error.hpp"

namespace quillmere::vulkan {
namespace {

// One tag type per command, carrying its name, so that every missing command gets a stub of its
// own with the command's exact signature.
#define QUILLMERE_VK_COMMAND_TAG(name)                \
    struct name##_tag {                               \
        static constexpr const char* command = #name; \
    };
QUILLMERE_VK_GLOBAL_COMMANDS(QUILLMERE_VK_COMMAND_TAG)
QUILLMERE_VK_INSTANCE_COMMANDS(QUILLMERE_VK_COMMAND_TAG)
QUILLMERE_VK_DEVICE_COMMANDS(QUILLMERE_VK_COMMAND_TAG)
#undef QUILLMERE_VK_COMMAND_TAG

template <typename Tag, typename Pfn>
struct MissingCommand;

// Resolving never fails so that a driver lacking a command the program never reaches still runs;
// reaching it is a fault the program cannot go on from.
template <typename Tag, typename Return, typename... Args>
struct MissingCommand<Tag, Return(VKAPI_PTR*)(Args...)> {
    static Return VKAPI_CALL call(Args...) {
        exit_fatally(Error(std::string("could not load ") + Tag::command));
    }
};

template <typename Tag, typename Pfn>
Pfn bind(PFN_vkVoidFunction address) {
    if (address == nullptr) {
        return &MissingCommand<Tag, Pfn>::call;
    }
    return reinterpret_cast<Pfn>(address);
}

}  // namespace

GlobalCommands load_global_commands(PFN_vkGetInstanceProcAddr get_instance_proc_addr) {
    GlobalCommands commands;
#define QUILLMERE_VK_LOAD(name) \
    commands.name = bind<name##_tag, PFN_##name>(get_instance_proc_addr(VK_NULL_HANDLE, #name));
    QUILLMERE_VK_GLOBAL_COMMANDS(QUILLMERE_VK_LOAD)
#undef QUILLMERE_VK_LOAD
    return commands;
}

InstanceCommands load_instance_commands(PFN_vkGetInstanceProcAddr get_instance_proc_addr,
                                        VkInstance instance) {
    InstanceCommands commands;
#define QUILLMERE_VK_LOAD(name) \
    commands.name = bind<name##_tag, PFN_##name>(get_instance_proc_addr(instance, #name));
    QUILLMERE_VK_INSTANCE_COMMANDS(QUILLMERE_VK_LOAD)
#undef QUILLMERE_VK_LOAD
    return commands;
}

DeviceCommands load_device_commands(PFN_vkGetDeviceProcAddr get_device_proc_addr, VkDevice device) {
    DeviceCommands commands;
#define QUILLMERE_VK_LOAD(name) \
    commands.name = bind<name##_tag, PFN_##name>(get_device_proc_addr(device, #name));
    QUILLMERE_VK_DEVICE_COMMANDS(QUILLMERE_VK_LOAD)
#undef QUILLMERE_VK_LOAD
    return commands;
}

}  // namespace quillmere::vulkan
