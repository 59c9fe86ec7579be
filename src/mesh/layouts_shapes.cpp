// The shapes and their geometry data (nifly's Geometry.cpp).
#include <cstdint>

#include "mesh/block_walk.h"
#include "mesh/nif_file.h"

namespace {

// The bits of a BSTriShape's vertex description (nifly's VertexDesc): the
// vertex size in four-byte words in the lowest four bits, the attributes
// from bit 44.
constexpr std::uint64_t vertex_size_words = 0xF;
constexpr std::uint64_t full_precision = 1ULL << (44 + 10);

// What the BSTriShape fields tell the fields after them.
struct TriShapeCounts {
    std::uint16_t vertices = 0;
    std::uint32_t triangles = 0;
    std::uint32_t data_size = 0;
};

// BSTriShape: NiObjectNET, then NiAVObject's fields but for the
// properties, the bounds, skin, shader and alpha, the vertex description,
// counts, and the vertices and triangles where the data size is not 0 (a
// skinned shape of Skyrim SE keeps them in its skin partition).
TriShapeCounts walk_tri_shape_fields(BlockWalk& walk) {
    BlockLayout& layout = walk.layout;
    layout.kind = BlockKind::shape;
    walk_object_net(walk, false);
    walk_av_object(walk);
    walk.skip(16);
    layout.skin = walk.owned();
    walk.owned();
    walk.owned();
    const std::uint64_t description = walk.number(8);

    TriShapeCounts counts;
    counts.triangles = walk.stream < first_fallout4_stream ? walk.u16() : walk.u32();
    counts.vertices = walk.u16();
    counts.data_size = walk.u32();
    layout.vertex_count = counts.vertices;
    layout.triangle_count = counts.triangles;
    if (counts.data_size > 0) {
        const std::uint64_t stride = (description & vertex_size_words) * 4;
        const std::uint64_t vertex_bytes = stride * counts.vertices;
        if (counts.data_size != vertex_bytes + triangle_bytes * counts.triangles) {
            walk.broken = true;
            return counts;
        }
        if ((description & vertex_has_positions) != 0) {
            layout.positions = VertexPositions{
                walk.offset(), counts.vertices, static_cast<std::uint32_t>(stride),
                (description & full_precision) == 0 && walk.stream != skyrim_se_stream};
        }
        walk.skip(counts.data_size);
    }
    // Skyrim SE's particle data: half-float positions and normals, and
    // triangles.
    if (walk.stream == skyrim_se_stream && walk.u32() > 0) {
        walk.skip_items(counts.vertices, 12);
        walk.skip_items(counts.triangles, triangle_bytes);
    }
    return counts;
}

// NiGeometryData, and NiTriBasedGeomData's triangle count after it.
void walk_geometry_data(BlockWalk& walk) {
    BlockLayout& layout = walk.layout;
    layout.kind = BlockKind::geometry_data;
    walk.skip(4);  // group
    const std::uint16_t vertices = walk.u16();
    layout.vertex_count = vertices;
    walk.skip(2);  // keep and compress flags
    if (walk.u8() != 0) {
        layout.positions = VertexPositions{walk.offset(), vertices, 12, false};
        walk.skip_items(vertices, 12);
    }
    const std::uint16_t data_flags = walk.u16();
    walk.skip(4);  // material CRC
    if (walk.u8() != 0) {
        walk.skip_items(vertices, 12);  // normals
        if ((data_flags & 0xF000U) != 0) {
            walk.skip_items(vertices, 24);  // tangents and bitangents
        }
    }
    walk.skip(16);  // bounds
    if (walk.u8() != 0) {
        walk.skip_items(vertices, 16);  // colours
    }
    walk.skip_items((data_flags & 1U) * static_cast<std::uint64_t>(vertices), 8);  // UVs
    walk.skip(2);  // consistency flags
    walk.owned();  // additional data
    layout.triangle_count = walk.u16();
}

}  // namespace

// NiGeometry: NiAVObject, the data, the skin instance, the materials, and
// shader and alpha after stream 34.
void walk_geometry(BlockWalk& walk) {
    BlockLayout& layout = walk.layout;
    layout.kind = BlockKind::shape;
    walk_object_net(walk, false);
    walk_av_object(walk);
    layout.geometry = walk.owned();
    layout.skin = walk.owned();
    const std::uint32_t materials = walk.u32();
    for (std::uint32_t i = 0; i < materials && !walk.broken; ++i) {
        walk.string();
    }
    walk.skip_items(materials, 4);  // material extra data
    walk.skip(4 + 1);               // active material, default material needs update
    walk.owned();
    walk.owned();
}

// Segments of nine bytes each.
void walk_segmented_geometry(BlockWalk& walk) {
    walk_geometry(walk);
    walk.skip_items(walk.u32(), 9);
}

void walk_tri_shape(BlockWalk& walk) { walk_tri_shape_fields(walk); }

// Fallout 4's segmentation where the shape has data, Skyrim SE's segments.
void walk_sub_index_tri_shape(BlockWalk& walk) {
    const TriShapeCounts counts = walk_tri_shape_fields(walk);
    if (walk.stream >= first_fallout4_stream && counts.data_size > 0) {
        walk.skip(4);  // primitives
        const std::uint32_t segments = walk.u32();
        const std::uint32_t all_segments = walk.u32();
        for (std::uint32_t i = 0; i < segments && !walk.broken; ++i) {
            walk.skip(12);  // start, primitives, parent array index
            walk.skip_items(walk.u32(), 16);
        }
        if (segments < all_segments) {
            walk.skip(8);
            walk.skip_items(segments, 4);
            for (std::uint32_t i = 0; i < all_segments && !walk.broken; ++i) {
                walk.skip(8);  // user slot, material
                walk.skip_items(walk.u32(), 4);
            }
            walk.skip(walk.u16());  // the segmentation file's name
        }
    } else if (walk.stream == skyrim_se_stream) {
        walk.skip_items(walk.u32(), 9);
    }
}

// The dynamic positions, four floats for each vertex, which the game draws.
void walk_dynamic_tri_shape(BlockWalk& walk) {
    const TriShapeCounts counts = walk_tri_shape_fields(walk);
    walk.skip(4);
    walk.layout.positions = VertexPositions{walk.offset(), counts.vertices, 16, false};
    walk.skip_items(counts.vertices, 16);
}

// The triangles, and the match groups.
void walk_tri_shape_data(BlockWalk& walk) {
    walk_geometry_data(walk);
    walk.skip(4);  // triangle points
    if (walk.u8() != 0) {
        walk.skip_items(walk.layout.triangle_count, triangle_bytes);
    }
    const std::uint16_t groups = walk.u16();
    for (std::uint16_t i = 0; i < groups && !walk.broken; ++i) {
        walk.skip_items(walk.u16(), 2);
    }
}

// The strips: their lengths, then their points.
void walk_tri_strips_data(BlockWalk& walk) {
    walk_geometry_data(walk);
    const std::uint16_t strips = walk.u16();
    std::uint64_t points = 0;
    for (std::uint16_t i = 0; i < strips && !walk.broken; ++i) {
        points += walk.u16();
    }
    if (walk.u8() != 0) {
        walk.skip_items(points, 2);
    }
}

void walk_name_only(BlockWalk& walk) {
    walk.layout.kind = BlockKind::shape;
    walk.layout.name = walk.string();
}
