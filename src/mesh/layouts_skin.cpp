// Skin instances, their data and partitions (nifly's Skin.cpp).
#include <cstdint>

#include "mesh/block_walk.h"
#include "mesh/nif_file.h"

namespace {

// A transform of NiSkinData and BSSkin::BoneData: rotation (9 floats),
// translation (3), scale (1).
constexpr std::uint64_t transform_bytes = 52;
constexpr std::uint64_t bounds_bytes = 16;

}  // namespace

// The data, the partition, the skeleton root and the bones.
void walk_skin_instance(BlockWalk& walk) {
    BlockLayout& layout = walk.layout;
    layout.kind = BlockKind::skin_instance;
    walk.owned();
    layout.skin_partition = walk.owned();
    layout.skeleton_root = walk.pointer();
    layout.bones = walk.list(&BlockWalk::pointer);
}

// Body parts of four bytes each: flags, slot.
void walk_dismember_skin_instance(BlockWalk& walk) {
    walk_skin_instance(walk);
    walk.skip_items(walk.u32(), 4);
}

// Fallout 4's: the skeleton root, the bone data, the bones, a scale of three
// floats for each.
void walk_bs_skin_instance(BlockWalk& walk) {
    BlockLayout& layout = walk.layout;
    layout.kind = BlockKind::skin_instance;
    layout.skeleton_root = walk.pointer();
    walk.owned();
    layout.bones = walk.list(&BlockWalk::pointer);
    walk.skip_items(walk.u32(), 12);
}

// Each bone's bounds and skin-to-bone transform.
void walk_bs_skin_bone_data(BlockWalk& walk) {
    walk.layout.kind = BlockKind::skin_data;
    walk.skip_items(walk.u32(), bounds_bytes + transform_bytes);
}

// The global-to-skin transform, then each bone's transform, bounds and
// weights (an index and a float each), where the data has weights.
void walk_skin_data(BlockWalk& walk) {
    walk.layout.kind = BlockKind::skin_data;
    walk.skip(transform_bytes);
    const std::uint32_t bones = walk.u32();
    const bool weights = walk.u8() != 0;
    for (std::uint32_t i = 0; i < bones && !walk.broken; ++i) {
        walk.skip(transform_bytes + bounds_bytes);
        const std::uint16_t vertices = walk.u16();
        if (weights) {
            walk.skip_items(vertices, 6);
        }
    }
}

namespace {

// One partition: its bones, vertex map, weights, strips or triangles and
// bone indices; Skyrim SE adds a vertex description and the shape's own
// triangles.
void walk_partition(BlockWalk& walk) {
    const std::uint16_t vertices = walk.u16();
    const std::uint16_t triangles = walk.u16();
    const std::uint16_t bones = walk.u16();
    const std::uint16_t strips = walk.u16();
    const std::uint64_t weights = walk.u16();
    walk.layout.triangle_count += triangles;
    walk.skip_items(bones, 2);
    if (walk.u8() != 0) {
        walk.skip_items(vertices, 2);  // vertex map
    }
    if (walk.u8() != 0) {
        walk.skip_items(vertices * weights, 4);
    }
    std::uint64_t strip_points = 0;
    for (std::uint16_t i = 0; i < strips && !walk.broken; ++i) {
        strip_points += walk.u16();
    }
    if (walk.u8() != 0) {
        if (strips != 0) {
            walk.skip_items(strip_points, 2);
        } else {
            walk.skip_items(triangles, triangle_bytes);
        }
    }
    if (walk.u8() != 0) {
        walk.skip_items(vertices * weights, 1);  // bone indices
    }
    walk.skip(2);  // level of detail, global vertex buffer
    if (walk.stream == skyrim_se_stream) {
        walk.skip(8);
        walk.skip_items(triangles, triangle_bytes);
    }
}

}  // namespace

// Skyrim SE's vertex data for the whole shape, then the partitions.
void walk_skin_partition(BlockWalk& walk) {
    BlockLayout& layout = walk.layout;
    layout.kind = BlockKind::skin_partition;
    const std::uint32_t partitions = walk.u32();
    if (walk.stream == skyrim_se_stream) {
        const std::uint32_t data_size = walk.u32();
        const std::uint32_t vertex_size = walk.u32();
        const std::uint64_t description = walk.number(8);
        if (data_size > 0) {
            if (vertex_size == 0 || data_size % vertex_size != 0) {
                walk.broken = true;
                return;
            }
            layout.vertex_count = data_size / vertex_size;
            if ((description & vertex_has_positions) != 0) {
                layout.positions =
                    VertexPositions{walk.offset(), layout.vertex_count, vertex_size, false};
            }
            walk.skip(data_size);
        }
    }
    for (std::uint32_t p = 0; p < partitions && !walk.broken; ++p) {
        walk_partition(walk);
    }
}
