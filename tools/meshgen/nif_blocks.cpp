#include "meshgen/nif_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>

#include "mesh/nif_bytes.h"
#include "meshgen/half_float.h"

namespace {

// NiAVObject's flags of nodes and of shapes, as nifly gives new ones.
constexpr std::uint32_t node_flags = 0x8000E;
constexpr std::uint32_t shape_flags = 0xE;
// The nine texture slots of a Skyrim texture set.
constexpr std::size_t texture_slots = 9;
// A partition's flags: visible in the editor, the start of a set of bones.
constexpr std::uint16_t partition_flags = 0x101;
// NiGeometryData's UV sets and tangent method: one set, tangents and
// bitangents stored; its consistency: static.
constexpr std::uint16_t uv_set_and_tangents = 0x1001;
constexpr std::uint16_t static_consistency = 0x4000;
// BSLightingShaderProperty's flags: specular, skinned, receives and casts
// shadows, z-buffer test; z-buffer write.
constexpr std::uint32_t shader_flags_1 = (1U << 0) | (1U << 1) | (1U << 8) | (1U << 9) | (1U << 31);
constexpr std::uint32_t shader_flags_2 = 1U << 0;
constexpr std::uint32_t clamp_wrap_s_wrap_t = 3;

// Skyrim Special Edition's vertex format (nifly's VertexDesc): the vertex
// size and each attribute's offset in four-byte words, in the nibbles from
// bit 0; the attributes present in the bits from 44. A vertex is a full
// precision position with the bitangent's x (4 words), the UV (1), the
// normal with the bitangent's y (1), the tangent with its z (1) and the
// skin's weights and bones (3).
constexpr std::uint64_t vertex_words = 10;
constexpr std::uint64_t vertex_description =
    vertex_words | (4ULL << 8) | (5ULL << 16) | (6ULL << 20) | (7ULL << 28) |
    ((1ULL << 0 | 1ULL << 1 | 1ULL << 3 | 1ULL << 4 | 1ULL << 6) << 44);

// Appends the numbers of a block in order.
struct BlockBytes {
    std::string bytes;

    void u8(std::uint64_t value) { append_little_endian(bytes, value, 1); }
    void u16(std::uint64_t value) { append_little_endian(bytes, value, 2); }
    void u32(std::uint64_t value) { append_little_endian(bytes, value, 4); }
    void u64(std::uint64_t value) { append_little_endian(bytes, value, 8); }
    void reference(std::int32_t block) { u32(static_cast<std::uint32_t>(block)); }
    void f32(float value) { append_f32(bytes, value); }
    void vector(const Vector3& value) {
        for (float coordinate : value) {
            f32(coordinate);
        }
    }
    void half(float value) { u16(half_bits(value)); }
    // A unit coordinate in a byte, as nifly stores normals and tangents.
    void unit_byte(float value) {
        u8(static_cast<std::uint64_t>(std::round((value + 1.0) / 2.0 * 255.0)));
    }
    void references(const std::vector<std::uint32_t>& blocks) {
        u32(blocks.size());
        for (std::uint32_t block : blocks) {
            u32(block);
        }
    }
    void sized_string(const std::string& text) {
        u32(text.size());
        bytes += text;
    }
    // A transform of NiAVObject: translation, rotation by rows, scale.
    void placement(const Vector3& translation) {
        vector(translation);
        identity_rotation();
        f32(1);
    }
    // A transform of the skin data: rotation by rows, translation, scale.
    void skin_transform(const Vector3& translation) {
        identity_rotation();
        vector(translation);
        f32(1);
    }
    void identity_rotation() {
        for (int row = 0; row < 3; ++row) {
            vector({row == 0 ? 1.0F : 0.0F, row == 1 ? 1.0F : 0.0F, row == 2 ? 1.0F : 0.0F});
        }
    }
    // NiObjectNET: the name, no extra data, no controller.
    void object_net(std::uint32_t name) {
        u32(name);
        u32(0);
        reference(no_block_reference);
    }
};

// The centre of the box around `points` and the distance from it to the
// farthest of them.
void bounding_sphere(BlockBytes& out, const std::vector<Vector3>& points) {
    Vector3 low = points.front();
    Vector3 high = points.front();
    for (const Vector3& point : points) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], point[axis]);
            high[axis] = std::max(high[axis], point[axis]);
        }
    }
    Vector3 centre{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        centre[axis] = static_cast<float>((static_cast<double>(low[axis]) + high[axis]) / 2);
    }
    double radius_squared = 0;
    for (const Vector3& point : points) {
        double distance_squared = 0;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double difference = static_cast<double>(point[axis]) - centre[axis];
            distance_squared += difference * difference;
        }
        radius_squared = std::max(radius_squared, distance_squared);
    }
    out.vector(centre);
    out.f32(static_cast<float>(std::sqrt(radius_squared)));
}

