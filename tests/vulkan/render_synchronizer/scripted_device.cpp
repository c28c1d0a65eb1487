/*
 * Models the part of a Vulkan driver that frame synchronization touches, without a GPU. context()
 * hands out tables of C functions that forward to the active ScriptedDevice, whose methods take
 * scripted results and move fences and semaphores between states. RecordingRenderer logs into the
 * same device and passes its work to submit(), so rendering and presentation act on one shared
 * state. Wrong use does not stop a test; it is added to violations, which a test has to read at
 * the end.
 */
#include "scripted_device.hpp"

#include <algorithm>

namespace quillmere::vulkan::testing {
namespace {

// Vulkan's C functions carry no user pointer, so the entry points find their device through this
// variable. The constructor sets it and the destructor clears it, and the entry points use it
// unchecked: one device has to be alive, and one at a time, while calls are made.
ScriptedDevice* active = nullptr;

template <typename Handle>
Handle as_handle(std::uint64_t value) {
    return reinterpret_cast<Handle>(value);
}

// The C entry points the tables hold; each forwards to the active device.

// Arguments that every call of the synchronizer passes the same way; anything else is misuse.
void expect(bool holds, const char* misuse) {
    if (!holds) {
        // Recorded and not thrown, so the call goes on and the test sees its later effects too.
        active->violations.emplace_back(misuse);
    }
}

VKAPI_ATTR VkResult VKAPI_CALL on_create_semaphore(VkDevice, const VkSemaphoreCreateInfo* info,
                                                   const VkAllocationCallbacks* allocator,
                                                   VkSemaphore* semaphore) {
    expect(info->sType == VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO && info->pNext == nullptr &&
               info->flags == 0,
           "semaphore create info is not a plain one");
    expect(allocator == nullptr, "allocation callbacks given");
    return active->create_semaphore(semaphore);
}
VKAPI_ATTR void VKAPI_CALL on_destroy_semaphore(VkDevice, VkSemaphore semaphore,
                                                const VkAllocationCallbacks*) {
    active->destroy_semaphore(semaphore);
}
VKAPI_ATTR VkResult VKAPI_CALL on_create_fence(VkDevice, const VkFenceCreateInfo* info,
                                               const VkAllocationCallbacks* allocator,
                                               VkFence* fence) {
    // The flags are not checked here because create_fence reads the signalled bit from them.
    expect(info->sType == VK_STRUCTURE_TYPE_FENCE_CREATE_INFO && info->pNext == nullptr,
           "fence create info has a wrong type or a next structure");
    expect(allocator == nullptr, "allocation callbacks given");
    return active->create_fence(*info, fence);
}
VKAPI_ATTR void VKAPI_CALL on_destroy_fence(VkDevice, VkFence fence, const VkAllocationCallbacks*) {
    active->destroy_fence(fence);
}
VKAPI_ATTR VkResult VKAPI_CALL on_wait_for_fences(VkDevice, std::uint32_t count,
                                                  const VkFence* fences, VkBool32 wait_all,
                                                  std::uint64_t timeout) {
    expect(count == 1 && wait_all == VK_TRUE, "fence wait is not for one fence, all of it");
    expect(timeout == UINT64_MAX, "fence wait has a timeout");
    return active->wait_for_fences(count, fences);
}
VKAPI_ATTR VkResult VKAPI_CALL on_reset_fences(VkDevice, std::uint32_t count,
                                               const VkFence* fences) {
    expect(count == 1, "reset of more than one fence");
    return active->reset_fences(count, fences);
}
VKAPI_ATTR VkResult VKAPI_CALL on_acquire_next_image(VkDevice, VkSwapchainKHR swapchain,
                                                     std::uint64_t timeout, VkSemaphore semaphore,
                                                     VkFence fence, std::uint32_t* image_index) {
    expect(timeout == UINT64_MAX, "acquisition has a timeout");
    expect(fence == VK_NULL_HANDLE, "acquisition signals a fence");
    return active->acquire_next_image(swapchain, semaphore, image_index);
}
VKAPI_ATTR VkResult VKAPI_CALL on_queue_present(VkQueue, const VkPresentInfoKHR* info) {
    expect(info->sType == VK_STRUCTURE_TYPE_PRESENT_INFO_KHR && info->pNext == nullptr,
           "present info has a wrong type or a next structure");
    expect(info->waitSemaphoreCount == 1 && info->swapchainCount == 1,
           "presentation is not of one image after one semaphore");
    expect(info->pResults == nullptr, "presentation asks for per-swapchain results");
    return active->queue_present(*info);
}
VKAPI_ATTR VkResult VKAPI_CALL on_device_wait_idle(VkDevice) {
    return active->device_wait_idle();
}
VKAPI_ATTR VkResult VKAPI_CALL on_surface_capabilities(VkPhysicalDevice, VkSurfaceKHR,
                                                       VkSurfaceCapabilitiesKHR* capabilities) {
    return active->surface_capabilities(capabilities);
}
VKAPI_ATTR void VKAPI_CALL on_queue_family_properties(VkPhysicalDevice, std::uint32_t* count,
                                                      VkQueueFamilyProperties* properties) {
    // Vulkan's enumerations are called twice, first without an array to get the count and then
    // with one to fill. The guard covers the first call and an array of zero elements.
    if (properties != nullptr && *count >= 1) {
        // One family with one graphics queue. As on_surface_support says yes to any family, it
        // serves for presentation too.
        properties[0] = VkQueueFamilyProperties{VK_QUEUE_GRAPHICS_BIT, 1, 0, {1, 1, 1}};
    }
    *count = 1;
}
VKAPI_ATTR VkResult VKAPI_CALL on_surface_support(VkPhysicalDevice, std::uint32_t, VkSurfaceKHR,
                                                  VkBool32* supported) {
    *supported = VK_TRUE;
    return VK_SUCCESS;
}
VKAPI_ATTR VkResult VKAPI_CALL on_surface_formats(VkPhysicalDevice, VkSurfaceKHR,
                                                  std::uint32_t* count,
                                                  VkSurfaceFormatKHR* formats) {
    if (formats != nullptr && *count >= 1) {
        formats[0] = {VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    }
    *count = 1;
    return VK_SUCCESS;
}
VKAPI_ATTR VkResult VKAPI_CALL on_present_modes(VkPhysicalDevice, VkSurfaceKHR,
                                                std::uint32_t* count, VkPresentModeKHR* modes) {
    if (modes != nullptr && *count >= 1) {
        // FIFO is the one present mode that Vulkan requires of an implementation, so code that
        // prefers another has to fall back to it here.
        modes[0] = VK_PRESENT_MODE_FIFO_KHR;
    }
    *count = 1;
    return VK_SUCCESS;
}
VKAPI_ATTR VkResult VKAPI_CALL on_create_swapchain(VkDevice, const VkSwapchainCreateInfoKHR* info,
                                                   const VkAllocationCallbacks*,
                                                   VkSwapchainKHR* swapchain) {
    return active->create_swapchain(*info, swapchain);
}
VKAPI_ATTR void VKAPI_CALL on_destroy_swapchain(VkDevice, VkSwapchainKHR swapchain,
                                                const VkAllocationCallbacks*) {
    active->destroy_swapchain(swapchain);
}
VKAPI_ATTR VkResult VKAPI_CALL on_swapchain_images(VkDevice, VkSwapchainKHR swapchain,
                                                   std::uint32_t* count, VkImage* images) {
    return active->swapchain_images(swapchain, count, images);
}
VKAPI_ATTR VkResult VKAPI_CALL on_create_image_view(VkDevice, const VkImageViewCreateInfo*,
                                                    const VkAllocationCallbacks*,
                                                    VkImageView* view) {
    return active->create_image_view(view);
}
VKAPI_ATTR void VKAPI_CALL on_destroy_image_view(VkDevice, VkImageView view,
                                                 const VkAllocationCallbacks*) {
    active->destroy_image_view(view);
}

}  // namespace

ScriptedDevice::ScriptedDevice() {
    active = this;
}
ScriptedDevice::~ScriptedDevice() {
    active = nullptr;
}

// Fills the tables with the entry points above. If the synchronizer or the swapchain code starts
// to use another Vulkan function, it needs an entry point and an assignment here. The handle
// numbers just have to be non-null, as the model does not read memory through them.
DeviceContext ScriptedDevice::context() const {
    DeviceContext context;
    context.instance = as_handle<VkInstance>(0x10);
    context.surface = as_handle<VkSurfaceKHR>(0x20);
    context.physical_device = as_handle<VkPhysicalDevice>(0x30);
    context.logical_device = as_handle<VkDevice>(0x40);
    context.graphics_queue = as_handle<VkQueue>(0x50);
    context.present_queue = as_handle<VkQueue>(0x50);
    context.vki.vkGetPhysicalDeviceSurfaceCapabilitiesKHR = on_surface_capabilities;
    context.vki.vkGetPhysicalDeviceQueueFamilyProperties = on_queue_family_properties;
    context.vki.vkGetPhysicalDeviceSurfaceSupportKHR = on_surface_support;
    context.vki.vkGetPhysicalDeviceSurfaceFormatsKHR = on_surface_formats;
    context.vki.vkGetPhysicalDeviceSurfacePresentModesKHR = on_present_modes;
    context.vkd.vkCreateSemaphore = on_create_semaphore;
    context.vkd.vkDestroySemaphore = on_destroy_semaphore;
    context.vkd.vkCreateFence = on_create_fence;
    context.vkd.vkDestroyFence = on_destroy_fence;
    context.vkd.vkWaitForFences = on_wait_for_fences;
    context.vkd.vkResetFences = on_reset_fences;
    context.vkd.vkAcquireNextImageKHR = on_acquire_next_image;
    context.vkd.vkQueuePresentKHR = on_queue_present;
    context.vkd.vkDeviceWaitIdle = on_device_wait_idle;
    context.vkd.vkCreateSwapchainKHR = on_create_swapchain;
    context.vkd.vkDestroySwapchainKHR = on_destroy_swapchain;
    context.vkd.vkGetSwapchainImagesKHR = on_swapchain_images;
    context.vkd.vkCreateImageView = on_create_image_view;
    context.vkd.vkDestroyImageView = on_destroy_image_view;
    return context;
}

std::vector<std::string> ScriptedDevice::call_names() const {
    std::vector<std::string> names;
    names.reserve(calls.size());
    for (const Call& call : calls) {
        names.push_back(call.name);
    }
    return names;
}

bool ScriptedDevice::called(const std::string& name) const {
    return count(name) > 0;
}

std::size_t ScriptedDevice::count(const std::string& name) const {
    return static_cast<std::size_t>(std::ranges::count(calls, name, &Call::name));
}

// Returns calls.size() if there is no such call. An absent call therefore compares as later than
// any recorded one, so a test of order should also check that both calls were made.
std::size_t ScriptedDevice::first(const std::string& name) const {
    const auto found = std::ranges::find(calls, name, &Call::name);
    return static_cast<std::size_t>(found - calls.begin());
}

// Uses find because operator[] would add an entry. A fence that is unknown or destroyed counts as
// not signalled.
bool ScriptedDevice::fence_signalled(VkFence fence) const {
    const auto found = fences_.find(raw(fence));
    return found != fences_.end() && found->second.signalled;
}

// Matches the text stored at creation, which is semaphore, fence, swapchain or view; another
// spelling gives zero.
std::size_t ScriptedDevice::live(const std::string& kind) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(live_, [&](const auto& entry) { return entry.second == kind; }));
}

