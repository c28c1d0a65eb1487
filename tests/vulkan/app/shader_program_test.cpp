// The two SPIR-V modules the executable carries: valid for Vulkan 1.0, and with the interface the
// pipeline and the CPU-side records rely on.
#include <cstddef>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <unistd.h>

#include <gtest/gtest.h>

#include "spirv_disassembly.hpp"
#include "vulkan/app/descriptor_set_layout.hpp"
#include "vulkan/app/scene/scene_records.hpp"
#include "vulkan/app/shader_code.hpp"
#include "vulkan/app/vertex_input.hpp"

namespace quillmere::vulkan {
namespace {

using test::Disassembly;

// Writes the carried bytes where the SPIR-V tools can read them. CTest runs the cases of this
// file as parallel processes, so each process writes a file of its own.
std::string write_module(std::string_view name, std::span<const std::byte> code) {
    const std::string path =
        ::testing::TempDir() + std::string(name) + "." + std::to_string(::getpid()) + ".spv";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(code.data()),
               static_cast<std::streamsize>(code.size()));
    return path;
}

struct Program {
    const char* name;
    std::span<const std::byte> (*code)();
};
constexpr Program PROGRAMS[] = {{"scene.vert.spv", scene_vertex_program},
                                {"scene.frag.spv", scene_fragment_program}};

TEST(ShaderPrograms, PassTheValidatorForVulkan10) {
    for (const Program& program : PROGRAMS) {
        const std::string path = write_module(program.name, program.code());
        const auto validated =
            test::run_command(std::string(QUILLMERE_SPIRV_VAL) + " --target-env vulkan1.0 " + path);
        EXPECT_EQ(validated.status, 0) << program.name << ":\n" << validated.output;
    }
}

Disassembly disassemble(const Program& program) {
    const std::string path = write_module(program.name, program.code());
    const auto listed = test::run_command(std::string(QUILLMERE_SPIRV_DIS) + " " + path);
    EXPECT_EQ(listed.status, 0) << listed.output;
    return test::parse_disassembly(listed.output);
}

class ShaderInterface : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        vertex = new Disassembly(disassemble(PROGRAMS[0]));
        fragment = new Disassembly(disassemble(PROGRAMS[1]));
    }
    static void TearDownTestSuite() {
        delete vertex;
        delete fragment;
    }

    // The user-defined (located) variables of one storage class, as location -> (name, type).
    static std::map<int, std::pair<std::string, std::string>> located(const Disassembly& program,
                                                                      std::string_view storage) {
        std::map<int, std::pair<std::string, std::string>> found;
        for (const auto& [id, variable] : program.variables) {
            const auto location = program.decoration(id, "Location");
            if (variable.storage_class == storage && location) {
                found[std::stoi(*location)] = {id, variable.type};
            }
        }
        return found;
    }

    static inline Disassembly* vertex = nullptr;
    static inline Disassembly* fragment = nullptr;
};

TEST_F(ShaderInterface, ModulesAreSpirv10WithMainEntryPoints) {
    EXPECT_EQ(vertex->version, "1.0");
    EXPECT_EQ(fragment->version, "1.0");
    ASSERT_GE(vertex->entry_point.size(), 3u);
    EXPECT_EQ(vertex->entry_point[0], "Vertex");
    EXPECT_EQ(vertex->entry_point[2], "\"main\"");
    ASSERT_GE(fragment->entry_point.size(), 3u);
    EXPECT_EQ(fragment->entry_point[0], "Fragment");
    EXPECT_EQ(fragment->entry_point[2], "\"main\"");
    EXPECT_EQ(fragment->execution_modes, std::vector<std::string>{"OriginUpperLeft"});
}

using Located = std::map<int, std::pair<std::string, std::string>>;

TEST_F(ShaderInterface, VertexInputsAreTheFourVertexFields) {
    const Located expected{{0, {"inPosition", "vec3"}},
                           {1, {"inNormal", "vec3"}},
                           {2, {"inColor", "vec3"}},
                           {3, {"inTexCoord", "vec2"}}};
    EXPECT_EQ(located(*vertex, "Input"), expected);
    EXPECT_EQ(vertex->decoration("gl_InstanceIndex", "BuiltIn"), "InstanceIndex");
}

TEST_F(ShaderInterface, PipelineAttributesFeedEveryVertexInput) {
    const std::map<VkFormat, std::string> type_of_format{{VK_FORMAT_R32G32B32_SFLOAT, "vec3"},
                                                         {VK_FORMAT_R32G32_SFLOAT, "vec2"}};
    const Located inputs = located(*vertex, "Input");
    ASSERT_EQ(inputs.size(), SCENE_VERTEX_ATTRIBUTES.size());
    for (const VkVertexInputAttributeDescription& attribute : SCENE_VERTEX_ATTRIBUTES) {
        const auto input = inputs.find(static_cast<int>(attribute.location));
        ASSERT_NE(input, inputs.end()) << "location " << attribute.location;
        EXPECT_EQ(type_of_format.at(attribute.format), input->second.second) << input->second.first;
        EXPECT_EQ(attribute.binding, SCENE_VERTEX_BINDING.binding);
    }
    EXPECT_EQ(SCENE_VERTEX_BINDING.stride, 44u);
}

