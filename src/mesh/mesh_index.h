// What a merge looks up in one mesh, found once: every block's layout, the
// root, the shapes, each block's parent, the nodes and shapes by name and
// the names of the bones its skins list.
#ifndef QUORVEL_MESH_MESH_INDEX_H
#define QUORVEL_MESH_MESH_INDEX_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "mesh/block_layout.h"
#include "mesh/mesh_failure.h"
#include "mesh/nif_file.h"
#include "mesh/transform.h"
#include "project/name_table.h"

// Borrows the file, whose strings its tables name: the file must outlive
// it, unchanged.
struct MeshIndex {
    const NifFile* file = nullptr;
    std::vector<BlockLayout> layouts;
    std::uint32_t root = 0;
    std::vector<std::uint32_t> shapes;   // in the order of the blocks
    std::vector<std::uint32_t> parents;  // of each block: the first node that lists it as a child
    NameTable<std::uint32_t> nodes_by_name{0};   // the first node of each name
    NameTable<std::uint32_t> shapes_by_name{0};  // the first shape of each name
    NameTable<bool> bone_names{0};               // of the nodes that a skin lists as bones
};

// Indexes `file` into `index`.
// @return false, with `failure` set (all but `mesh`), where a block fails
// its layout (walk_blocks).
bool index_mesh(const NifFile& file, MeshIndex& index, MeshFailure& failure);

// The string that the name of `block` names; empty where it has none, as
// nifly reads a name without a string.
std::string_view name_of(const MeshIndex& index, std::uint32_t block);

// The block number stored at `at` of `block`, or no_block for none.
std::uint32_t reference_at(const MeshIndex& index, std::uint32_t block, std::uint32_t at);

// The transform of the node or shape `block` to the scene: its own composed
// with those of its parents, the root's included.
// @return false where `block` is its own ancestor.
bool global_transform(const MeshIndex& index, std::uint32_t block, Transform& global);

#endif  // QUORVEL_MESH_MESH_INDEX_H
