#include "mesh/block_layout.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "mesh/block_walk.h"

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
