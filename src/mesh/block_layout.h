// What a block holds, for the block types that a copied shape and the roots
// can hold, in each game here: a walk of its fields that finds every block
// reference and string-table index in it and the fields that a merge reads,
// and checks that the fields fill the block exactly.
//
// Each layout follows nifly's (ousnius/nifly, the library that BodySlide and
// Outfit Studio read meshes with) for NIF 20.2.0.7 and user version 12, in
// the streams 83, 100 and 130 to 139. A reference is an int32 block number
// (-1 for none), a string index a uint32 into the header's string table
// (0xFFFFFFFF for none).
#ifndef QUORVEL_MESH_BLOCK_LAYOUT_H
#define QUORVEL_MESH_BLOCK_LAYOUT_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "mesh/mesh_failure.h"
#include "mesh/nif_file.h"

// The offset of a field that a block does not have.
constexpr std::uint32_t no_field = 0xFFFFFFFFU;
constexpr std::int32_t no_reference = -1;
constexpr std::uint32_t no_string = 0xFFFFFFFFU;

// What a block is to a merge.
enum class BlockKind {
    unknown,         // a type without a layout here
    node,            // NiNode and the nodes nifly reads as one, with their own fields
    shape,           // NiTriShape, BSTriShape and the other shapes
    geometry_data,   // NiTriShapeData, NiTriStripsData
    skin_instance,   // NiSkinInstance, BSDismemberSkinInstance, BSSkin::Instance
    skin_data,       // NiSkinData, BSSkin::BoneData
    skin_partition,  // NiSkinPartition
    shader,          // BSLightingShaderProperty, BSEffectShaderProperty
    texture_set,     // BSShaderTextureSet
    alpha,           // NiAlphaProperty
    extra_data,      // NiExtraData and its kinds, each with a name
    cloth_data,      // BSClothExtraData: an opaque blob, without a name
};

// A list of references in a block: the offset of its uint32 count, which
// the references follow.
struct ReferenceList {
    std::uint32_t at = no_field;
    std::uint32_t count = 0;
};

// Where a block holds the positions of its vertices: `count` of them,
// `stride` bytes apart from `at`, each three floats or three half floats.
struct VertexPositions {
    std::uint32_t at = no_field;
    std::uint32_t count = 0;
    std::uint32_t stride = 0;
    bool half = false;
};

// The fields of one block, as offsets into its bytes.
struct BlockLayout {
    BlockKind kind = BlockKind::unknown;
    // Whether the walk knows every field of the block: false for the types
    // without a layout, and for the particle systems, of which only the
    // kind and the name are known here.
    bool complete = false;
    // The references to blocks that belong to this one (copied with it),
    // and to blocks that it only points at (bones, a skeleton root).
    std::vector<std::uint32_t> owned_references;
    std::vector<std::uint32_t> pointers;
    std::vector<std::uint32_t> strings;

    // Of NiObjectNET, NiExtraData and the others with a name.
    std::uint32_t name = no_field;
    ReferenceList extra_data;
    std::uint32_t controller = no_field;
    // Of a node or shape: translation (3 floats), rotation (9, by rows),
    // scale (1).
    std::uint32_t transform = no_field;
    ReferenceList children;
    // Of a shape: its skin instance, and its geometry data where it holds
    // its vertices in another block (NiTriShape and the others of
    // NiGeometry).
    std::uint32_t skin = no_field;
    std::uint32_t geometry = no_field;
    // Of a skin instance.
    std::uint32_t skeleton_root = no_field;
    ReferenceList bones;
    std::uint32_t skin_partition = no_field;
    // Of a block that holds vertices: a shape with its own, geometry data,
    // a skin partition of Skyrim SE. The counts are the block's own, which
    // a skinned shape of Skyrim SE leaves at 0 for its partition's.
    VertexPositions positions;
    std::uint32_t vertex_count = 0;
    std::uint32_t triangle_count = 0;
};

// Walks the fields of a block of type `type` and bytes `bytes` in a file of
// the Bethesda stream `stream`, into `layout`. A type without a layout
// here gets the kind unknown and no fields.
// @return false where the type has a layout and its fields do not fill
// `bytes` exactly (a count in it reaching past its end included).
bool walk_block(std::string_view type, std::string_view bytes, std::uint32_t stream,
                BlockLayout& layout);

// Walks every block of `file` (walk_block): a block of a known layout must
// be filled by its fields, its references must name blocks of the file and
// its string indices strings of the table; the first root must be a node of
// a known layout. Keeps each block's layout in `layouts` where it is given.
// @return false, with `failure` set (all but `mesh`), at the first block
// that fails.
bool walk_blocks(const NifFile& file, std::vector<BlockLayout>* layouts, MeshFailure& failure);

#endif  // QUORVEL_MESH_BLOCK_LAYOUT_H