// One counter serves every kind of object, so live_ can hold them all in one map without two kinds
// sharing a number.
std::uint64_t ScriptedDevice::next_handle() {
    return handle_counter_++;
}

// One budget for semaphores and fences together. UINT32_MAX means no limit and is not counted
// down. With 2, two creations pass and leave 0, so the third and all later ones fail.
bool ScriptedDevice::creation_allowed() {
    if (creations_before_failure == 0) {
        return false;
    }
    if (creations_before_failure != UINT32_MAX) {
        --creations_before_failure;
    }
    return true;
}

VkResult ScriptedDevice::create_semaphore(VkSemaphore* semaphore) {
    calls.push_back({"create_semaphore", 0});
    if (!creation_allowed()) {
        // Fences fail with the host memory error instead, so a test can tell from the result which
        // kind of creation was refused.
        return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    }
    const std::uint64_t handle = next_handle();
    semaphores_[handle] = SemaphoreState::unsignalled;
    live_[handle] = "semaphore";
    *semaphore = as_handle<VkSemaphore>(handle);
    return VK_SUCCESS;
}

void ScriptedDevice::destroy_semaphore(VkSemaphore semaphore) {
    calls.push_back({"destroy_semaphore", raw(semaphore)});
    if (live_.erase(raw(semaphore)) == 0) {
        violations.push_back("destroyed a semaphore that is not alive");
    }
    // A presentation holds its semaphore until its image is acquired again or the device has gone
    // idle; destroying it earlier is recorded.
    if (semaphores_[raw(semaphore)] == SemaphoreState::held_by_presentation) {
        violations.push_back("destroyed a semaphore a presentation still waits on");
    }
    semaphores_.erase(raw(semaphore));
}

