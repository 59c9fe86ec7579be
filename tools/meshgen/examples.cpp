/*
 * Describes two outfits in numbers and turns them into file bytes. example_body and example_cloak
 * each fill an ExampleOutfit with bones, shapes and slider data, using the helpers above them.
 * example_files hands each mesh to make_nif, and the same mesh with its slider data to make_osd.
 * Nothing here touches the disk: paths and bytes go back to the caller.
 */
#include "meshgen/examples.h"

#include <algorithm>
#include <iterator>

#include "meshgen/make_nif.h"

namespace {

// The bones of the torso, which both outfits share, and of the right hand,
// where Skyrim's skeleton has them (z up, the character facing +y).
std::vector<BoneRecipe> torso() {
    // The order matters, because example_cloak picks the bones of its clasp from this list by
    // index, 3 and 4.
    return {{"NPC Pelvis [Pelv]", {0, 0, 68}},
            {"NPC Spine [Spn0]", {0, 0, 78}},
            {"NPC Spine1 [Spn1]", {0, 0, 90}},
            {"NPC Spine2 [Spn2]", {0, 0, 102}},
            {"NPC Neck [Neck]", {0, 0, 116}}};
}

BoneRecipe right_hand() { return {"NPC R Hand [RHnd]", {24, 0, 84}}; }

const Vector3 front{0, 1, 0};
const Vector3 back{0, -1, 0};
// A band that takes in the whole height of a shape.
constexpr float below_it = -1;
// Bands are fractions of the height, 0 at the base and 1 at the top, so -1 and 2 lie well past
// both ends. On the body tube, 0.6 to 0.88 is about z 97.2 to 111.8.
constexpr float above_it = 2;

// The names of `bones`, in their order.
std::vector<std::string> names_of(const std::vector<BoneRecipe>& bones) {
    std::vector<std::string> names;
    names.reserve(bones.size());
    std::transform(bones.begin(), bones.end(), std::back_inserter(names),
                   [](const BoneRecipe& bone) { return bone.name; });
    return names;
}

// A tube of `columns` and `rows` standing on `base`, without bones or
// textures yet.
ShapeRecipe tube(const std::string& name, std::uint16_t columns, std::uint16_t rows,
                 const Vector3& base, float radius, float height) {
    ShapeRecipe shape;
    shape.name = name;
    shape.surface = SurfaceKind::tube;
    shape.columns = columns;
    shape.rows = rows;
    shape.base = base;
    // For a tube the width field carries the radius, so 13 makes the body 26 units across.
    shape.width = radius;
    shape.height = height;
    return shape;
}

// The data `name` that moves the band of `shape` outward, or where its
// normals face `facing`.
SliderData outward(const std::string& name, const std::string& shape, float from, float to,
                   float distance, const Vector3& facing = {}) {
    return SliderData{name, shape, from, to, Movement::outward, {distance, 0, 0}, facing};
}

// The data `name` that moves the band of `shape` by `offset`.
SliderData along(const std::string& name, const std::string& shape, float from, float to,
                 const Vector3& offset) {
    return SliderData{name, shape, from, to, Movement::along, offset, {}};
}

}  // namespace

