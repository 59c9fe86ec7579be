// Meshes made from numbers: each reads back through quorvel's reader with
// every block of a known layout, holds the shapes, counts and vertices of
// its recipe, and merges, with itself and with one of other shape names, into
// a file that nifly (nifcheck) finds right where it is beside the
// repository.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/block_layout.h"
#include "mesh/merge_meshes.h"
#include "mesh/nif_bytes.h"
#include "mesh/nif_file.h"
#include "mesh/nifly_check.h"
#include "mesh/shape_geometry.h"
#include "meshgen/examples.h"
#include "meshgen/make_nif.h"
#include "meshgen/mesh_recipe.h"
#include "meshgen/small_recipes.h"
#include "meshgen/surface.h"
#include "support/test_support.h"

namespace {

// A recipe and what it is called in the test's name.
struct GeneratedMesh {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A function, so that the recipe is built when a case runs and not when the static array is
    // set up; each call makes a fresh one.
    std::function<MeshRecipe()> recipe;
};

// What a failure or a skip prints of the case.
void PrintTo(const GeneratedMesh& value, std::ostream* out) { *out << value.name; }

using small_recipes::shape;

MeshRecipe recipe_of(MeshGame game, std::vector<ShapeRecipe> shapes) {
    return small_recipes::mesh(game, std::move(shapes));
}

// The two shapes list the bones in different orders, and the grid leaves out "Middle", so a
// shape's bone list cannot be mistaken for the mesh's. The tube has 12 * 9 = 108 vertices, the
// grid 7 * 5 = 35.
MeshRecipe tube_and_grid(MeshGame game) {
    ShapeRecipe tube = shape("Tube", SurfaceKind::tube, 12, 9, {"Low", "Middle", "High"});
    tube.body_parts = {32, 34};
    ShapeRecipe grid = shape("Grid", SurfaceKind::grid, 7, 5, {"High", "Low"});
    grid.base = {30, -5, 10};
    return recipe_of(game, {tube, grid});
}

// A grid of 65534 vertices and 65532 triangles, the most a shape counts.
MeshRecipe at_the_vertex_limit(MeshGame game) {
    // 2 * 32767 = 65534 vertices. One more row would make 65536, past the 65535 that
    // recipe_problem lets a shape hold.
    return recipe_of(game, {shape("Strip", SurfaceKind::grid, 2, 32767, {"Low", "High"})});
}

// Both suites below run over this array, so a case added here is read back, merged with itself and
// merged with a renamed copy.
const GeneratedMesh generated_meshes[] = {
    {"ExampleBody", [] { return example_body().mesh; }},
    {"ExampleCloak", [] { return example_cloak().mesh; }},
    {"SkyrimTubeAndGrid", [] { return tube_and_grid(MeshGame::skyrim); }},
    {"SkyrimSpecialEditionTubeAndGrid", [] { return tube_and_grid(MeshGame::skyrim_se); }},
    {"SkyrimSpecialEditionThreePartitionsOneBone",
     [] {
         // The smallest tube that recipe_problem accepts: 3 columns and 2 rows give 6 vertices and
         // 6 triangles, to be shared among three body parts.
         ShapeRecipe tube = shape("Tube", SurfaceKind::tube, 3, 2, {"Middle"});
         tube.body_parts = {32, 33, 34};
         return recipe_of(MeshGame::skyrim_se, {tube});
     }},
    {"SkyrimAtTheVertexLimit", [] { return at_the_vertex_limit(MeshGame::skyrim); }},
    {"SkyrimSpecialEditionAtTheVertexLimit",
     [] { return at_the_vertex_limit(MeshGame::skyrim_se); }},
};

// The mesh of a case, made and read back.
struct ReadMesh {
    MeshRecipe recipe;
    std::string bytes;
    NifFile file;
    // One layout a block, at the same index as in file.blocks.
    std::vector<BlockLayout> layouts;
};

// The steps depend on each other: the recipe must be sound before make_nif gets it, and the blocks
// can be walked only once the file is read. It returns void because GoogleTest's ASSERT macros
// need that.
void read_generated(const GeneratedMesh& generated, ReadMesh& mesh) {
    mesh.recipe = generated.recipe();
    ASSERT_EQ(recipe_problem(mesh.recipe), "");
    mesh.bytes = make_nif(mesh.recipe);
    MeshFailure failure;
    ASSERT_TRUE(read_nif(mesh.bytes, mesh.file, failure))
        << static_cast<int>(failure.kind) << " at " << failure.block << " " << failure.block_type;
    ASSERT_TRUE(walk_blocks(mesh.file, &mesh.layouts, failure));
}

// Reads the string index stored at offset `at` of a block. The marker no_string is tested before
// the lookup, as it is no index into the table. The view copies nothing, so the mesh must outlive
// it.
std::string_view string_at(const NifFile& file, std::uint32_t block, std::uint32_t at) {
    const std::uint32_t index = u32_at(file.blocks[block].bytes(), at);
    return index == no_string ? std::string_view() : file.header.strings[index];
}

class GeneratedMeshTest : public ::testing::TestWithParam<GeneratedMesh> {};

TEST_P(GeneratedMeshTest, ReadsBackWithEveryBlockOfAKnownLayout) {
    ReadMesh mesh;
    read_generated(GetParam(), mesh);
    // Writing the file that was read must give the same bytes, so neither reading nor writing
    // loses or reorders anything.
    EXPECT_EQ(nif_bytes(mesh.file), mesh.bytes);
    EXPECT_EQ(mesh.file.header.stream,
              mesh.recipe.game == MeshGame::skyrim_se ? skyrim_se_stream : skyrim_stream);
    // Blocks reached from the root, block 0, by following owned references; to_walk holds those
    // whose own references are still to be followed.
    std::set<std::uint32_t> reached{0};
    std::vector<std::uint32_t> to_walk{0};
    std::set<std::uint32_t> named;
    for (std::uint32_t block = 0; block < mesh.file.blocks.size(); ++block) {
        const BlockLayout& layout = mesh.layouts[block];
        EXPECT_TRUE(layout.kind != BlockKind::unknown && layout.complete)
            << mesh.file.type_of(block) << " " << block;
        for (std::uint32_t at : layout.strings) {
            named.insert(u32_at(mesh.file.blocks[block].bytes(), at));
        }
    }
    while (!to_walk.empty()) {
        const std::uint32_t block = to_walk.back();
        to_walk.pop_back();
        for (std::uint32_t at : mesh.layouts[block].owned_references) {
            const std::uint32_t owned = u32_at(mesh.file.blocks[block].bytes(), at);
            // insert().second is true only the first time a block is seen, so a block shared by
            // two owners is walked once and a cycle would still end.
            if (owned != static_cast<std::uint32_t>(no_reference) && reached.insert(owned).second) {
                to_walk.push_back(owned);
            }
        }
    }
    // Equal counts mean that no block is left without an owner leading back to the root.
    EXPECT_EQ(reached.size(), mesh.file.blocks.size());
    // The marker for an absent name was collected with the real indexes and has no entry in the
    // header. It must go before the counts are compared, which then shows that no string in the
    // header is unused.
    named.erase(no_string);
    EXPECT_EQ(named.size(), mesh.file.header.strings.size());
    EXPECT_EQ(mesh.file.type_of(0), "BSFadeNode");
    EXPECT_EQ(string_at(mesh.file, 0, mesh.layouts[0].name), mesh.recipe.root_name);
}

TEST_P(GeneratedMeshTest, HoldsTheShapesOfItsRecipeSkinnedToTheirBones) {
    ReadMesh mesh;
    read_generated(GetParam(), mesh);
    std::vector<std::uint32_t> shapes;
    for (std::uint32_t block = 0; block < mesh.file.blocks.size(); ++block) {
        if (mesh.layouts[block].kind == BlockKind::shape) {
            shapes.push_back(block);
        }
    }
    // The loop pairs shape blocks with recipe shapes by position, so the counts must match first;
    // the file must also keep the recipe's order.
    ASSERT_EQ(shapes.size(), mesh.recipe.shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const ShapeRecipe& recipe = mesh.recipe.shapes[i];
        const BlockLayout& layout = mesh.layouts[shapes[i]];
        EXPECT_EQ(string_at(mesh.file, shapes[i], layout.name), recipe.name);
        const ShapeGeometry geometry = shape_geometry(mesh.file, shapes[i]);
        EXPECT_EQ(geometry.vertex_count, vertex_count(recipe));
        EXPECT_EQ(geometry.triangle_count, triangle_count(recipe));
        // The surface is computed again from the recipe, as the expected result.
        const Surface surface = make_surface(recipe, mesh.recipe.bones);
        ASSERT_EQ(geometry.positions.size(), surface.vertices.size()) << recipe.name;
        for (std::size_t v = 0; v < surface.vertices.size(); ++v) {
            // Compared exactly, without a tolerance. ASSERT stops at the first difference, where a
            // shape at the limit could otherwise report 65534 of them.
            ASSERT_EQ(geometry.positions[v], surface.vertices[v].position)
                << recipe.name << " " << v;
        }
        const std::uint32_t skin = u32_at(mesh.file.blocks[shapes[i]].bytes(), layout.skin);
        const BlockLayout& skin_layout = mesh.layouts[skin];
        ASSERT_EQ(skin_layout.bones.count, recipe.bones.size());
        // The references follow the first four bytes of the list, four bytes each: bone 2 is at
        // bones.at + 4 + 8. They must come in the order of the recipe's bones.
        for (std::uint32_t b = 0; b < skin_layout.bones.count; ++b) {
            const std::uint32_t bone =
                u32_at(mesh.file.blocks[skin].bytes(), skin_layout.bones.at + 4 + 4 * b);
            EXPECT_EQ(mesh.layouts[bone].kind, BlockKind::node);
            EXPECT_EQ(string_at(mesh.file, bone, mesh.layouts[bone].name), recipe.bones[b]);
        }
    }
}

// Takes the parameter through WithParamInterface because ScratchFolderTest already brings the test
// base class; TestWithParam would bring a second one.
class GeneratedMergeTest : public test_support::ScratchFolderTest,
                           public ::testing::WithParamInterface<GeneratedMesh> {};

// Every shape of the second mesh is already in the first, so none is taken from it and the result
// must equal the input byte for byte.
TEST_P(GeneratedMergeTest, MergedWithItselfComesOutAsItsOwnBytes) {
    ReadMesh mesh;
    read_generated(GetParam(), mesh);
    MergedMesh merged;
    MeshFailure failure;
    ASSERT_TRUE(merge_meshes(mesh.file, mesh.file, merged, failure));
    EXPECT_EQ(merged.shapes_of_second, 0U);
    EXPECT_TRUE(merged.warnings.empty());
    const std::string bytes = nif_bytes(merged.file);
    EXPECT_EQ(bytes, mesh.bytes);
    nifly_check::expect_accepts(folder, bytes, mesh.bytes, mesh.bytes);
}

// Mesh 2 is the case's recipe with every shape renamed, and skinned to a bone
// more, which mesh 1 lacks: its shapes are copied, the bone added.
TEST_P(GeneratedMergeTest, MergedWithAMeshOfOtherShapesHoldsBoth) {
    ReadMesh first;
    read_generated(GetParam(), first);
    // A copy, since the first recipe is still needed for its shape count below.
    MeshRecipe other = first.recipe;
    const BoneRecipe added{"Added Bone", {5, 5, 5}};
    // The bone goes into the mesh's list as well as each shape's, because a shape may name only
    // bones that its mesh has.
    other.bones.push_back(added);
    for (ShapeRecipe& shape : other.shapes) {
        // "Tube" becomes "Tube 2", so no shape name of the second mesh matches one of the first.
        shape.name += " 2";
        shape.bones.push_back(added.name);
    }
    const std::string second_bytes = make_nif(other);
    NifFile second;
    MeshFailure failure;
    ASSERT_TRUE(read_nif(second_bytes, second, failure));
    MergedMesh merged;
    ASSERT_TRUE(merge_meshes(first.file, second, merged, failure))
        << static_cast<int>(failure.kind) << " at " << failure.block;
    // All shapes of both must be there: the tube and grid cases count 2 from each mesh.
    EXPECT_EQ(merged.shapes_of_first, first.recipe.shapes.size());
    EXPECT_EQ(merged.shapes_of_second, other.shapes.size());
    EXPECT_TRUE(merged.warnings.empty());
    const std::string bytes = nif_bytes(merged.file);
    NifFile reread;
    // The merged bytes must be readable by the project's own reader too, apart from what nifly
    // says of them.
    EXPECT_TRUE(read_nif(bytes, reread, failure));
    nifly_check::expect_accepts(folder, bytes, first.bytes, second_bytes);
}

// Shared by both suites, so a case has the same name in each.
const auto case_name = [](const ::testing::TestParamInfo<GeneratedMesh>& info) {
    return std::string(info.param.name);
};

INSTANTIATE_TEST_SUITE_P(Meshes, GeneratedMeshTest, ::testing::ValuesIn(generated_meshes),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Meshes, GeneratedMergeTest, ::testing::ValuesIn(generated_meshes),
                         case_name);

}  // namespace