VkResult ScriptedDevice::create_fence(const VkFenceCreateInfo& info, VkFence* fence) {
    calls.push_back({"create_fence", 0});
    if (!creation_allowed()) {
        return VK_ERROR_OUT_OF_HOST_MEMORY;
    }
    const std::uint64_t handle = next_handle();
    // The first value says whether the fence is signalled, the second whether submitted work is
    // going to signal it. A fence created signalled lets a wait pass before there has been a
    // submission.
    fences_[handle] = {(info.flags & VK_FENCE_CREATE_SIGNALED_BIT) != 0, false};
    live_[handle] = "fence";
    *fence = as_handle<VkFence>(handle);
    return VK_SUCCESS;
}

void ScriptedDevice::destroy_fence(VkFence fence) {
    calls.push_back({"destroy_fence", raw(fence)});
    if (live_.erase(raw(fence)) == 0) {
        violations.push_back("destroyed a fence that is not alive");
    }
    fences_.erase(raw(fence));
}

// A scripted result other than VK_SUCCESS is returned at once and leaves the fences as they were.
// A scripted VK_SUCCESS just uses up its place: with VK_SUCCESS, VK_TIMEOUT queued, the first wait
// runs as usual and the second returns the timeout.
VkResult ScriptedDevice::wait_for_fences(std::uint32_t count_, const VkFence* fences) {
    if (!fence_waits.empty()) {
        const VkResult scripted = fence_waits.front();
        fence_waits.pop_front();
        if (scripted != VK_SUCCESS) {
            calls.push_back({"wait_fence_answered", raw(fences[0])});
            return scripted;
        }
    }
    for (std::uint32_t i = 0; i < count_; ++i) {
        FenceState& state = fences_[raw(fences[i])];
        if (state.signalled) {
            calls.push_back({"wait_fence", raw(fences[i])});
        } else if (state.pending) {
            // The model's GPU finishes the work the moment the CPU waits for it.
            calls.push_back({"wait_fence_blocked", raw(fences[i])});
            state = {true, false};
        } else {
            // A real wait without a timeout would hang here. The model records it and returns
            // success, so the test can end.
            violations.push_back("waited for a fence that nothing will signal");
        }
    }
    return VK_SUCCESS;
}

