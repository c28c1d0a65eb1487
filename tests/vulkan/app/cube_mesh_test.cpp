// The cube every instance is drawn with, byte for byte and triangle by triangle.
#include "vulkan/app/cube_mesh.hpp"

#include <array>
#include <cstring>
#include <set>
#include <span>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

namespace quillmere::vulkan {
namespace {

struct ExpectedFace {
    std::array<float, 3> normal;
    std::array<float, 3> color;
    std::array<std::array<float, 3>, 4> corners;
};

constexpr std::array<ExpectedFace, 6> EXPECTED_FACES{{
    {{0, 0, 1}, {0.784f, 0.098f, 0.133f}, {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}}},
    {{-1, 0, 0}, {0.012f, 0.651f, 0.42f}, {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}}},
    {{1, 0, 0}, {0.953f, 0.675f, 0.0f}, {{{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}}},
    {{0, 0, -1}, {1.0f, 1.0f, 1.0f}, {{{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}}},
    {{0, 1, 0}, {0.161f, 0.42f, 0.667f}, {{{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}}},
    {{0, -1, 0}, {0.039f, 0.051f, 0.133f}, {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}}},
}};
constexpr std::array<std::array<float, 2>, 4> EXPECTED_TEX_COORDS{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

// Float k of the 44-byte record `index`, read from the bytes the GPU receives.
float record_float(std::span<const std::byte> bytes, std::size_t index, std::size_t k) {
    float value = 0;
    std::memcpy(&value, bytes.data() + 44 * index + 4 * k, sizeof value);
    return value;
}

TEST(CubeMesh, VertexBytesAreTheTwentyFourRecordsInFaceOrder) {
    const auto bytes = std::as_bytes(std::span(cube_vertices()));
    ASSERT_EQ(bytes.size(), 1056u);
    for (std::size_t face = 0; face < EXPECTED_FACES.size(); ++face) {
        const ExpectedFace& expected = EXPECTED_FACES[face];
        for (std::size_t corner = 0; corner < 4; ++corner) {
            const std::size_t v = 4 * face + corner;
            SCOPED_TRACE(testing::Message() << "vertex " << v);
            const std::array<float, 11> floats{expected.corners[corner][0],
                                               expected.corners[corner][1],
                                               expected.corners[corner][2],
                                               expected.normal[0],
                                               expected.normal[1],
                                               expected.normal[2],
                                               expected.color[0],
                                               expected.color[1],
                                               expected.color[2],
                                               EXPECTED_TEX_COORDS[corner][0],
                                               EXPECTED_TEX_COORDS[corner][1]};
            for (std::size_t k = 0; k < floats.size(); ++k) {
                EXPECT_EQ(record_float(bytes, v, k), floats[k]) << "float " << k;
            }
        }
    }
}

TEST(CubeMesh, IndexBytesAreThirtySixSixteenBitIndices) {
    EXPECT_EQ(std::as_bytes(std::span(cube_indices())).size(), 72u);
    EXPECT_EQ(CUBE_INDEX_COUNT, 36u);
}

TEST(CubeMesh, EachFaceIsTwoTrianglesOverItsOwnFourVertices) {
    const auto& indices = cube_indices();
    for (std::size_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(testing::Message() << "face " << face);
        std::set<std::uint16_t> used;
        for (std::size_t k = 0; k < 6; ++k) {
            const std::uint16_t index = indices[6 * face + k];
            EXPECT_LE(index, 23);
            EXPECT_EQ(index / 4, face) << "index " << index << " belongs to another face";
            used.insert(index);
        }
        EXPECT_EQ(used.size(), 4u);
    }
}

TEST(CubeMesh, EveryTriangleWindsCounterClockwiseSeenFromOutside) {
    const auto& vertices = cube_vertices();
    const auto& indices = cube_indices();
    for (std::size_t t = 0; t < indices.size() / 3; ++t) {
        const Vertex& a = vertices[indices[3 * t]];
        const Vertex& b = vertices[indices[3 * t + 1]];
        const Vertex& c = vertices[indices[3 * t + 2]];
        const glm::vec3 right_handed = glm::cross(b.pos - a.pos, c.pos - a.pos);
        // Parallel to the face normal (the triangle is not degenerate) and pointing outwards.
        EXPECT_FLOAT_EQ(glm::dot(glm::normalize(right_handed), a.normal), 1.0f) << "triangle " << t;
        EXPECT_GT(glm::dot(a.pos, a.normal), 0.0f) << "normal of triangle " << t << " points in";
    }
}

}  // namespace
}  // namespace quillmere::vulkan
