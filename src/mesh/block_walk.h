// The walk of one block's fields that each layout (layouts_*.cpp) makes,
// and the layouts, for block_layout.cpp's table of types; no other unit
// includes this.
#ifndef QUORVEL_MESH_BLOCK_WALK_H
#define QUORVEL_MESH_BLOCK_WALK_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mesh/block_layout.h"
#include "mesh/nif_bytes.h"

// A BSTriShape's vertex description (nifly's VertexDesc), which its skin
// partition repeats: the attributes from bit 44, positions the first.
constexpr std::uint64_t vertex_has_positions = 1ULL << 44;
// A triangle of a BSTriShape or a skin partition: three 16-bit indices.
constexpr std::uint64_t triangle_bytes = 6;

// A cursor through a block's bytes that records in `layout` the references
// and string indices it passes. A field past the block's end breaks the
// walk, which then reads zeros and records nothing more.
struct BlockWalk {
    std::string_view bytes;
    std::uint32_t stream;
    BlockLayout& layout;
    std::size_t at = 0;
    bool broken = false;

    [[nodiscard]] std::uint32_t offset() const { return static_cast<std::uint32_t>(at); }

    // Skips `count` bytes, where the block has them.
    // @return whether it had.
    bool skip(std::uint64_t count) {
        if (broken || count > bytes.size() - at) {
            broken = true;
            return false;
        }
        at += static_cast<std::size_t>(count);
        return true;
    }

    // Skips `count` items of `size` bytes each.
    void skip_items(std::uint64_t count, std::uint64_t size) {
        if (size != 0 && count > (bytes.size() - at) / size) {
            broken = true;
            return;
        }
        skip(count * size);
    }

    std::uint64_t number(std::size_t size) {
        const std::size_t start = at;
        return skip(size) ? little_endian_at(bytes, start, size) : 0;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(number(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(number(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(number(4)); }
    float f32() {
        const std::size_t start = at;
        return skip(4) ? f32_at(bytes, start) : 0.0F;
    }

    // A reference to a block that belongs to this one.
    // @return its offset.
    std::uint32_t owned() { return record(layout.owned_references); }
    // A reference to a block that this one only points at.
    std::uint32_t pointer() { return record(layout.pointers); }
    // A string-table index.
    std::uint32_t string() { return record(layout.strings); }

    // A count and as many references of the kind `one` records.
    ReferenceList list(std::uint32_t (BlockWalk::*one)()) {
        ReferenceList list{offset(), u32()};
        for (std::uint32_t i = 0; i < list.count && !broken; ++i) {
            (this->*one)();
        }
        return list;
    }

    // A string stored in the block: its length in four bytes, then its
    // bytes.
    void sized_string() { skip(u32()); }
    // A count and as many stored strings.
    void sized_strings() {
        const std::uint32_t count = u32();
        for (std::uint32_t i = 0; i < count && !broken; ++i) {
            sized_string();
        }
    }

private:
    std::uint32_t record(std::vector<std::uint32_t>& offsets) {
        const std::uint32_t start = offset();
        if (skip(4)) {
            offsets.push_back(start);
        }
        return start;
    }
};

// The layouts, each the whole of a block of its types but for the fixed
// fields that block_layout.cpp's table gives some types after it. They are
// grouped by the files that define them.

// layouts_nodes.cpp: NiObjectNET's and NiAVObject's fields, and the nodes.
// `lighting_shader` reads the shader type that a BSLightingShaderProperty
// keeps before its name up to stream 130.
// @return that shader type, else 0.
std::uint32_t walk_object_net(BlockWalk& walk, bool lighting_shader);
void walk_av_object(BlockWalk& walk);
void walk_node(BlockWalk& walk);
void walk_multi_bound_node(BlockWalk& walk);
void walk_lod_node(BlockWalk& walk);
void walk_tree_node(BlockWalk& walk);

// layouts_shapes.cpp: the shapes and their geometry data.
void walk_geometry(BlockWalk& walk);
void walk_segmented_geometry(BlockWalk& walk);
void walk_tri_shape(BlockWalk& walk);
void walk_sub_index_tri_shape(BlockWalk& walk);
void walk_dynamic_tri_shape(BlockWalk& walk);
void walk_tri_shape_data(BlockWalk& walk);
void walk_tri_strips_data(BlockWalk& walk);
// A particle system: its name alone.
void walk_name_only(BlockWalk& walk);

// layouts_skin.cpp
void walk_skin_instance(BlockWalk& walk);
void walk_dismember_skin_instance(BlockWalk& walk);
void walk_bs_skin_instance(BlockWalk& walk);
void walk_bs_skin_bone_data(BlockWalk& walk);
void walk_skin_data(BlockWalk& walk);
void walk_skin_partition(BlockWalk& walk);

// layouts_shaders.cpp
void walk_lighting_shader(BlockWalk& walk);
void walk_effect_shader(BlockWalk& walk);
void walk_alpha_property(BlockWalk& walk);
void walk_texture_set(BlockWalk& walk);

// layouts_extra_data.cpp
void walk_extra_data(BlockWalk& walk);
void walk_string_extra_data(BlockWalk& walk);
void walk_binary_extra_data(BlockWalk& walk);
void walk_strings_extra_data(BlockWalk& walk);
void walk_numbers_extra_data(BlockWalk& walk);
void walk_connect_point_parents(BlockWalk& walk);
void walk_connect_point_children(BlockWalk& walk);
void walk_behavior_graph_extra_data(BlockWalk& walk);
void walk_cloth_extra_data(BlockWalk& walk);

#endif  // QUORVEL_MESH_BLOCK_WALK_H