// The positions of the vertices of `surface`, in their order.
std::vector<Vector3> positions_of(const Surface& surface) {
    std::vector<Vector3> positions(surface.vertices.size());
    std::transform(surface.vertices.begin(), surface.vertices.end(), positions.begin(),
                   [](const SurfaceVertex& vertex) { return vertex.position; });
    return positions;
}

// A vertex as Skyrim Special Edition stores it (vertex_description).
void se_vertex(BlockBytes& out, const SurfaceVertex& vertex) {
    out.vector(vertex.position);
    out.f32(vertex.bitangent[0]);
    out.half(vertex.uv[0]);
    out.half(vertex.uv[1]);
    for (float coordinate : vertex.normal) {
        out.unit_byte(coordinate);
    }
    out.unit_byte(vertex.bitangent[1]);
    for (float coordinate : vertex.tangent) {
        out.unit_byte(coordinate);
    }
    out.unit_byte(vertex.bitangent[2]);
    for (float weight : vertex.weights) {
        out.half(weight);
    }
    for (std::uint8_t bone : vertex.bones) {
        out.u8(bone);
    }
}

// A triangle: its three vertex indices.
void triangle(BlockBytes& out, const Triangle& corners) {
    for (std::uint16_t corner : corners) {
        out.u16(corner);
    }
}

// One partition: the triangles [first, end) of `surface`.
void partition(BlockBytes& out, const Surface& surface, std::uint32_t first, std::uint32_t end,
               std::size_t bone_count, MeshGame game) {
    std::set<std::uint16_t> used;
    for (std::uint32_t t = first; t < end; ++t) {
        used.insert(surface.triangles[t].begin(), surface.triangles[t].end());
    }
    const std::vector<std::uint16_t> vertex_map(used.begin(), used.end());
    out.u16(vertex_map.size());
    out.u16(end - first);
    out.u16(bone_count);
    out.u16(0);  // strips
    out.u16(weights_per_vertex);
    for (std::size_t bone = 0; bone < bone_count; ++bone) {
        out.u16(bone);
    }
    out.u8(1);
    for (std::uint16_t vertex : vertex_map) {
        out.u16(vertex);
    }
    out.u8(1);
    for (std::uint16_t vertex : vertex_map) {
        for (float weight : surface.vertices[vertex].weights) {
            out.f32(weight);
        }
    }
    out.u8(1);  // faces
    for (std::uint32_t t = first; t < end; ++t) {
        Triangle corners = surface.triangles[t];
        if (game == MeshGame::skyrim) {
            for (std::uint16_t& corner : corners) {
                corner = static_cast<std::uint16_t>(
                    std::lower_bound(vertex_map.begin(), vertex_map.end(), corner) -
                    vertex_map.begin());
            }
        }
        triangle(out, corners);
    }
    out.u8(1);
    for (std::uint16_t vertex : vertex_map) {
        for (std::uint8_t bone : surface.vertices[vertex].bones) {
            out.u8(bone);
        }
    }
    out.u16(0);  // level of detail, global vertex buffer
    if (game == MeshGame::skyrim_se) {
        out.u64(vertex_description);
        for (std::uint32_t t = first; t < end; ++t) {
            triangle(out, surface.triangles[t]);
        }
    }
}

}  // namespace

std::string node_block(std::uint32_t name, const Vector3& translation,
                       const std::vector<std::uint32_t>& children) {
    BlockBytes out;
    out.object_net(name);
    out.u32(node_flags);
    out.placement(translation);
    out.reference(no_block_reference);  // collision
    out.references(children);
    out.u32(0);  // effects
    return out.bytes;
}

std::string tri_shape_block(const ShapeReferences& references, const Surface& surface) {
    BlockBytes out;
    out.object_net(references.name);
    out.u32(shape_flags);
    out.placement({0, 0, 0});
    out.reference(no_block_reference);  // collision
    bounding_sphere(out, positions_of(surface));
    out.reference(references.skin);
    out.reference(references.shader);
    out.reference(no_block_reference);  // alpha
    out.u64(vertex_description);
    out.u16(0);  // triangles
    out.u16(0);  // vertices
    out.u32(0);  // data size
    out.u32(0);  // particle data size
    return out.bytes;
}

std::string ni_tri_shape_block(const ShapeReferences& references) {
    BlockBytes out;
    out.object_net(references.name);
    out.u32(shape_flags);
    out.placement({0, 0, 0});
    out.reference(no_block_reference);  // collision
    out.reference(references.data);
    out.reference(references.skin);
    out.u32(0);  // materials
    out.u32(0);  // active material
    out.u8(0);   // default material needs no update
    out.reference(references.shader);
    out.reference(no_block_reference);  // alpha
    return out.bytes;
}

