#include "vulkan/app/scene_renderer.hpp"

#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "vulkan/app/attachments.hpp"
#include "vulkan/app/buffers.hpp"
#include "vulkan/app/command_buffers.hpp"
#include "vulkan/app/cube_mesh.hpp"
#include "vulkan/app/descriptor_set_layout.hpp"
#include "vulkan/app/descriptors.hpp"
#include "vulkan/app/frame_recording.hpp"
#include "vulkan/app/framebuffers.hpp"
#include "vulkan/app/pipeline.hpp"
#include "vulkan/app/render_pass.hpp"
#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/update_scene.hpp"

namespace quillmere::vulkan {

namespace {

// Hands a made object to `store`, or passes the error on.
template <typename T, typename Store>
Result<void> keep(Result<T> made, Store store) {
    if (!made) {
        return std::unexpected(std::move(made.error()));
    }
    store(std::move(*made));
    return {};
}

}  // namespace

SceneRenderer::SceneRenderer(const platform::Clock& clock, unsigned scene_threads)
    : clock_(clock),
      scene_threads_(scene_threads),
      scene_(scene::SceneState::starting_at(clock.now())) {}

// --- Lifecycle --------------------------------------------------------------------------------

Result<void> SceneRenderer::make_scene_update() {
    Result<scene::ParallelSceneUpdate> update = scene::ParallelSceneUpdate::create(scene_threads_);
    if (!update) {
        return fail(update.error().context("could not set up the scene update"));
    }
    scene_update_.emplace(std::move(*update));
    try {
        // The longest list a frame can make, so that no frame has to grow it.
        scene_.instances.reserve(scene::MAX_INSTANCES);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory for the scene's instance records");
    }
    return {};
}

Result<void> SceneRenderer::create(const DeviceContext& device, const SwapchainState& swapchain) {
    if (auto made = make_scene_update(); !made) {
        return made;
    }
    long_lived_.msaa_samples = get_max_msaa_samples(device);
    return make_objects(device, swapchain, Objects::all);
}

Result<void> SceneRenderer::recreate_swapchain_resources(const DeviceContext& device,
                                                         const SwapchainState& swapchain) {
    return make_objects(device, swapchain, Objects::per_swapchain);
}

Result<void> SceneRenderer::make_objects(const DeviceContext& device,
                                         const SwapchainState& swapchain, Objects objects) {
    const bool all = objects == Objects::all;
    if (auto made = make_render_pass(device, swapchain); !made) {
        return made;
    }
    if (all) {
        if (auto made = make_descriptor_set_layout(device); !made) {
            return made;
        }
    }
    if (auto made = make_pipeline(device, swapchain); !made) {
        return made;
    }
    if (all) {
        if (auto made = make_command_pool(device); !made) {
            return made;
        }
    }
    if (auto made = make_color_resources(device, swapchain); !made) {
        return made;
    }
    if (auto made = make_depth_resources(device, swapchain); !made) {
        return made;
    }
    if (auto made = make_framebuffers(device, swapchain); !made) {
        return made;
    }
    if (all) {
        long_lived_.index_count = static_cast<std::uint32_t>(CUBE_INDEX_COUNT);
        scene_.glyph_text = scene::build_glyph_text();
        if (auto made = make_mesh(device); !made) {
            return made;
        }
    }
    if (auto made = make_per_image_descriptors(device, swapchain); !made) {
        return made;
    }
    return make_command_buffers(device);
}

// The device is idle. The fields are emptied, so that a rebuild that fails part way leaves only
// live handles in them, and a later destroy releases those and nothing twice.
void SceneRenderer::destroy_swapchain_resources(const DeviceContext& device) {
    SwapchainResources& s = swapchain_;
    free_command_buffers(device, long_lived_.command_pool, s.command_buffers);
    destroy_descriptor_pool(device, s.descriptor_pool);
    destroy_per_image_buffers(device, s.uniform_buffers, s.uniform_buffers_memory);
    destroy_per_image_buffers(device, s.storage_buffers, s.storage_buffers_memory);
    destroy_attachment(device, s.depth_image_view, s.depth_image, s.depth_image_memory);
    destroy_attachment(device, s.color_image_view, s.color_image, s.color_image_memory);
    destroy_framebuffers(device, s.framebuffers);
    destroy_graphics_pipeline(device, s.pipeline, s.pipeline_layout);
    destroy_render_pass(device, s.render_pass);
    s = SwapchainResources{};
}

// The device is idle and the swapchain already gone.
void SceneRenderer::destroy(const DeviceContext& device) {
    destroy_swapchain_resources(device);
    destroy_descriptor_set_layout(device, long_lived_.descriptor_set_layout);
    destroy_command_pool(device, long_lived_.command_pool);
    destroy_buffer(device, long_lived_.vertex_buffer, long_lived_.vertex_buffer_memory);
    destroy_buffer(device, long_lived_.index_buffer, long_lived_.index_buffer_memory);
}

// --- Frame ------------------------------------------------------------------------------------

void SceneRenderer::advance_scene(VkExtent2D extent) {
    static_cast<void>(scene_update_->update(scene_, extent.width, extent.height, clock_));
    scene::record_instance_count(scene_);
}

Result<void> SceneRenderer::render(const FrameContext& frame) {
    const DeviceContext& device = frame.device;
    const auto image = static_cast<std::size_t>(frame.image_index);
    const VkExtent2D extent = frame.swapchain.extent;
    const FrameTimestamps* timestamps = timing_ != nullptr ? timing_->timestamps : nullptr;
    if (timestamps != nullptr && image >= timestamps->slot_count) {
        return fail("The timestamp pool has " + std::to_string(timestamps->slot_count) +
                    " slots, too few for swapchain image " + std::to_string(image));
    }
    const platform::Clock* meter = timing_ != nullptr ? timing_->clock : nullptr;
    const auto read_meter = [meter] {
        return meter != nullptr ? meter->now() : platform::Instant{};
    };

    const platform::Instant started = read_meter();
    const scene::UniformBufferObject uniform =
        scene_update_->update(scene_, extent.width, extent.height, clock_);
    const platform::Instant updated = read_meter();
    if (auto written = write_uniform(device, swapchain_.uniform_buffers_memory[image], uniform);
        !written) {
        return written;
    }
    if (auto written =
            write_instances(device, swapchain_.storage_buffers_memory[image], scene_.instances);
        !written) {
        return written;
    }
    scene::record_instance_count(scene_);
    const platform::Instant copied = read_meter();

    const VkCommandBuffer command_buffer = swapchain_.command_buffers[image];
    const FrameDraw draw{
        .render_pass = swapchain_.render_pass,
        .framebuffer = swapchain_.framebuffers[image],
        .extent = extent,
        .pipeline = swapchain_.pipeline,
        .pipeline_layout = swapchain_.pipeline_layout,
        .vertex_buffer = long_lived_.vertex_buffer,
        .index_buffer = long_lived_.index_buffer,
        .index_count = long_lived_.index_count,
        .descriptor_set = swapchain_.descriptor_sets[image],
        .instance_count = static_cast<std::uint32_t>(scene_.instances.size()),
        .timestamps = timestamps,
        .timestamp_slot = static_cast<std::uint32_t>(image),
    };
    if (auto recorded = record_frame(device, command_buffer, draw); !recorded) {
        return recorded;
    }
    auto submitted = submit_frame(device, command_buffer, frame.wait_semaphores,
                                  frame.signal_semaphores, frame.fence);
    if (timing_ != nullptr) {
        const platform::Instant finished = read_meter();
        timing_->last = FrameCpuTimes{
            .update_ns = updated.nanoseconds - started.nanoseconds,
            .copy_ns = copied.nanoseconds - updated.nanoseconds,
            .record_ns = finished.nanoseconds - copied.nanoseconds,
        };
    }
    return submitted;
}

// --- Steps ------------------------------------------------------------------------------------

Result<void> SceneRenderer::make_render_pass(const DeviceContext& device,
                                             const SwapchainState& swapchain) {
    return keep(create_render_pass(device, swapchain.format, long_lived_.msaa_samples,
                                   swapchain.drawn_image_layout),
                [&](VkRenderPass made) { swapchain_.render_pass = made; });
}

Result<void> SceneRenderer::make_descriptor_set_layout(const DeviceContext& device) {
    return keep(create_descriptor_set_layout(device),
                [&](VkDescriptorSetLayout made) { long_lived_.descriptor_set_layout = made; });
}

Result<void> SceneRenderer::make_pipeline(const DeviceContext& device,
                                          const SwapchainState& swapchain) {
    return keep(
        create_graphics_pipeline(device, swapchain.extent, swapchain_.render_pass,
                                 long_lived_.descriptor_set_layout, long_lived_.msaa_samples),
        [&](GraphicsPipeline made) {
            swapchain_.pipeline_layout = made.layout;
            swapchain_.pipeline = made.pipeline;
        });
}

Result<void> SceneRenderer::make_command_pool(const DeviceContext& device) {
    return keep(create_command_pool(device),
                [&](VkCommandPool made) { long_lived_.command_pool = made; });
}

Result<void> SceneRenderer::make_color_resources(const DeviceContext& device,
                                                 const SwapchainState& swapchain) {
    return keep(create_color_resources(device, swapchain.extent, swapchain.format,
                                       long_lived_.msaa_samples),
                [&](AttachmentImage made) {
                    swapchain_.color_image = made.image;
                    swapchain_.color_image_memory = made.memory;
                    swapchain_.color_image_view = made.view;
                });
}

Result<void> SceneRenderer::make_depth_resources(const DeviceContext& device,
                                                 const SwapchainState& swapchain) {
    return keep(create_depth_resources(device, swapchain.extent, long_lived_.msaa_samples),
                [&](AttachmentImage made) {
                    swapchain_.depth_image = made.image;
                    swapchain_.depth_image_memory = made.memory;
                    swapchain_.depth_image_view = made.view;
                });
}

Result<void> SceneRenderer::make_framebuffers(const DeviceContext& device,
                                              const SwapchainState& swapchain) {
    return keep(
        create_framebuffers(device, swapchain_.render_pass, swapchain.extent,
                            swapchain_.color_image_view, swapchain_.depth_image_view,
                            swapchain.image_views),
        [&](std::vector<VkFramebuffer> made) { swapchain_.framebuffers = std::move(made); });
}

Result<void> SceneRenderer::make_mesh(const DeviceContext& device) {
    return keep(upload_cube_mesh(device, long_lived_.command_pool), [&](MeshBuffers made) {
        long_lived_.vertex_buffer = made.vertices.buffer;
        long_lived_.vertex_buffer_memory = made.vertices.memory;
        long_lived_.index_buffer = made.indices.buffer;
        long_lived_.index_buffer_memory = made.indices.memory;
    });
}

// Uniform buffers, then storage buffers, then the pool, then the sets; the old lists' handles were
// destroyed with the previous swapchain, so the lists are replaced whole.
Result<void> SceneRenderer::make_per_image_descriptors(const DeviceContext& device,
                                                       const SwapchainState& swapchain) {
    const std::size_t count = swapchain.image_count();
    auto uniforms = create_uniform_buffers(device, count);
    if (!uniforms) {
        return std::unexpected(uniforms.error());
    }
    swapchain_.uniform_buffers = std::move(uniforms->buffers);
    swapchain_.uniform_buffers_memory = std::move(uniforms->memory);

    auto storage = create_storage_buffers(device, count);
    if (!storage) {
        return std::unexpected(storage.error());
    }
    swapchain_.storage_buffers = std::move(storage->buffers);
    swapchain_.storage_buffers_memory = std::move(storage->memory);

    const auto pool = create_descriptor_pool(device, count);
    if (!pool) {
        return std::unexpected(pool.error());
    }
    swapchain_.descriptor_pool = *pool;

    return keep(
        create_descriptor_sets(device, swapchain_.descriptor_pool,
                               long_lived_.descriptor_set_layout, swapchain_.uniform_buffers,
                               swapchain_.storage_buffers),
        [&](std::vector<VkDescriptorSet> made) { swapchain_.descriptor_sets = std::move(made); });
}

// One per framebuffer, so one per swapchain image.
Result<void> SceneRenderer::make_command_buffers(const DeviceContext& device) {
    return keep(
        allocate_command_buffers(device, long_lived_.command_pool, swapchain_.framebuffers.size()),
        [&](std::vector<VkCommandBuffer> made) { swapchain_.command_buffers = std::move(made); });
}

}  // namespace quillmere::vulkan
