#include "meshgen/surface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

constexpr double pi = 3.14159265358979323846;
// The weights are rounded to this many parts of 1.
constexpr double weight_parts = 16;

// The cosine and sine of `numerator / denominator` of a turn, by the basic
// operations alone, which IEEE 754 rounds alike everywhere (a library's sin
// and cos may differ in the last bit from system to system): the same
// numbers give the same bytes on every system. The angle is brought within
// an eighth of a turn of a quarter, where the series converge fast.
std::array<double, 2> cos_sin_of_turn(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quarter = (8 * numerator + denominator) / (2 * denominator);
    const double x = static_cast<double>(4 * numerator - quarter * denominator) * pi /
                     (2.0 * static_cast<double>(denominator));
    double cosine = 0;
    double sine = 0;
    double term = 1;  // x^k / k!
    for (int k = 0; k < 24; ++k) {
        const double signed_term = (k / 2) % 2 == 0 ? term : -term;
        (k % 2 == 0 ? cosine : sine) += signed_term;
        term = term * x / (k + 1);
    }
    switch (((quarter % 4) + 4) % 4) {
        case 1:
            return {-sine, cosine};
        case 2:
            return {-cosine, -sine};
        case 3:
            return {sine, -cosine};
        default:
            return {cosine, sine};
    }
}

// The floats nearest to `x`, `y` and `z`.
Vector3 as_floats(double x, double y, double z) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// The triangle of `a`, `b`, `c` in that turn, its smallest index first.
Triangle smallest_first(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    Triangle triangle{static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                      static_cast<std::uint16_t>(c)};
    const std::ptrdiff_t smallest =
        std::min_element(triangle.begin(), triangle.end()) - triangle.begin();
    std::rotate(triangle.begin(), triangle.begin() + smallest, triangle.end());
    return triangle;
}

// The weights of a vertex at height `z` between the shape's bones, by the
// heights of the two that enclose it (the nearest alone beyond them).
void weigh(SurfaceVertex& vertex, const std::vector<Vector3>& bone_positions) {
    std::vector<std::size_t> by_height(bone_positions.size());
    for (std::size_t i = 0; i < by_height.size(); ++i) {
        by_height[i] = i;
    }
    std::stable_sort(by_height.begin(), by_height.end(), [&](std::size_t a, std::size_t b) {
        return bone_positions[a][2] < bone_positions[b][2];
    });
    const double z = vertex.position[2];
    std::size_t lower = by_height.front();
    std::size_t upper = lower;
    double upper_share = 0;
    if (z >= bone_positions[by_height.back()][2]) {
        lower = by_height.back();
        upper = lower;
    } else {
        for (std::size_t k = 0; k + 1 < by_height.size(); ++k) {
            const double low = bone_positions[by_height[k]][2];
            const double high = bone_positions[by_height[k + 1]][2];
            if (z >= low && z < high) {
                lower = by_height[k];
                upper = by_height[k + 1];
                upper_share = std::round((z - low) / (high - low) * weight_parts) / weight_parts;
                break;
            }
        }
    }
    vertex.bones = {};
    vertex.weights = {};
    if (upper_share == 0 || upper_share == 1) {
        vertex.bones[0] = static_cast<std::uint8_t>(upper_share == 1 ? upper : lower);
        vertex.weights[0] = 1;
        return;
    }
    const bool upper_first = upper_share > 0.5;
    vertex.bones[0] = static_cast<std::uint8_t>(upper_first ? upper : lower);
    vertex.bones[1] = static_cast<std::uint8_t>(upper_first ? lower : upper);
    vertex.weights[0] = static_cast<float>(upper_first ? upper_share : 1 - upper_share);
    vertex.weights[1] = static_cast<float>(upper_first ? 1 - upper_share : upper_share);
}

// The vertex of a tube at `column` around and `row` up, unweighted.
SurfaceVertex tube_vertex(const ShapeRecipe& shape, std::uint32_t column, std::uint32_t row) {
    const auto [cosine, sine] = cos_sin_of_turn(column, shape.columns);
    const double up = static_cast<double>(row) / (shape.rows - 1);
    SurfaceVertex vertex;
    vertex.position =
        as_floats(shape.base[0] + shape.width * cosine, shape.base[1] + shape.width * sine,
                  shape.base[2] + shape.height * up);
    vertex.normal = as_floats(cosine, sine, 0);
    vertex.tangent = as_floats(-sine, cosine, 0);
    vertex.bitangent = {0, 0, 1};
    vertex.uv = {static_cast<float>(static_cast<double>(column) / shape.columns),
                 static_cast<float>(1 - up)};
    return vertex;
}

// The vertex of a grid at `column` across and `row` up, unweighted.
SurfaceVertex grid_vertex(const ShapeRecipe& shape, std::uint32_t column, std::uint32_t row) {
    const double across = static_cast<double>(column) / (shape.columns - 1);
    const double up = static_cast<double>(row) / (shape.rows - 1);
    SurfaceVertex vertex;
    vertex.position = as_floats(shape.base[0] + shape.width * (across - 0.5), shape.base[1],
                                shape.base[2] + shape.height * up);
    vertex.normal = {0, -1, 0};
    vertex.tangent = {1, 0, 0};
    vertex.bitangent = {0, 0, 1};
    vertex.uv = {static_cast<float>(across), static_cast<float>(1 - up)};
    return vertex;
}

}  // namespace

Surface make_surface(const ShapeRecipe& shape, const std::vector<BoneRecipe>& bones) {
    std::vector<Vector3> bone_positions;
    for (const std::string& name : shape.bones) {
        const auto bone =
            std::find_if(bones.begin(), bones.end(),
                         [&](const BoneRecipe& candidate) { return candidate.name == name; });
        bone_positions.push_back(bone->position);
    }
    const bool tube = shape.surface == SurfaceKind::tube;
    Surface surface;
    // A surface that recipe_problem refuses is made of nothing.
    if (shape.columns < 2 || shape.rows < 2) {
        surface.partition_starts = {0, 0};
        return surface;
    }
    surface.vertices.reserve(vertex_count(shape));
    for (std::uint32_t row = 0; row < shape.rows; ++row) {
        for (std::uint32_t column = 0; column < shape.columns; ++column) {
            surface.vertices.push_back(tube ? tube_vertex(shape, column, row)
                                            : grid_vertex(shape, column, row));
            weigh(surface.vertices.back(), bone_positions);
        }
    }
    surface.triangles.reserve(triangle_count(shape));
    const std::uint32_t quads_across = tube ? shape.columns : shape.columns - 1U;
    for (std::uint32_t row = 0; row + 1 < shape.rows; ++row) {
        for (std::uint32_t column = 0; column < quads_across; ++column) {
            const std::uint32_t a = row * shape.columns + column;
            const std::uint32_t b = row * shape.columns + (column + 1) % shape.columns;
            const std::uint32_t c = a + shape.columns;
            const std::uint32_t d = b + shape.columns;
            surface.triangles.push_back(smallest_first(a, b, d));
            surface.triangles.push_back(smallest_first(a, d, c));
        }
    }
    // A shape has at least one body part; none would be taken for one.
    const std::size_t parts = std::max<std::size_t>(shape.body_parts.size(), 1);
    for (std::size_t part = 0; part <= parts; ++part) {
        surface.partition_starts.push_back(
            static_cast<std::uint32_t>(surface.triangles.size() * part / parts));
    }
    return surface;
}

float height_fraction(const ShapeRecipe& shape, const Vector3& position) {
    return static_cast<float>((static_cast<double>(position[2]) - shape.base[2]) / shape.height);
}
