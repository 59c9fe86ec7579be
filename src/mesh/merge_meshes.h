// The merge of two outfits' meshes into one, as Outfit Studio merges a mesh
// into a project (OutfitProject::ImportNIF, NifFile::CloneShape): mesh 1 as
// it is, with the shapes of mesh 2 that mesh 1 lacks appended.
#ifndef QUORVEL_MESH_MERGE_MESHES_H
#define QUORVEL_MESH_MERGE_MESHES_H

#include <cstddef>
#include <vector>

#include "mesh/mesh_failure.h"
#include "mesh/nif_file.h"

struct MergedMesh {
    // Views into the bytes that mesh 1 was read from, which must outlive it.
    NifFile file;
    std::size_t shapes_of_first = 0;   // all of mesh 1's
    std::size_t shapes_of_second = 0;  // those of mesh 2 copied
    std::vector<MeshWarning> warnings;
};

// Merges `mesh_2` into `mesh_1`, both read by read_nif, into `merged`, with
// no I/O. The result is mesh 1, its blocks and tables unchanged but for
// what is appended, and the lists of the nodes that get children or extra
// data:
// - Each shape of mesh 2 (in block order) whose name mesh 1 lacks is
//   copied, with every block it owns (geometry data, skin instance, skin
//   data, partition, shader, texture set, alpha, extra data), each block's
//   bytes as they were but for its block references and string indices;
//   a block that several copied shapes own is copied once. New strings and
//   block types are appended to mesh 1's tables.
// - A shape of a name mesh 1 has is left out, mesh 1's kept; a warning says
//   where the two differ in vertex or triangle count or in the positions
//   (beyond rounding).
// - A skin's bones are mesh 1's nodes of their names (a warning where a
//   node of both has other global transforms); a bone that mesh 1 lacks is
//   added as a NiNode under mesh 1's root with its global transform in
//   mesh 2. Each skin keeps its bind transforms; its skeleton root becomes
//   mesh 1's root.
// - A skinned shape goes under mesh 1's root; an unskinned one under the
//   node of its parent's name: the root where its parent is mesh 2's root
//   (a warning where the two roots' transforms differ), else a bone of a
//   skin of either mesh (added like a skin's bone where mesh 1 lacks it).
// - Mesh 2's root extra data goes to mesh 1's root where mesh 1's lacks one
//   of its type and name (names in any ASCII case, as Outfit Studio
//   matches them); one of mesh 1's with another value keeps mesh 1's, with
//   a warning. Cloth data on mesh 2's root is left out, with a warning,
//   unless mesh 1's root has the same.
// A mesh merged with itself comes out as its own bytes.
// @return false, with `failure` set (its `mesh` says whose), where the two
// are of two games, a block fails its layout, a block to copy has no layout
// here or a controller or owns a block that owns it, a node is its own
// ancestor, a skin's bone is no node, or an unskinned shape hangs from a
// node that is neither a root nor a bone.
bool merge_meshes(const NifFile& mesh_1, const NifFile& mesh_2, MergedMesh& merged,
                  MeshFailure& failure);

#endif  // QUORVEL_MESH_MERGE_MESHES_H