ExampleOutfit example_body() {
    ExampleOutfit outfit;
    outfit.data_folder = "ExampleBody";
    outfit.mesh.root_name = "ExampleBody.nif";
    outfit.mesh.bones = torso();
    // Part of the mesh but not of the body's bones: the body is skinned to the torso alone, the
    // hands to this bone alone.
    outfit.mesh.bones.push_back(right_hand());

    // 20 columns by 24 rows give 480 vertices and 2 * 20 * 23 = 920 triangles, well within what
    // recipe_problem allows. The tube spans z 66 to 118.
    ShapeRecipe body = tube("Body", 20, 24, {0, 0, 66}, 13, 52);
    body.bones = names_of(torso());
    body.textures = {R"(textures\actors\character\example\body.dds)",
                     R"(textures\actors\character\example\body_msn.dds)"};
    body.body_parts = {32};
    ShapeRecipe hands = tube("Hands", 10, 4, {24, 0, 80}, 3, 10);
    hands.bones = {right_hand().name};
    hands.textures = {R"(textures\actors\character\example\hands.dds)",
                      R"(textures\actors\character\example\hands_msn.dds)"};
    hands.body_parts = {33};
    outfit.mesh.shapes = {body, hands};

    // Each name is its shape's name and a suffix; Body and Hands share the suffixes Arms and
    // Weight. The example projects refer to the data by these full names, so a rename has to be
    // made in both places.
    outfit.data = {
        outward("BodyBreasts", "Body", 0.6F, 0.88F, 3, front),
        outward("BodyBreastsSmall", "Body", 0.6F, 0.88F, -1.5F, front),
        outward("BodyWaist", "Body", 0.3F, 0.55F, -1.5F),
        outward("BodyButt", "Body", 0, 0.3F, 2.5F, back),
        outward("BodyArms", "Body", 0.8F, 1.1F, 1.2F),
        outward("HandsArms", "Hands", -0.5F, 1.5F, 0.5F),
        outward("BodyWeight", "Body", below_it, above_it, 1.5F),
        outward("HandsWeight", "Hands", below_it, above_it, 0.4F),
    };
    return outfit;
}

ExampleOutfit example_cloak() {
    ExampleOutfit outfit;
    outfit.data_folder = "ExampleCloak";
    outfit.mesh.root_name = "ExampleCloak.nif";
    outfit.mesh.bones = torso();

    ShapeRecipe cloak;
    cloak.name = "Cloak";
    cloak.surface = SurfaceKind::grid;
    cloak.columns = 12;
    cloak.rows = 20;
    cloak.base = {0, -16, 40};
    cloak.width = 40;
    cloak.height = 78;
    cloak.bones = names_of(torso());
    cloak.textures = {R"(textures\armor\example\cloak.dds)",
                      R"(textures\armor\example\cloak_n.dds)"};
    cloak.body_parts = {46};
    ShapeRecipe clasp = tube("Clasp", 8, 2, {0, 14, 112}, 1.5F, 3);
    // The clasp spans z 112 to 115, between these two bones at 102 and 116.
    clasp.bones = {torso()[3].name, torso()[4].name};  // the upper spine and the neck
    clasp.textures = {R"(textures\armor\example\clasp.dds)",
                      R"(textures\armor\example\clasp_n.dds)"};
    clasp.body_parts = {46};
    outfit.mesh.shapes = {cloak, clasp};

    // CloakCloakLength is the shape name Cloak and the suffix CloakLength. It lowers the bottom
    // half of the grid, z 40 to 79, by 12 units.
    outfit.data = {
        along("CloakBreasts", "Cloak", 0.6F, 0.88F, {0, -0.8F, 0}),
        along("ClaspBreasts", "Clasp", below_it, above_it, {0, 2.5F, 0}),
        along("CloakWaist", "Cloak", 0.3F, 0.55F, {0, 1, 0}),
        along("CloakCloakLength", "Cloak", below_it, 0.5F, {0, 0, -12}),
        outward("CloakWeight", "Cloak", below_it, above_it, 1.5F),
    };
    return outfit;
}

std::vector<ExampleFile> example_files() {
    std::vector<ExampleFile> files;
    for (const ExampleOutfit& outfit : {example_body(), example_cloak()}) {
        const std::string stem = "ShapeData/" + outfit.data_folder + "/" + outfit.data_folder;
        // make_nif takes for granted that recipe_problem would accept the recipe, so an edit to
        // either outfit has to keep those rules, such as names that differ between root, bones and
        // shapes.
        files.push_back({stem + ".nif", make_nif(outfit.mesh)});
        files.push_back({stem + ".osd", make_osd(outfit.mesh, outfit.data)});
    }
    return files;
}
