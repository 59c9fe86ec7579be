// The vertices and triangles of a shape, wherever its game keeps them: in
// the shape (BSTriShape), its geometry data (NiTriShape's NiTriShapeData),
// or the skin partition (a skinned BSTriShape of Skyrim SE).
#ifndef QUORVEL_MESH_SHAPE_GEOMETRY_H
#define QUORVEL_MESH_SHAPE_GEOMETRY_H

#include <array>
#include <cstdint>
#include <vector>

#include "mesh/nif_file.h"

using Position = std::array<float, 3>;

struct ShapeGeometry {
    std::uint32_t vertex_count = 0;
    std::uint32_t triangle_count = 0;
    // Where a block holds them; empty where none does (a shape without
    // positions of its own, as a dynamic shape's partition).
    std::vector<Position> positions;
};

// The value of the IEEE half-precision float `bits`.
float half_float(std::uint16_t bits);

// The geometry of the shape `shape` of `file`: each count and the positions
// from the shape where it holds them, else from its geometry data, else
// from the partition of its skin. A reference that names no block of that
// kind is passed over.
ShapeGeometry shape_geometry(const NifFile& file, std::uint32_t shape);

#endif  // QUORVEL_MESH_SHAPE_GEOMETRY_H
