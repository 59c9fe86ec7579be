// What a generated mesh holds, given as numbers and names: its game, its
// bones, and each shape as a surface of so many columns and rows of
// vertices, skinned to some of the bones by height, with its texture paths
// and body parts. make_nif.h turns it into a NIF file, osd_file.h into the
// slider data that BodySlide reads for its shapes.
#ifndef QUORVEL_TOOLS_MESHGEN_MESH_RECIPE_H
#define QUORVEL_TOOLS_MESHGEN_MESH_RECIPE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Vector3 = std::array<float, 3>;

// Skyrim (stream 83: NiTriShape with NiTriShapeData) or Skyrim Special
// Edition (stream 100: BSTriShape, its vertices in the skin partition).
enum class MeshGame { skyrim, skyrim_se };

// A grid is a flat sheet in the x-z plane, facing -y; a tube a ring of
// columns around the z axis, stacked in rows, open at both ends.
enum class SurfaceKind { grid, tube };

// A node of the skeleton, placed in the scene without rotation or scale.
struct BoneRecipe {
    std::string name;
    Vector3 position{};
};

struct ShapeRecipe {
    std::string name;
    SurfaceKind surface = SurfaceKind::tube;
    // Vertices across (around a tube) and along the height: columns * rows
    // vertices; a grid has 2 (columns - 1)(rows - 1) triangles, a tube
    // 2 columns (rows - 1).
    std::uint16_t columns = 8;
    std::uint16_t rows = 8;
    // The middle of the bottom edge of a grid, the centre of a tube's bottom
    // ring; a grid's width or a tube's radius, and the height of either.
    Vector3 base{};
    float width = 10;
    float height = 50;
    // The bones of its skin, by name: each vertex is weighted between the
    // two whose heights (z) enclose its own.
    std::vector<std::string> bones;
    // The texture set's slots from the first (the diffuse map, the normal
    // map, ...), the rest empty.
    std::vector<std::string> textures;
    // The body part of each partition of the skin (32 is the body); the
    // triangles are shared out among them in order.
    std::vector<std::uint16_t> body_parts{32};
};

struct MeshRecipe {
    MeshGame game = MeshGame::skyrim_se;
    std::string root_name = "Scene Root";
    std::vector<BoneRecipe> bones;
    std::vector<ShapeRecipe> shapes;
};

// The number of vertices and of triangles of `shape` (no triangles for a
// surface of fewer than 2 columns or rows).
std::uint32_t vertex_count(const ShapeRecipe& shape);
std::uint32_t triangle_count(const ShapeRecipe& shape);

// Why `recipe` cannot be made into a NIF file (a surface too small, or past
// the 65535 vertices or triangles that a shape counts, a shape without
// bones or partitions or with more than 9 textures, a bone that names no
// bone of the mesh, a name twice), or empty where it can.
std::string recipe_problem(const MeshRecipe& recipe);

#endif  // QUORVEL_TOOLS_MESHGEN_MESH_RECIPE_H
