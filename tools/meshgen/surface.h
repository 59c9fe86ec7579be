// The vertices and triangles of a generated shape (mesh_recipe.h), computed
// from its numbers alone: positions, normals, tangents, UVs and skin
// weights, which each game's blocks then store in their own ways.
#ifndef QUORVEL_TOOLS_MESHGEN_SURFACE_H
#define QUORVEL_TOOLS_MESHGEN_SURFACE_H

#include <array>
#include <cstdint>
#include <vector>

#include "meshgen/mesh_recipe.h"

// The most bones that weigh one vertex, as the skin partitions store them.
constexpr std::size_t weights_per_vertex = 4;

struct SurfaceVertex {
    Vector3 position{};
    // Unit vectors: outward, and along the UVs' u and v.
    Vector3 normal{};
    Vector3 tangent{};
    Vector3 bitangent{};
    std::array<float, 2> uv{};
    // The bones (indices into the shape's bone list) that weigh the vertex,
    // the heaviest first, and their weights, which sum to 1 and are
    // sixteenths, so that half floats hold them exactly; the unused ones 0.
    std::array<std::uint8_t, weights_per_vertex> bones{};
    std::array<float, weights_per_vertex> weights{};
};

using Triangle = std::array<std::uint16_t, 3>;

struct Surface {
    std::vector<SurfaceVertex> vertices;
    // Each counterclockwise seen from outside, its smallest index first, as
    // nifly orders the triangles it compares.
    std::vector<Triangle> triangles;
    // The first triangle of each partition, and the end of the last.
    std::vector<std::uint32_t> partition_starts;
};

// The surface of `shape`, whose bones are those of `bones` of its names;
// `shape` is one that recipe_problem accepts.
Surface make_surface(const ShapeRecipe& shape, const std::vector<BoneRecipe>& bones);

// The height of `position` on `shape`, from 0 at its base to 1 at its top.
float height_fraction(const ShapeRecipe& shape, const Vector3& position);

#endif  // QUORVEL_TOOLS_MESHGEN_SURFACE_H
