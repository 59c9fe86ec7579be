#include "mesh/block_layout.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/block_walk.h"
#include "mesh/nif_bytes.h"

namespace {

// A type's layout: the walk of its fields, then `fixed` bytes of numbers,
// flags and floats that hold no reference or string.
struct LayoutOfType {
    std::string_view type;
    void (*walk)(BlockWalk&);
    std::uint32_t fixed;
    bool complete;
};

// The types with a layout here, by the names the files give them; the nodes
// are those that nifly reads as NiNode or as one with fields of its own.
// The fixed fields after the walk are, for BSValueNode, a value and flags;
// BSOrderedNode, an alpha sort bound (four floats) and a bool; the range
// nodes, a minimum, a maximum and the current value; NiBillboardNode, the
// billboard mode; NiSwitchNode, flags and the active child; NiSortAdjustNode,
// the sorting mode; BSLODTriShape and BSMeshLODTriShape, three level-of-detail
// sizes; the extra data, its value (a float or an int, a bool, four floats,
// the centre and half extents of a bound, three rotations and a zoom).
constexpr LayoutOfType layouts[] = {
    {"NiNode", walk_node, 0, true},
    {"BSFadeNode", walk_node, 0, true},
    {"BSLeafAnimNode", walk_node, 0, true},
    {"NiBone", walk_node, 0, true},
    {"BSValueNode", walk_node, 5, true},
    {"BSOrderedNode", walk_node, 17, true},
    {"BSMultiBoundNode", walk_multi_bound_node, 0, true},
    {"BSRangeNode", walk_node, 3, true},
    {"BSDebrisNode", walk_node, 3, true},
    {"BSBlastNode", walk_node, 3, true},
    {"BSDamageStage", walk_node, 3, true},
    {"NiBillboardNode", walk_node, 2, true},
    {"NiSwitchNode", walk_node, 6, true},
    {"NiLODNode", walk_lod_node, 0, true},
    {"NiSortAdjustNode", walk_node, 4, true},
    {"BSTreeNode", walk_tree_node, 0, true},

    {"NiTriShape", walk_geometry, 0, true},
    {"NiTriStrips", walk_geometry, 0, true},
    {"NiLines", walk_geometry, 0, true},
    {"NiScreenElements", walk_geometry, 0, true},
    {"BSLODTriShape", walk_geometry, 12, true},
    {"BSSegmentedTriShape", walk_segmented_geometry, 0, true},
    {"BSTriShape", walk_tri_shape, 0, true},
    {"BSSubIndexTriShape", walk_sub_index_tri_shape, 0, true},
    {"BSMeshLODTriShape", walk_tri_shape, 12, true},
    {"BSDynamicTriShape", walk_dynamic_tri_shape, 0, true},
    {"NiTriShapeData", walk_tri_shape_data, 0, true},
    {"NiTriStripsData", walk_tri_strips_data, 0, true},
    {"NiParticles", walk_name_only, 0, false},
    {"NiAutoNormalParticles", walk_name_only, 0, false},
    {"NiParticleMeshes", walk_name_only, 0, false},
    {"NiRotatingParticles", walk_name_only, 0, false},
    {"NiParticleSystem", walk_name_only, 0, false},
    {"NiMeshParticleSystem", walk_name_only, 0, false},
    {"BSStripParticleSystem", walk_name_only, 0, false},

    {"NiSkinInstance", walk_skin_instance, 0, true},
    {"BSDismemberSkinInstance", walk_dismember_skin_instance, 0, true},
    {"BSSkin::Instance", walk_bs_skin_instance, 0, true},
    {"BSSkin::BoneData", walk_bs_skin_bone_data, 0, true},
    {"NiSkinData", walk_skin_data, 0, true},
    {"NiSkinPartition", walk_skin_partition, 0, true},

    {"BSLightingShaderProperty", walk_lighting_shader, 0, true},
    {"BSEffectShaderProperty", walk_effect_shader, 0, true},
    {"NiAlphaProperty", walk_alpha_property, 0, true},
    {"BSShaderTextureSet", walk_texture_set, 0, true},

    {"NiExtraData", walk_extra_data, 0, true},
    {"NiStringExtraData", walk_string_extra_data, 0, true},
    {"NiIntegerExtraData", walk_extra_data, 4, true},
    {"BSXFlags", walk_extra_data, 4, true},
    {"NiFloatExtraData", walk_extra_data, 4, true},
    {"NiBooleanExtraData", walk_extra_data, 1, true},
    {"NiBinaryExtraData", walk_binary_extra_data, 0, true},
    {"NiStringsExtraData", walk_strings_extra_data, 0, true},
    {"NiIntegersExtraData", walk_numbers_extra_data, 0, true},
    {"NiFloatsExtraData", walk_numbers_extra_data, 0, true},
    {"NiVectorExtraData", walk_extra_data, 16, true},
    {"NiColorExtraData", walk_extra_data, 16, true},
    {"BSBound", walk_extra_data, 24, true},
    {"BSInvMarker", walk_extra_data, 10, true},
    {"BSConnectPoint::Parents", walk_connect_point_parents, 0, true},
    {"BSConnectPoint::Children", walk_connect_point_children, 0, true},
    {"BSBehaviorGraphExtraData", walk_behavior_graph_extra_data, 0, true},
    {"BSClothExtraData", walk_cloth_extra_data, 0, true},
};

// A failure at the block `block` of `file`, which names its type.
bool fail_at(MeshFailure& failure, MeshFailure::Kind kind, std::uint64_t detail,
             std::uint32_t block, const NifFile& file) {
    refuse(failure, kind, detail, block);
    failure.block_type = std::string(file.type_of(block));
    return false;
}

// The first reference or string index of `layout` that is out of range in
// `file`, as its kind and value.
bool check_indices(const NifFile& file, std::uint32_t block, const BlockLayout& layout,
                   MeshFailure& failure) {
    const std::string_view bytes = file.blocks[block].bytes();
    for (const std::vector<std::uint32_t>* references :
         {&layout.owned_references, &layout.pointers}) {
        for (std::uint32_t at : *references) {
            const std::uint32_t reference = u32_at(bytes, at);
            if (static_cast<std::int32_t>(reference) != no_reference &&
                reference >= file.blocks.size()) {
                return fail_at(failure, MeshFailure::Kind::reference_out_of_range, reference, block,
                               file);
            }
        }
    }
    for (std::uint32_t at : layout.strings) {
        const std::uint32_t index = u32_at(bytes, at);
        if (index != no_string && index >= file.header.strings.size()) {
            return fail_at(failure, MeshFailure::Kind::string_index_out_of_range, index, block,
                           file);
        }
    }
    return true;
}

// Walks the block `block` of `file` into `layout` and checks it.
bool check_block(const NifFile& file, std::uint32_t block, std::uint32_t root, BlockLayout& layout,
                 MeshFailure& failure) {
    const std::string_view bytes = file.blocks[block].bytes();
    if (!walk_block(file.type_of(block), bytes, file.header.stream, layout)) {
        return fail_at(failure, MeshFailure::Kind::block_layout_mismatch, bytes.size(), block,
                       file);
    }
    if (!check_indices(file, block, layout, failure)) {
        return false;
    }
    if (block == root && (layout.kind != BlockKind::node || !layout.complete)) {
        return fail_at(failure, MeshFailure::Kind::root_not_a_node, 0, block, file);
    }
    return true;
}

}  // namespace