std::string tri_shape_data_block(const Surface& surface) {
    BlockBytes out;
    out.u32(0);  // group
    out.u16(surface.vertices.size());
    out.u8(0);  // keep flags
    out.u8(0);  // compress flags
    out.u8(1);
    for (const SurfaceVertex& vertex : surface.vertices) {
        out.vector(vertex.position);
    }
    out.u16(uv_set_and_tangents);
    out.u32(0);  // material CRC
    out.u8(1);
    for (const SurfaceVertex& vertex : surface.vertices) {
        out.vector(vertex.normal);
    }
    for (const SurfaceVertex& vertex : surface.vertices) {
        out.vector(vertex.tangent);
    }
    for (const SurfaceVertex& vertex : surface.vertices) {
        out.vector(vertex.bitangent);
    }
    bounding_sphere(out, positions_of(surface));
    out.u8(0);  // vertex colours
    for (const SurfaceVertex& vertex : surface.vertices) {
        out.f32(vertex.uv[0]);
        out.f32(vertex.uv[1]);
    }
    out.u16(static_consistency);
    out.reference(no_block_reference);  // additional data
    out.u16(surface.triangles.size());
    out.u32(3 * surface.triangles.size());
    out.u8(1);
    for (const Triangle& corners : surface.triangles) {
        triangle(out, corners);
    }
    out.u16(0);  // match groups
    return out.bytes;
}

std::string dismember_skin_block(std::uint32_t data, std::uint32_t partition, std::uint32_t root,
                                 const std::vector<std::uint32_t>& bones,
                                 const std::vector<std::uint16_t>& body_parts) {
    BlockBytes out;
    out.u32(data);
    out.u32(partition);
    out.u32(root);
    out.references(bones);
    out.u32(body_parts.size());
    for (std::uint16_t body_part : body_parts) {
        out.u16(partition_flags);
        out.u16(body_part);
    }
    return out.bytes;
}

std::string skin_data_block(const Surface& surface, const std::vector<Vector3>& bone_positions) {
    BlockBytes out;
    out.skin_transform({0, 0, 0});
    out.u32(bone_positions.size());
    out.u8(1);  // with weights
    for (std::size_t bone = 0; bone < bone_positions.size(); ++bone) {
        const Vector3& at = bone_positions[bone];
        out.skin_transform({-at[0], -at[1], -at[2]});
        std::vector<std::pair<std::uint16_t, float>> weighted;
        std::vector<Vector3> in_bone_space;
        for (std::size_t v = 0; v < surface.vertices.size(); ++v) {
            const SurfaceVertex& vertex = surface.vertices[v];
            for (std::size_t slot = 0; slot < weights_per_vertex; ++slot) {
                if (vertex.weights[slot] != 0 && vertex.bones[slot] == bone) {
                    weighted.emplace_back(static_cast<std::uint16_t>(v), vertex.weights[slot]);
                    const Vector3& p = vertex.position;
                    in_bone_space.push_back({p[0] - at[0], p[1] - at[1], p[2] - at[2]});
                }
            }
        }
        if (in_bone_space.empty()) {
            out.vector({0, 0, 0});
            out.f32(0);
        } else {
            bounding_sphere(out, in_bone_space);
        }
        out.u16(weighted.size());
        for (const auto& [vertex, weight] : weighted) {
            out.u16(vertex);
            out.f32(weight);
        }
    }
    return out.bytes;
}

std::string skin_partition_block(const Surface& surface, std::size_t bone_count, MeshGame game) {
    BlockBytes out;
    const std::size_t partitions = surface.partition_starts.size() - 1;
    out.u32(partitions);
    if (game == MeshGame::skyrim_se) {
        const std::uint64_t vertex_size = vertex_words * 4;
        out.u32(vertex_size * surface.vertices.size());
        out.u32(vertex_size);
        out.u64(vertex_description);
        out.bytes.reserve(out.bytes.size() + vertex_size * surface.vertices.size());
        for (const SurfaceVertex& vertex : surface.vertices) {
            se_vertex(out, vertex);
        }
    }
    for (std::size_t p = 0; p < partitions; ++p) {
        partition(out, surface, surface.partition_starts[p], surface.partition_starts[p + 1],
                  bone_count, game);
    }
    return out.bytes;
}

std::string lighting_shader_block(std::uint32_t texture_set) {
    BlockBytes out;
    out.u32(0);  // the default shader type
    out.object_net(0xFFFFFFFFU);
    out.u32(shader_flags_1);
    out.u32(shader_flags_2);
    out.f32(0);  // UV offset
    out.f32(0);
    out.f32(1);  // UV scale
    out.f32(1);
    out.u32(texture_set);
    out.vector({0, 0, 0});  // emissive colour
    out.f32(1);             // and multiple
    out.u32(clamp_wrap_s_wrap_t);
    out.f32(1);             // alpha
    out.f32(0);             // refraction strength
    out.f32(30);            // glossiness
    out.vector({1, 1, 1});  // specular colour
    out.f32(1);             // and strength
    out.f32(0.3F);          // soft lighting
    out.f32(2);             // rim light power
    return out.bytes;
}

std::string texture_set_block(const std::vector<std::string>& textures) {
    BlockBytes out;
    out.u32(texture_slots);
    for (std::size_t slot = 0; slot < texture_slots; ++slot) {
        out.sized_string(slot < textures.size() ? textures[slot] : std::string());
    }
    return out.bytes;
}
