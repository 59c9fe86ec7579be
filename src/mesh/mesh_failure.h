// Why a mesh cannot be read or merged, and what a merge leaves out or finds
// different: values that src/cli words, since the library prints nothing.
#ifndef QUORVEL_MESH_MESH_FAILURE_H
#define QUORVEL_MESH_MESH_FAILURE_H

#include <cstdint>
#include <string>

#include "project/outfit.h"

// The block number of a failure or warning that concerns no one block.
constexpr std::uint32_t no_block = 0xFFFFFFFFU;

// Why a mesh was refused. `mesh` says whose: set by merge_meshes, and by
// read_nif's caller for a file it read. `block` and `block_type` name the
// block at fault where there is one (`block` is its number in that mesh,
// counted from 0); `name` the shape, root extra data or node concerned (of
// a block to copy, the shape or root extra data it is copied for); `detail`
// a number whose meaning each kind states.
struct MeshFailure {
    enum class Kind {
        none,
        // Reading a file (read_nif).
        // The file does not begin with a NIF version line.
        not_a_nif,
        // Another NIF version; detail: it, as 0xAABBCCDD for A.B.C.D (0
        // where the version line names none that can be read).
        unsupported_version,
        // Big-endian data, which no game here writes.
        unsupported_endianness,
        // Another user version than 12; detail: it.
        unsupported_user_version,
        // Another game (Bethesda stream); detail: the stream (155 is
        // Fallout 76).
        unsupported_stream,
        // The file ends before what its header says it holds; block: the
        // block it ends in, where it ends in one; detail: the file's size.
        cut_short,
        // block: whose type index names no block type; detail: the index.
        block_type_out_of_range,
        // The fields of a block of a known layout do not fill exactly the
        // size that the header gives it; detail: that size.
        block_layout_mismatch,
        // A block refers to a block number that the file does not have;
        // detail: the number.
        reference_out_of_range,
        // A block names a string that the string table does not have;
        // detail: the index.
        string_index_out_of_range,
        // The footer names no root, or one that is no node of a known
        // layout (block: it, where it is a block).
        root_not_a_node,
        // Bytes after the footer; detail: how many.
        trailing_bytes,
        // Merging two read files (merge_meshes).
        // Mesh 2 is of another game than mesh 1; detail: its stream.
        different_games,
        // A block to copy refers back to itself through the blocks it owns,
        // or a node is its own ancestor; block: the one met again.
        reference_cycle,
        // A block to copy has a type without a layout here.
        no_layout,
        // A block to copy is animated: it has a controller.
        controller_on_copied_block,
        // An unskinned shape to copy (block) hangs from a node that is
        // neither the root nor a bone of any skin; name: the node's name.
        shape_under_unlisted_node,
        // A skin of a shape to copy names as a bone a block that is no
        // node; block: the skin.
        bone_not_a_node,
        // The merged file would need more block types than the format
        // counts (65535).
        too_many_block_types,
    };

    Kind kind = Kind::none;
    Outfit mesh = Outfit::first;
    std::uint32_t block = no_block;
    std::string block_type;
    std::string name;
    std::uint64_t detail = 0;
};

// Makes `failure` one of `kind` with `detail` and the block at fault, and
// nothing else of an earlier one.
// @return false, for the caller to return.
inline bool refuse(MeshFailure& failure, MeshFailure::Kind kind, std::uint64_t detail = 0,
                   std::uint32_t block = no_block) {
    failure = MeshFailure{};
    failure.kind = kind;
    failure.detail = detail;
    failure.block = block;
    return false;
}

// What a merge did otherwise than copy mesh 2's shapes, and went on.
// `name` is the shape, bone or extra data concerned, `block_type` the type
// of the extra data.
struct MeshWarning {
    enum class Kind {
        // A shape of one name in both meshes, where the two differ: mesh 1's
        // is kept. `what` says in what; `value_1` and `value_2` are the
        // counts of each mesh where it is a count.
        shape_differs,
        // Two shapes of one name in mesh 2, where the two differ: the first
        // is kept, as BodySlide keeps one shape a name. As shape_differs.
        shape_twice_in_second,
        // A bone of both meshes with other global transforms in the two:
        // mesh 2's skins now follow mesh 1's bone.
        bone_differs,
        // Mesh 2's root has extra data of a type and name that mesh 1's
        // root has with another value (the HDT-SMP physics file is the
        // common case): mesh 2's is left out.
        extra_data_left_out,
        // Mesh 2's root has extra data of a type without a layout here that
        // mesh 1's root does not have alike (its name then empty): it is
        // left out.
        unknown_extra_data_left_out,
        // Mesh 2's root has cloth data (BSClothExtraData), which names
        // bones inside a blob this program does not read, and mesh 1's
        // root has none alike: mesh 2's is left out, mesh 1's (if any) kept.
        cloth_data_left_out,
        // The two roots have other transforms: mesh 2's unskinned shapes
        // that hang from it now hang from mesh 1's root.
        root_transform_differs,
    };
    // In what two shapes of one name differ.
    enum class What { vertex_count, triangle_count, positions, none };

    Kind kind = Kind::shape_differs;
    std::string name;
    std::string block_type;
    What what = What::none;
    std::uint64_t value_1 = 0;
    std::uint64_t value_2 = 0;
};

#endif  // QUORVEL_MESH_MESH_FAILURE_H
