// A NIF file made from a MeshRecipe: every byte of it from the recipe's numbers
// and names, blocks in the order nifly's saves put them in.
#ifndef QUORVEL_TOOLS_MESHGEN_MAKE_NIF_H
#define QUORVEL_TOOLS_MESHGEN_MAKE_NIF_H

#include <cstdint>
#include <string>

#include "mesh/nif_file.h"
#include "meshgen/mesh_recipe.h"

// The file that `recipe` (one that recipe_problem accepts) describes: a
// BSFadeNode root, then a NiNode for each bone under it, then each shape
// with the blocks it owns: in Skyrim Special Edition a BSTriShape, in Skyrim
// a NiTriShape and its NiTriShapeData; its BSDismemberSkinInstance,
// NiSkinData and NiSkinPartition; its BSLightingShaderProperty and
// BSShaderTextureSet. The blocks are its own bytes, not views.
NifFile make_nif_file(const MeshRecipe& recipe);

// The bytes of make_nif_file(recipe).
std::string make_nif(const MeshRecipe& recipe);

// The index of `text` in the string table of `header`, appended where the
// table lacks it (with the longest length the header keeps).
std::uint32_t table_string(NifHeader& header, const std::string& text);

#endif  // QUORVEL_TOOLS_MESHGEN_MAKE_NIF_H
