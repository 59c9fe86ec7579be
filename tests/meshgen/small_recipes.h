// Recipes of small meshes for the generator's tests: shapes skinned to some of
// the bones Low, Middle and High, which stand up the z axis at 0, 25 and 50.
#ifndef QUORVEL_TESTS_MESHGEN_SMALL_RECIPES_H
#define QUORVEL_TESTS_MESHGEN_SMALL_RECIPES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "meshgen/mesh_recipe.h"

namespace small_recipes {

// A shape of one texture, its body part 32.
inline ShapeRecipe shape(const std::string& name, SurfaceKind surface, std::uint16_t columns,
                         std::uint16_t rows, const std::vector<std::string>& bones) {
    ShapeRecipe made;
    made.name = name;
    made.surface = surface;
    made.columns = columns;
    made.rows = rows;
    made.bones = bones;
    made.textures = {"textures\\test\\" + name + ".dds"};
    return made;
}

// A mesh of `game` with the three bones and `shapes`.
inline MeshRecipe mesh(MeshGame game, std::vector<ShapeRecipe> shapes) {
    MeshRecipe recipe;
    recipe.game = game;
    recipe.bones = {{"Low", {0, 0, 0}}, {"Middle", {0, 0, 25}}, {"High", {0, 0, 50}}};
    recipe.shapes = std::move(shapes);
    return recipe;
}

}  // namespace small_recipes

#endif  // QUORVEL_TESTS_MESHGEN_SMALL_RECIPES_H