VkResult ScriptedDevice::reset_fences(std::uint32_t count_, const VkFence* fences) {
    // Unlike the queue of wait results, this one stays in force for every reset until the test
    // changes it.
    if (reset_fences_result != VK_SUCCESS) {
        calls.push_back({"reset_fence_failed", raw(fences[0])});
        return reset_fences_result;
    }
    for (std::uint32_t i = 0; i < count_; ++i) {
        calls.push_back({"reset_fence", raw(fences[i])});
        FenceState& state = fences_[raw(fences[i])];
        // Work still running would signal the fence after the reset, and a later wait could then
        // pass for the wrong submission.
        if (state.pending) {
            violations.push_back("reset a fence whose submission is still running");
        }
        state.signalled = false;
    }
    return VK_SUCCESS;
}

// Frees the semaphores that presentations of this image waited on. erase returns the next element,
// so the iterator is advanced by hand in the other branch only.
void ScriptedDevice::release_presentation_holds(std::uint32_t image_index) {
    for (auto it = held_for_image_.begin(); it != held_for_image_.end();) {
        if (it->second == image_index) {
            semaphores_[it->first] = SemaphoreState::unsignalled;
            it = held_for_image_.erase(it);
        } else {
            ++it;
        }
    }
}

VkResult ScriptedDevice::acquire_next_image(VkSwapchainKHR swapchain, VkSemaphore semaphore,
                                            std::uint32_t* image_index) {
    calls.push_back({"acquire", raw(semaphore)});
    // Without a script the images come round in turn. A scripted index moves the turn as well:
    // after image 1 of three, the next unscripted acquisition gets image 2.
    Acquisition next{VK_SUCCESS, next_image_};
    if (!acquisitions.empty()) {
        next = acquisitions.front();
        acquisitions.pop_front();
    }
    // Vulkan's error results are negative. VK_SUBOPTIMAL_KHR is positive, so it goes on and
    // delivers an image, while an error leaves the semaphore and the turn untouched.
    if (next.result < 0) {
        return next.result;
    }
    const std::uint32_t image_count = swapchain_images_[raw(swapchain)];
    // A swapchain that is not in the map reads as having zero images, so any index is refused
    // here, before the modulo below could divide by zero.
    if (next.image_index >= image_count) {
        violations.push_back("script acquired an image the swapchain does not have");
        return VK_ERROR_DEVICE_LOST;
    }
    next_image_ = (next.image_index + 1) % image_count;
    // The image is back: whatever its last presentation waited on has been consumed.
    release_presentation_holds(next.image_index);
    // A submission must have consumed the semaphore since its last acquisition, or it would be
    // signalled twice.
    if (semaphores_[raw(semaphore)] != SemaphoreState::unsignalled) {
        violations.push_back("acquisition signals a semaphore that is in use");
    }
    semaphores_[raw(semaphore)] = SemaphoreState::signalled;
    *image_index = next.image_index;
    return next.result;
}

