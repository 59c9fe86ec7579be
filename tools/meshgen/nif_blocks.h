// The bytes of each block of a generated mesh, laid out as nifly reads and
// writes them for NIF 20.2.0.7, user version 12, streams 83 and 100. The
// blocks are numbered, and the strings indexed, by make_nif.cpp, which
// passes in the numbers each block refers to.
#ifndef QUORVEL_TOOLS_MESHGEN_NIF_BLOCKS_H
#define QUORVEL_TOOLS_MESHGEN_NIF_BLOCKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "meshgen/mesh_recipe.h"
#include "meshgen/surface.h"

// A reference to no block.
constexpr std::int32_t no_block_reference = -1;

// A node (NiNode, BSFadeNode) named by the string `name`, at `translation`
// to its parent without rotation or scale, with `children`.
std::string node_block(std::uint32_t name, const Vector3& translation,
                       const std::vector<std::uint32_t>& children);

// The blocks a shape refers to.
struct ShapeReferences {
    std::uint32_t name = 0;                  // a string
    std::int32_t data = no_block_reference;  // Skyrim's NiTriShapeData
    std::int32_t skin = no_block_reference;
    std::int32_t shader = no_block_reference;
};

// Skyrim Special Edition's skinned BSTriShape: its bounds and vertex
// format, its counts 0, as its vertices and triangles are in its partition.
std::string tri_shape_block(const ShapeReferences& references, const Surface& surface);

// Skyrim's NiTriShape, and the NiTriShapeData that holds its vertices
// (positions, normals, tangents, UVs) and triangles.
std::string ni_tri_shape_block(const ShapeReferences& references);
std::string tri_shape_data_block(const Surface& surface);

// A BSDismemberSkinInstance of the data and partition blocks given, its
// skeleton root `root`, its bones the blocks `bones` in the shape's order,
// and a body part for each partition.
std::string dismember_skin_block(std::uint32_t data, std::uint32_t partition, std::uint32_t root,
                                 const std::vector<std::uint32_t>& bones,
                                 const std::vector<std::uint16_t>& body_parts);

// The NiSkinData of `surface` skinned to bones at `bone_positions`: the
// global-to-skin transform the identity, each bone's skin-to-bone transform
// the move to its position, its bounds and weighted vertices.
std::string skin_data_block(const Surface& surface, const std::vector<Vector3>& bone_positions);

// The NiSkinPartition of `surface`, one partition for each range of
// surface.partition_starts, each with all `bone_count` bones; in Skyrim
// Special Edition with the shape's vertices before them, and its triangles
// in shape indices, in Skyrim in indices into each partition's vertex map.
std::string skin_partition_block(const Surface& surface, std::size_t bone_count, MeshGame game);

// A BSLightingShaderProperty of the default shader type, skinned, with the
// texture set `texture_set`.
std::string lighting_shader_block(std::uint32_t texture_set);

// A BSShaderTextureSet of Skyrim's nine slots, the first of them `textures`.
std::string texture_set_block(const std::vector<std::string>& textures);

#endif  // QUORVEL_TOOLS_MESHGEN_NIF_BLOCKS_H
