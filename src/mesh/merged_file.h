// The merged file as merge_meshes builds it: mesh 1, whose string table,
// block types and blocks only grow, so that its blocks keep their bytes,
// with copies of mesh 2's blocks and the nodes added for mesh 2's bones.
// Only merge_meshes.cpp includes this.
#ifndef QUORVEL_MESH_MERGED_FILE_H
#define QUORVEL_MESH_MERGED_FILE_H

#include <cstdint>
#include <vector>

#include "mesh/mesh_failure.h"
#include "mesh/mesh_index.h"
#include "mesh/nif_file.h"
#include "project/name_table.h"

// Borrows both indexes and their files, which must outlive it unchanged.
struct MergedFile {
    MergedFile(const MeshIndex& first, const MeshIndex& second);

    // What the merge adds to a node's lists, by the node's number in the
    // merge.
    struct Additions {
        std::vector<std::uint32_t> children;
        std::vector<std::uint32_t> extra_data;
    };
    // A node added for a node of mesh 2 (a bone, or a bone that a shape
    // hangs from), under mesh 1's root.
    struct AddedNode {
        std::uint32_t block;   // in the merge
        std::uint32_t source;  // in mesh 2
        Transform transform;   // to mesh 1's root
    };

    const MeshIndex& first;
    const MeshIndex& second;
    NifFile file;
    std::vector<Additions> additions;  // of each block of the merge
    std::vector<MeshWarning> warnings;

    // Of each block of mesh 2: its copy's number in the merge (no_block for
    // none), and how far its copy is (copying_none, _under_way, _done).
    std::vector<std::uint32_t> copies;
    std::vector<std::uint8_t> copying;
    std::vector<std::uint32_t> copied;  // the blocks of mesh 2 copied, in their order in the merge
    // The node of the merge that each node of mesh 2 became (mesh 1's of
    // its name, or one added), no_block for none yet.
    std::vector<std::uint32_t> nodes;
    std::vector<AddedNode> added_nodes;
    NameTable<std::uint32_t> added_by_name;
    NameTable<bool> compared_bones;

    // The merge's string and block type tables, by their strings.
    NameTable<std::uint32_t> strings;
    NameTable<std::uint16_t> types;
};

// The number in the merge of mesh 2's string `index`: mesh 1's of the same
// bytes, or a string appended to the table.
std::uint32_t merged_string(MergedFile& merged, std::uint32_t index);

// Copies the block `block` of mesh 2 and every block that it owns, and they
// own, once each: a block that two copies own stays one. Each gets its
// number in the merge; their bytes are written by finish_merged_file.
// @return false, with `failure` set, where a block to copy has no layout
// here, a controller, or owns a block that owns it: its `name` then names
// `block` (the shape or root extra data copied), `block` the block at fault.
bool copy_blocks(MergedFile& merged, std::uint32_t block, MeshFailure& failure);

// The node of the merge that stands for the node `node` of mesh 2: mesh 1's
// first node of its name (with a warning where their global transforms
// differ), else a node added under mesh 1's root with `node`'s global
// transform, once for each node and name.
// @return false, with `failure` set, where `node` is its own ancestor.
bool node_for(MergedFile& merged, std::uint32_t node, std::uint32_t& result, MeshFailure& failure);

// Writes the bytes of the copies, their references, string indices and
// skins' bones and skeleton roots given their numbers in the merge; of the
// added nodes; and of mesh 1's nodes with additions, their lists lengthened.
// @return false, with `failure` set, where a skin names a bone that is no
// node, or the merge needs more block types than the format counts.
bool finish_merged_file(MergedFile& merged, MeshFailure& failure);

#endif  // QUORVEL_MESH_MERGED_FILE_H