VkResult ScriptedDevice::queue_present(const VkPresentInfoKHR& info) {
    calls.push_back({"present", info.pImageIndices[0]});
    for (std::uint32_t i = 0; i < info.waitSemaphoreCount; ++i) {
        const std::uint64_t semaphore = raw(info.pWaitSemaphores[i]);
        if (semaphores_[semaphore] != SemaphoreState::signalled) {
            violations.push_back("presentation waits on a semaphore nothing signals");
        }
        // The state changes before the scripted result is looked at, so a presentation that
        // reports an error holds its semaphore as well.
        semaphores_[semaphore] = SemaphoreState::held_by_presentation;
        held_for_image_[semaphore] = info.pImageIndices[0];
    }
    VkResult result = VK_SUCCESS;
    if (!presentations.empty()) {
        result = presentations.front();
        presentations.pop_front();
    }
    return result;
}

// The model's queue submission, called from RecordingRenderer::render. Waits are handled before
// signals, and signals take effect at once, so a presentation can follow directly. The fence stays
// pending until a wait or an idle device completes it.
void ScriptedDevice::submit(std::span<const VkSemaphore> waits,
                            std::span<const VkSemaphore> signals, VkFence fence) {
    for (const VkSemaphore semaphore : waits) {
        if (semaphores_[raw(semaphore)] != SemaphoreState::signalled) {
            violations.push_back("submission waits on a semaphore nothing signals");
        }
        semaphores_[raw(semaphore)] = SemaphoreState::unsignalled;
    }
    for (const VkSemaphore semaphore : signals) {
        if (semaphores_[raw(semaphore)] != SemaphoreState::unsignalled) {
            violations.push_back("submission signals a semaphore that is in use");
        }
        semaphores_[raw(semaphore)] = SemaphoreState::signalled;
    }
    FenceState& state = fences_[raw(fence)];
    // The fence must be unsignalled with no work pending, so a reset has to come between the wait
    // for the last submission and this one.
    if (state.signalled || state.pending) {
        violations.push_back("submitted with a fence that is not reset");
    }
    state = {false, true};
}

VkResult ScriptedDevice::device_wait_idle() {
    calls.push_back({"device_wait_idle", 0});
    // On failure no work is completed and no semaphore is released, though the call is in the log.
    if (device_wait_idle_result != VK_SUCCESS) {
        return device_wait_idle_result;
    }
    // An idle device has finished its pending work, so those fences become signalled. A fence that
    // was reset but not submitted stays unsignalled.
    for (auto& [handle, state] : fences_) {
        if (state.pending) {
            state = {true, false};
        }
    }
    // The model counts presentations as finished too, so their semaphores can be destroyed after
    // this call.
    for (const auto& [semaphore, image] : held_for_image_) {
        semaphores_[semaphore] = SemaphoreState::unsignalled;
    }
    held_for_image_.clear();
    return VK_SUCCESS;
}

VkResult ScriptedDevice::surface_capabilities(VkSurfaceCapabilitiesKHR* capabilities) const {
    *capabilities = VkSurfaceCapabilitiesKHR{};
    capabilities->minImageCount = 2;
    // Zero means in Vulkan that there is no upper limit on the image count.
    capabilities->maxImageCount = 0;
    capabilities->currentExtent = current_extent;
    capabilities->minImageExtent = {1, 1};
    capabilities->maxImageExtent = {4096, 4096};
    capabilities->maxImageArrayLayers = 1;
    capabilities->supportedTransforms = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    capabilities->currentTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    capabilities->supportedCompositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    capabilities->supportedUsageFlags = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    return VK_SUCCESS;
}

