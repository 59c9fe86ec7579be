#include "mesh/transform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "mesh/nif_bytes.h"

namespace {

using Vector = std::array<double, 3>;

Vector rotate(const std::array<float, 9>& rotation, const Vector& point) {
    Vector rotated{};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            rotated[row] += rotation[3 * row + column] * point[column];
        }
    }
    return rotated;
}

Vector as_vector(const std::array<float, 3>& point) { return {point[0], point[1], point[2]}; }

}  // namespace

bool nearly_equal(float a, float b) {
    const float magnitude = std::max({1.0F, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 1e-4F * magnitude;
}

Transform transform_at(std::string_view bytes, std::uint32_t at) {
    Transform transform;
    for (std::size_t i = 0; i < 3; ++i) {
        transform.translation[i] = f32_at(bytes, at + 4 * i);
    }
    for (std::size_t i = 0; i < 9; ++i) {
        transform.rotation[i] = f32_at(bytes, at + 12 + 4 * i);
    }
    transform.scale = f32_at(bytes, at + 48);
    return transform;
}

void append_transform(std::string& bytes, const Transform& transform) {
    for (float value : transform.translation) {
        append_f32(bytes, value);
    }
    for (float value : transform.rotation) {
        append_f32(bytes, value);
    }
    append_f32(bytes, transform.scale);
}

Transform compose(const Transform& parent, const Transform& child) {
    Transform composed;
    const Vector moved = rotate(parent.rotation, as_vector(child.translation));
    for (std::size_t i = 0; i < 3; ++i) {
        composed.translation[i] = static_cast<float>(parent.translation[i] +
                                                     static_cast<double>(parent.scale) * moved[i]);
    }
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            double sum = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                sum += static_cast<double>(parent.rotation[3 * row + k]) *
                       child.rotation[3 * k + column];
            }
            composed.rotation[3 * row + column] = static_cast<float>(sum);
        }
    }
    composed.scale = parent.scale * child.scale;
    return composed;
}

Transform relative_to(const Transform& parent, const Transform& global) {
    // The inverse of an orthonormal rotation is its transpose.
    Transform inverse;
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            inverse.rotation[3 * row + column] = parent.rotation[3 * column + row];
        }
    }
    inverse.scale = 1 / parent.scale;
    const Vector moved = rotate(inverse.rotation, as_vector(parent.translation));
    for (std::size_t i = 0; i < 3; ++i) {
        inverse.translation[i] = static_cast<float>(-moved[i] * inverse.scale);
    }
    return compose(inverse, global);
}

bool nearly_equal(const Transform& a, const Transform& b) {
    return std::equal(a.translation.begin(), a.translation.end(), b.translation.begin(),
                      [](float x, float y) { return nearly_equal(x, y); }) &&
           std::equal(a.rotation.begin(), a.rotation.end(), b.rotation.begin(),
                      [](float x, float y) { return nearly_equal(x, y); }) &&
           nearly_equal(a.scale, b.scale);
}
