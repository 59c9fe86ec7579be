// BodySlide's slider data file (.osd), as OSDataFile::Read reads it
// (BodySlide-and-Outfit-Studio, src/components/DiffData.cpp): the tag
// "OSD\0" folded into a little-endian uint32 (the bytes 00 'D' 'S' 'O'), the
// version 1, the count of data; then each data: its name (a length byte and
// the bytes), the count of its offsets (uint16), and each offset: the
// vertex index (uint16) and the offset (three floats).
#ifndef QUORVEL_TOOLS_MESHGEN_OSD_FILE_H
#define QUORVEL_TOOLS_MESHGEN_OSD_FILE_H

#include <string>
#include <vector>

#include "meshgen/mesh_recipe.h"

// How a slider's data moves the vertices of a shape.
enum class Movement { outward, along };

// One data of a slider: the offsets of the vertices of `shape` in the band
// of its height from `from` to `to` (fractions of it; beyond 0 and 1 to
// move it all), largest in the band's middle and falling to nothing at its
// edges; `outward` by `amount[0]` along each vertex's normal, `along` by
// `amount`. Where `facing` is not 0, only the vertices whose normals lean
// its way move, the more the nearer they face it.
struct SliderData {
    std::string name;
    std::string shape;
    float from = 0;
    float to = 1;
    Movement movement = Movement::outward;
    Vector3 amount{};
    Vector3 facing{};
};

// Why `data` cannot be written for `mesh` (a shape it does not hold, a name
// of more than 255 bytes, an empty band), or empty where it can.
std::string slider_data_problem(const MeshRecipe& mesh, const std::vector<SliderData>& data);

// The bytes of the .osd file of `data`, in their order, for the shapes of
// `mesh` (slider_data_problem accepts both).
std::string make_osd(const MeshRecipe& mesh, const std::vector<SliderData>& data);

#endif  // QUORVEL_TOOLS_MESHGEN_OSD_FILE_H