VkResult ScriptedDevice::create_swapchain(const VkSwapchainCreateInfoKHR& info,
                                          VkSwapchainKHR* swapchain) {
    calls.push_back({"create_swapchain", 0});
    // The checks come before the scripted result, so wrong use is recorded even for a creation
    // that then fails.
    if (info.imageExtent.width == 0 || info.imageExtent.height == 0) {
        violations.push_back("created a swapchain with a zero extent");
    }
    if (info.oldSwapchain != VK_NULL_HANDLE) {
        violations.push_back("created a swapchain from an old one");
    }
    if (live("swapchain") != 0) {
        violations.push_back("created a swapchain while another one is alive");
    }
    if (create_swapchain_result != VK_SUCCESS) {
        return create_swapchain_result;
    }
    const std::uint64_t handle = next_handle();
    live_[handle] = "swapchain";
    // The count is fixed at creation, so changing swapchain_image_count affects later swapchains
    // and not this one.
    swapchain_images_[handle] = swapchain_image_count;
    *swapchain = as_handle<VkSwapchainKHR>(handle);
    return VK_SUCCESS;
}

void ScriptedDevice::destroy_swapchain(VkSwapchainKHR swapchain) {
    calls.push_back({"destroy_swapchain", raw(swapchain)});
    // Views refer to the swapchain's images and have to go first. The check counts live views of
    // any swapchain, which suits a model where a second live swapchain is itself recorded as wrong
    // use.
    if (live("view") != 0) {
        violations.push_back("destroyed a swapchain before its image views");
    }
    if (live_.erase(raw(swapchain)) == 0) {
        violations.push_back("destroyed a swapchain that is not alive");
    }
}

VkResult ScriptedDevice::swapchain_images(VkSwapchainKHR swapchain, std::uint32_t* count_,
                                          VkImage* images) {
    const std::uint32_t image_count = swapchain_images_[raw(swapchain)];
    if (images != nullptr) {
        const std::uint32_t filled = std::min(*count_, image_count);
        for (std::uint32_t i = 0; i < filled; ++i) {
            // Derived from the swapchain's number, so that images of different swapchains differ:
            // swapchain 5 with three images gives 0x501 to 0x503.
            images[i] = as_handle<VkImage>(raw(swapchain) * 0x100 + i + 1);
        }
    }
    *count_ = image_count;
    return VK_SUCCESS;
}

// Neither logged nor counted against the creation budget. A view shows in live() and, once
// destroyed, in calls.
VkResult ScriptedDevice::create_image_view(VkImageView* view) {
    const std::uint64_t handle = next_handle();
    live_[handle] = "view";
    *view = as_handle<VkImageView>(handle);
    return VK_SUCCESS;
}

void ScriptedDevice::destroy_image_view(VkImageView view) {
    calls.push_back({"destroy_image_view", raw(view)});
    if (live_.erase(raw(view)) == 0) {
        violations.push_back("destroyed an image view that is not alive");
    }
}

Result<void> RecordingRenderer::create(const DeviceContext&, const SwapchainState& swapchain) {
    device_.calls.push_back({"create", swapchain.image_count()});
    return {};
}

void RecordingRenderer::destroy_swapchain_resources(const DeviceContext&) {
    device_.calls.push_back({"destroy_swapchain_resources", 0});
}

Result<void> RecordingRenderer::recreate_swapchain_resources(const DeviceContext&,
                                                             const SwapchainState& swapchain) {
    device_.calls.push_back({"recreate_swapchain_resources", swapchain.image_count()});
    // Set before the scripted error is returned, so a test sees the count of a failed attempt too.
    recreated_image_count = swapchain.image_count();
    if (recreate_error) {
        return fail(*recreate_error);
    }
    return {};
}

Result<void> RecordingRenderer::render(const FrameContext& frame) {
    device_.calls.push_back({"render", frame.image_index});
    // The semaphores are copied into the record's own vectors, so a test can read them after the
    // frame is over.
    frames.push_back({{frame.wait_semaphores.begin(), frame.wait_semaphores.end()},
                      {frame.signal_semaphores.begin(), frame.signal_semaphores.end()},
                      frame.image_index,
                      frame.fence,
                      frame.swapchain.swapchain});
    // Returns before submit, so after a scripted error the fence has no work pending that would
    // signal it, and the semaphores keep their state.
    if (render_error) {
        return fail(*render_error);
    }
    device_.submit(frame.wait_semaphores, frame.signal_semaphores, frame.fence);
    return {};
}

}  // namespace quillmere::vulkan::testing
