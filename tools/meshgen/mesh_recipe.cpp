/*
 * Tells whether a recipe can become a file before its bytes are made. recipe_problem checks names
 * across the whole mesh and passes each shape to shape_problem, which takes its limits from
 * vertex_count and triangle_count. The result describes the first problem met and is empty when
 * there is none.
 */
#include "meshgen/mesh_recipe.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

// What a shape's counts are kept in: 16 bits for its vertex indices, and
// for its triangles in the Skyrim games.
constexpr std::uint32_t most_per_shape = 0xFFFF;
// The slots of a Skyrim texture set.
constexpr std::size_t texture_slots = 9;

// Why no file can hold `shape`, whose bones must be among `bone_names`; empty
// where one can.
std::string shape_problem(const ShapeRecipe& shape, const std::set<std::string>& bone_names) {
    const std::string what = "shape \"" + shape.name + "\": ";
    // Three columns are the fewest that enclose a tube; a grid needs two for one quad across.
    const std::uint16_t fewest_columns = shape.surface == SurfaceKind::tube ? 3 : 2;
    if (shape.columns < fewest_columns || shape.rows < 2) {
        std::string problem = what;
        problem += shape.surface == SurfaceKind::tube ? "a tube" : "a grid";
        problem += " needs at least ";
        problem += std::to_string(fewest_columns);
        problem += " columns and 2 rows";
        return problem;
    }
    // Both counts need the test: a tube of 256 columns and 255 rows has 65280 vertices, which fit,
    // but 130048 triangles.
    if (vertex_count(shape) > most_per_shape || triangle_count(shape) > most_per_shape) {
        return what + std::to_string(vertex_count(shape)) + " vertices and " +
               std::to_string(triangle_count(shape)) + " triangles: a shape holds at most " +
               std::to_string(most_per_shape) + " of each";
    }
    if (shape.bones.empty()) {
        return what + "no bones to skin it to";
    }
    const auto unknown =
        std::find_if(shape.bones.begin(), shape.bones.end(),
                     [&](const std::string& bone) { return bone_names.count(bone) == 0; });
    if (unknown != shape.bones.end()) {
        return what + "no bone \"" + *unknown + "\" in the mesh";
    }
    if (std::set<std::string>(shape.bones.begin(), shape.bones.end()).size() !=
        shape.bones.size()) {
        return what + "a bone named twice";
    }
    if (shape.textures.size() > texture_slots) {
        return what + "more textures than the " + std::to_string(texture_slots) + " slots of a set";
    }
    // With no more parts than triangles, no partition has to go empty: the example clasp, with 16
    // triangles, could take up to 16 parts.
    if (shape.body_parts.empty() || shape.body_parts.size() > triangle_count(shape)) {
        return what + "between 1 and " + std::to_string(triangle_count(shape)) +
               " body parts, one a partition";
    }
    return {};
}

}  // namespace

std::uint32_t vertex_count(const ShapeRecipe& shape) {
    // Widened first, because two 16-bit values multiply as int, which 65535 * 65535 overflows; 32
    // unsigned bits hold it.
    return static_cast<std::uint32_t>(shape.columns) * shape.rows;
}

std::uint32_t triangle_count(const ShapeRecipe& shape) {
    // Zero rows or columns would wrap round in the unsigned subtractions below.
    if (shape.columns < 2 || shape.rows < 2) {
        return 0;
    }
    // A tube has one more quad, from the last column back to the first: 12 columns give 12 quads
    // there and 11 in a grid.
    const std::uint32_t quads_across =
        shape.surface == SurfaceKind::tube ? shape.columns : shape.columns - 1U;
    return 2 * quads_across * (shape.rows - 1U);
}

std::string recipe_problem(const MeshRecipe& recipe) {
    // One set covers root, bones and shapes, so a shape may not take a bone's name either.
    // bone_names is kept apart so that a shape cannot be skinned to the root or to another shape.
    std::set<std::string> names{recipe.root_name};
    std::set<std::string> bone_names;
    for (const BoneRecipe& bone : recipe.bones) {
        if (!names.insert(bone.name).second) {
            return "the name \"" + bone.name + "\" twice";
        }
        bone_names.insert(bone.name);
    }
    if (recipe.shapes.empty()) {
        return "no shapes";
    }
    for (const ShapeRecipe& shape : recipe.shapes) {
        if (!names.insert(shape.name).second) {
            return "the name \"" + shape.name + "\" twice";
        }
        std::string problem = shape_problem(shape, bone_names);
        if (!problem.empty()) {
            return problem;
        }
    }
    return {};
}
