// The transform of a node or shape to its parent, as NiAVObject stores it:
// a translation, a rotation matrix by rows and a uniform scale, applied to
// a point p as translation + scale * (rotation * p), as nifly applies it.
#ifndef QUORVEL_MESH_TRANSFORM_H
#define QUORVEL_MESH_TRANSFORM_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct Transform {
    std::array<float, 3> translation{};
    std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float scale = 1;
};

// The transform stored at `at` of `bytes` (13 floats).
Transform transform_at(std::string_view bytes, std::uint32_t at);

// Appends `transform` as a block stores it.
void append_transform(std::string& bytes, const Transform& transform);

// `child`, given relative to `parent`, relative to what `parent` is
// relative to.
Transform compose(const Transform& parent, const Transform& child);

// `global` relative to `parent`, both given relative to one space: the
// transform whose composition with `parent` is `global`. The rotation of
// `parent` is taken to be orthonormal, as the games' are, and its scale not
// 0.
Transform relative_to(const Transform& parent, const Transform& global);

// Whether `a` and `b` differ by rounding alone: by at most a ten-thousandth
// of the larger magnitude of the two, or of 1.
bool nearly_equal(float a, float b);

// Whether `a` and `b` place things alike but for rounding: each of their
// numbers nearly equal.
bool nearly_equal(const Transform& a, const Transform& b);

#endif  // QUORVEL_MESH_TRANSFORM_H