bool walk_block(std::string_view type, std::string_view bytes, std::uint32_t stream,
                BlockLayout& layout) {
    layout = BlockLayout{};
    const LayoutOfType* known =
        std::find_if(std::begin(layouts), std::end(layouts),
                     [type](const LayoutOfType& candidate) { return candidate.type == type; });
    if (known == std::end(layouts)) {
        return true;
    }
    BlockWalk walk{bytes, stream, layout};
    known->walk(walk);
    walk.skip(known->fixed);
    layout.complete = known->complete;
    return !walk.broken && (!known->complete || walk.at == bytes.size());
}

bool walk_blocks(const NifFile& file, std::vector<BlockLayout>* layouts, MeshFailure& failure) {
    if (file.roots.empty() || file.roots[0] < 0 ||
        static_cast<std::uint64_t>(file.roots[0]) >= file.blocks.size()) {
        return refuse(failure, MeshFailure::Kind::root_not_a_node);
    }
    const auto root = static_cast<std::uint32_t>(file.roots[0]);
    if (layouts != nullptr) {
        layouts->assign(file.blocks.size(), BlockLayout{});
    }
    for (std::uint32_t i = 0; i < file.blocks.size(); ++i) {
        // Filled by check_block where the layouts are not kept.
        // cppcheck-suppress unassignedVariable
        BlockLayout walked;
        if (!check_block(file, i, root, layouts != nullptr ? (*layouts)[i] : walked, failure)) {
            return false;
        }
    }
    failure = MeshFailure{};
    return true;
}
