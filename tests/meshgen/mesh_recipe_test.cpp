// The counts of a recipe's shapes, and the recipes that no NIF file can hold.
#include "meshgen/mesh_recipe.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "meshgen/small_recipes.h"

namespace {

// Checks the vertex and triangle counts of a shape, and that recipe_problem gives the right reason
// for a recipe it refuses. Every refusal starts from the sound tube made here: a case's edit
// spoils one thing in a fresh copy, and the message is compared whole. The sizes and names chosen
// here therefore appear in the expected messages, and changing them changes what the cases must
// expect.
MeshRecipe one_tube() {
    return small_recipes::mesh(MeshGame::skyrim_se,
                               {small_recipes::shape("Tube", SurfaceKind::tube, 8, 8, {"Low"})});
}

// Only the surface, columns and rows are set, as the counts need nothing else.
TEST(ShapeCounts, AreThoseOfItsSurface) {
    ShapeRecipe shape;
    shape.columns = 5;
    shape.rows = 4;
    shape.surface = SurfaceKind::tube;
    EXPECT_EQ(vertex_count(shape), 20U);
    // A tube closes on itself, so 5 columns make 5 quads around, over 3 gaps between rows: 2 * 5 *
    // 3 = 30 triangles.
    EXPECT_EQ(triangle_count(shape), 30U);
    shape.surface = SurfaceKind::grid;
    // A grid is open at its sides, so 5 columns make 4 quads across: 2 * 4 * 3 = 24.
    EXPECT_EQ(triangle_count(shape), 24U);
    shape.rows = 1;
    // One row has no gap to fill; the count must come out as zero and not wrap below it.
    EXPECT_EQ(triangle_count(shape), 0U);
}

// Shows that the starting recipe has no problem of its own, so a refusal below comes from the
// case's edit.
TEST(RecipeProblem, NoneInAWholeRecipe) { EXPECT_EQ(recipe_problem(one_tube()), ""); }

// A change to a whole recipe, and why no file can hold it then.
struct BrokenRecipe {
    const char* name;
    // Changes the recipe in place, after it was made whole.
    std::function<void(MeshRecipe&)> edit;
    // The full text expected, so a change of wording in recipe_problem must be made here too.
    const char* problem;
};

// What a failure or a skip prints of the case.
void PrintTo(const BrokenRecipe& value, std::ostream* out) { *out << value.name; }

class BrokenRecipeTest : public ::testing::TestWithParam<BrokenRecipe> {};

TEST_P(BrokenRecipeTest, IsRefusedWithItsReason) {
    MeshRecipe recipe = one_tube();
    GetParam().edit(recipe);
    EXPECT_EQ(recipe_problem(recipe), GetParam().problem);
}

// The 112 in the body part messages is the tube's triangle count, 2 * 8 * 7. With 113 body parts
// at least one partition would get no triangle.
INSTANTIATE_TEST_SUITE_P(
    Problems, BrokenRecipeTest,
    ::testing::Values(
        BrokenRecipe{"NoShapes", [](MeshRecipe& recipe) { recipe.shapes.clear(); }, "no shapes"},
        BrokenRecipe{"TubeOfTwoColumns", [](MeshRecipe& recipe) { recipe.shapes[0].columns = 2; },
                     "shape \"Tube\": a tube needs at least 3 columns and 2 rows"},
        BrokenRecipe{"GridOfOneRow",
                     [](MeshRecipe& recipe) {
                         // The surface is changed as well, since a tube of one row is refused with
                         // the tube's message.
                         recipe.shapes[0].surface = SurfaceKind::grid;
                         recipe.shapes[0].rows = 1;
                     },
                     "shape \"Tube\": a grid needs at least 2 columns and 2 rows"},
        BrokenRecipe{"VerticesPastTheCount",
                     [](MeshRecipe& recipe) {
                         recipe.shapes[0].surface = SurfaceKind::grid;
                         recipe.shapes[0].columns = 2;
                         // 2 * 32768 = 65536 vertices is one too many, while the 2 * 1 * 32767 =
                         // 65534 triangles still fit, so the vertex count alone is at fault.
                         recipe.shapes[0].rows = 32768;
                     },
                     "shape \"Tube\": 65536 vertices and 65534 triangles: a shape holds at most "
                     "65535 of each"},
        BrokenRecipe{"TrianglesPastTheCount",
                     [](MeshRecipe& recipe) {
                         recipe.shapes[0].columns = 3;
                         // Here only the triangles are too many: 3 * 10924 = 32772 vertices fit,
                         // but 2 * 3 * 10923 = 65538 triangles do not. One row fewer gives 65532,
                         // which would pass.
                         recipe.shapes[0].rows = 10924;
                     },
                     "shape \"Tube\": 32772 vertices and 65538 triangles: a shape holds at most "
                     "65535 of each"},
        BrokenRecipe{"NoBones", [](MeshRecipe& recipe) { recipe.shapes[0].bones.clear(); },
                     "shape \"Tube\": no bones to skin it to"},
        BrokenRecipe{"ABoneOfNoNode",
                     [](MeshRecipe& recipe) { recipe.shapes[0].bones.emplace_back("Tail"); },
                     "shape \"Tube\": no bone \"Tail\" in the mesh"},
        BrokenRecipe{"ABoneTwice",
                     [](MeshRecipe& recipe) { recipe.shapes[0].bones.emplace_back("Low"); },
                     "shape \"Tube\": a bone named twice"},
        BrokenRecipe{"TenTextures",
                     [](MeshRecipe& recipe) { recipe.shapes[0].textures.assign(10, "a.dds"); },
                     "shape \"Tube\": more textures than the 9 slots of a set"},
        BrokenRecipe{"NoPartitions",
                     [](MeshRecipe& recipe) { recipe.shapes[0].body_parts.clear(); },
                     "shape \"Tube\": between 1 and 112 body parts, one a partition"},
        BrokenRecipe{"APartitionWithoutTriangles",
                     [](MeshRecipe& recipe) { recipe.shapes[0].body_parts.assign(113, 32); },
                     "shape \"Tube\": between 1 and 112 body parts, one a partition"},
        BrokenRecipe{"AShapeNamedAsABone",
                     [](MeshRecipe& recipe) { recipe.shapes[0].name = "Low"; },
                     "the name \"Low\" twice"},
        BrokenRecipe{"ABoneNamedAsTheRoot",
                     [](MeshRecipe& recipe) {
                         // The root, the bones and the shapes share one set of names, so a bone
                         // may not repeat the root's name.
                         recipe.bones.push_back({"Scene Root", {}});
                     },
                     "the name \"Scene Root\" twice"}),
    [](const ::testing::TestParamInfo<BrokenRecipe>& info) {
        return std::string(info.param.name);
    });

}  // namespace
