// The meshes and slider data of the two example outfits, "Example Body" and
// "Example Cloak" (examples/BodySlide/SliderSets/), as their projects name
// them: each outfit's DataFolder holds its SourceFile and the .osd file of
// its Data entries, with a data of each name that they give after the
// file's.
#ifndef QUORVEL_TOOLS_MESHGEN_EXAMPLES_H
#define QUORVEL_TOOLS_MESHGEN_EXAMPLES_H

#include <string>
#include <vector>

#include "meshgen/mesh_recipe.h"
#include "meshgen/osd_file.h"

struct ExampleOutfit {
    std::string data_folder;  // under ShapeData/, and the name of its two files
    MeshRecipe mesh;
    std::vector<SliderData> data;
};

ExampleOutfit example_body();
ExampleOutfit example_cloak();

// A file of the examples' layout: its path under examples/BodySlide/, parts
// joined by '/', and its bytes.
struct ExampleFile {
    std::string path;
    std::string bytes;
};

// The mesh and the data file of each example outfit.
std::vector<ExampleFile> example_files();

#endif  // QUORVEL_TOOLS_MESHGEN_EXAMPLES_H