TEST_F(ShaderInterface, VertexOutputsMatchFragmentInputsLocationForLocation) {
    const Located expected{{0, {"fragColor", "vec3"}},        {1, {"fragTexCoord", "vec2"}},
                           {2, {"fragNormal", "vec3"}},       {3, {"fragLightPos", "vec4"}},
                           {4, {"fragViewPos", "vec4"}},      {5, {"fragLightRadius", "float"}},
                           {6, {"fragLightAmbient", "vec4"}}, {7, {"fragParams", "vec4"}}};
    EXPECT_EQ(located(*vertex, "Output"), expected);
    EXPECT_EQ(located(*fragment, "Input"), expected);
    // Smooth, perspective-correct interpolation: no qualifier on any of them.
    for (const auto& [location, variable] : expected) {
        for (const Disassembly* program : {vertex, fragment}) {
            EXPECT_FALSE(program->decoration(variable.first, "Flat"));
            EXPECT_FALSE(program->decoration(variable.first, "NoPerspective"));
        }
    }
    EXPECT_EQ(located(*fragment, "Output"), (Located{{0, {"outColor", "vec4"}}}));
}

TEST_F(ShaderInterface, DescriptorsAreBindingsZeroAndTwoOfSetZero) {
    std::set<std::pair<std::string, std::string>> bindings;
    for (const Disassembly* program : {vertex, fragment}) {
        for (const auto& [id, decorations] : program->decorations) {
            if (decorations.contains("Binding")) {
                bindings.insert({id, program->decoration(id, "DescriptorSet").value_or("?") + "." +
                                         decorations.at("Binding")});
            }
        }
    }
    const std::set<std::pair<std::string, std::string>> expected{
        {"ubo", "0." + std::to_string(UNIFORM_BINDING)},
        {"sbo", "0." + std::to_string(STORAGE_BINDING)}};
    EXPECT_EQ(bindings, expected);
    EXPECT_EQ(UNIFORM_BINDING, 0u);
    EXPECT_EQ(STORAGE_BINDING, 2u);
}

TEST_F(ShaderInterface, UniformBlockHasTheLayoutOfUniformBufferObject) {
    const Disassembly::Variable& ubo = vertex->variables.at("ubo");
    EXPECT_EQ(ubo.storage_class, "Uniform");
    EXPECT_EQ(ubo.type_id, "UniformBufferObject");
    EXPECT_TRUE(vertex->decoration(ubo.type_id, "Block"));
    const std::size_t offsets[] = {offsetof(scene::UniformBufferObject, view),
                                   offsetof(scene::UniformBufferObject, proj),
                                   offsetof(scene::UniformBufferObject, light_ambient),
                                   offsetof(scene::UniformBufferObject, light0_pos),
                                   offsetof(scene::UniformBufferObject, light0_color),
                                   offsetof(scene::UniformBufferObject, light0_radius)};
    for (int member = 0; member < 6; ++member) {
        EXPECT_EQ(vertex->member_decoration(ubo.type_id, member, "Offset"),
                  std::to_string(offsets[member]))
            << "member " << member;
    }
    for (const int matrix : {0, 1}) {
        EXPECT_TRUE(vertex->member_decoration(ubo.type_id, matrix, "ColMajor"));
        EXPECT_EQ(vertex->member_decoration(ubo.type_id, matrix, "MatrixStride"), "16");
    }
}

TEST_F(ShaderInterface, StorageBlockIsAReadOnlyArrayOfModelData) {
    const Disassembly::Variable& sbo = vertex->variables.at("sbo");
    // SPIR-V 1.0 spells a storage buffer as a Uniform block decorated BufferBlock.
    EXPECT_EQ(sbo.storage_class, "Uniform");
    EXPECT_EQ(sbo.type_id, "StorageBuffer");
    EXPECT_TRUE(vertex->decoration(sbo.type_id, "BufferBlock"));
    EXPECT_TRUE(vertex->member_decoration(sbo.type_id, 0, "NonWritable"));
    EXPECT_EQ(vertex->types.at("_runtimearr_ModelData"), "struct ModelData[]");
    EXPECT_EQ(vertex->decoration("_runtimearr_ModelData", "ArrayStride"),
              std::to_string(sizeof(scene::ModelData)));
    EXPECT_EQ(vertex->member_decoration("ModelData", 0, "Offset"),
              std::to_string(offsetof(scene::ModelData, model)));
    EXPECT_TRUE(vertex->member_decoration("ModelData", 0, "ColMajor"));
    EXPECT_EQ(vertex->member_decoration("ModelData", 0, "MatrixStride"), "16");
    EXPECT_EQ(vertex->member_decoration("ModelData", 1, "Offset"),
              std::to_string(offsetof(scene::ModelData, params)));
}

}  // namespace
}  // namespace quillmere::vulkan
