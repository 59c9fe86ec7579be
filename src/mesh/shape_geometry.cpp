#include "mesh/shape_geometry.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "mesh/block_layout.h"
#include "mesh/nif_bytes.h"

namespace {

// The layout of the block that the reference at `at` of `bytes` names, where
// it is of `kind`.
bool referenced_layout(const NifFile& file, std::string_view bytes, std::uint32_t at,
                       BlockKind kind, BlockLayout& layout, std::uint32_t& block) {
    if (at == no_field) {
        return false;
    }
    block = u32_at(bytes, at);
    return block < file.blocks.size() &&
           walk_block(file.type_of(block), file.blocks[block].bytes(), file.header.stream,
                      layout) &&
           layout.kind == kind;
}

std::vector<Position> positions_of(std::string_view bytes, const VertexPositions& where) {
    std::vector<Position> positions;
    if (where.at == no_field) {
        return positions;
    }
    positions.reserve(where.count);
    for (std::uint32_t v = 0; v < where.count; ++v) {
        const std::size_t at = where.at + static_cast<std::size_t>(v) * where.stride;
        Position position{};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            position[axis] = where.half ? half_float(u16_at(bytes, at + 2 * axis))
                                        : f32_at(bytes, at + 4 * axis);
        }
        positions.push_back(position);
    }
    return positions;
}

// Takes from `layout` what `geometry` lacks yet.
void add_missing(ShapeGeometry& geometry, std::string_view bytes, const BlockLayout& layout) {
    if (geometry.vertex_count == 0) {
        geometry.vertex_count = layout.vertex_count;
    }
    if (geometry.triangle_count == 0) {
        geometry.triangle_count = layout.triangle_count;
    }
    if (geometry.positions.empty()) {
        geometry.positions = positions_of(bytes, layout.positions);
    }
}

}  // namespace

float half_float(std::uint16_t bits) {
    const auto exponent = static_cast<int>((bits >> 10U) & 0x1FU);
    const auto mantissa = static_cast<float>(bits & 0x3FFU);
    float magnitude = 0;
    if (exponent == 0) {
        magnitude = std::ldexp(mantissa, -24);
    } else if (exponent == 0x1F) {
        magnitude = mantissa == 0 ? INFINITY : NAN;
    } else {
        magnitude = std::ldexp(mantissa + 1024.0F, exponent - 25);
    }
    return (bits & 0x8000U) != 0 ? -magnitude : magnitude;
}

ShapeGeometry shape_geometry(const NifFile& file, std::uint32_t shape) {
    ShapeGeometry geometry;
    const std::string_view bytes = file.blocks[shape].bytes();
    BlockLayout layout;
    if (!walk_block(file.type_of(shape), bytes, file.header.stream, layout)) {
        return geometry;
    }
    add_missing(geometry, bytes, layout);

    BlockLayout other;
    std::uint32_t block = 0;
    if (referenced_layout(file, bytes, layout.geometry, BlockKind::geometry_data, other, block)) {
        add_missing(geometry, file.blocks[block].bytes(), other);
    }
    if (referenced_layout(file, bytes, layout.skin, BlockKind::skin_instance, other, block)) {
        const std::string_view skin = file.blocks[block].bytes();
        BlockLayout partition;
        if (referenced_layout(file, skin, other.skin_partition, BlockKind::skin_partition,
                              partition, block)) {
            add_missing(geometry, file.blocks[block].bytes(), partition);
        }
    }
    return geometry;
}
