/*
 * Builds a NIF file block by block: FileBuilder::add reserves a number and set fills in the bytes
 * later, so a block can refer to one that is not written yet. make_nif_file lays out root, bones
 * and shapes, while add_shape_blocks reserves the blocks of a shape and write_shape fills them.
 * The order of the add calls is the order of the blocks in the file.
 */
#include "meshgen/make_nif.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "meshgen/nif_blocks.h"
#include "meshgen/surface.h"

namespace {

// An export string of the header, empty but for the NUL that nifly writes
// after it.
std::string empty_export_string() {
    // Made by count, because a "\0" literal would convert to an empty string: the conversion stops
    // at the first NUL.
    std::string text(1, '\0');
    return text;
}

// The file under construction: its blocks and tables grow as they are
// added.
struct FileBuilder {
    NifFile file;

    std::uint32_t string(const std::string& text) { return table_string(file.header, text); }

    // Reserves the next block, of `type`; its bytes are set by `set`.
    std::uint32_t add(const std::string& type) {
        // The table lists a type once, in order of first use, and a block keeps an index into it:
        // with two bones, blocks 0, 1 and 2 have types 0, 1 and 1.
        std::vector<std::string>& types = file.header.block_types;
        auto found = std::find(types.begin(), types.end(), type);
        if (found == types.end()) {
            types.push_back(type);
            // push_back may move the table and leave the iterator dangling, so it is set again
            // before the subtraction below.
            found = types.end() - 1;
        }
        NifBlock block;
        block.type = static_cast<std::uint16_t>(found - types.begin());
        block.owned = true;
        file.blocks.push_back(block);
        return static_cast<std::uint32_t>(file.blocks.size() - 1);
    }

    void set(std::uint32_t block, std::string bytes) { file.blocks[block].own = std::move(bytes); }
};

// The numbers of the blocks that a shape owns, in their order.
struct ShapeBlocks {
    std::uint32_t shape;
    // Stays without a block in Skyrim Special Edition, where the BSTriShape holds the geometry
    // itself.
    std::int32_t data = no_block_reference;
    std::uint32_t skin;
    std::uint32_t skin_data;
    std::uint32_t partition;
    std::uint32_t shader;
    std::uint32_t texture_set;
};

// Reserves the blocks of one shape, in the order nifly saves them.
ShapeBlocks add_shape_blocks(FileBuilder& builder, MeshGame game) {
    ShapeBlocks blocks{};
    const bool se = game == MeshGame::skyrim_se;
    // These calls fix the numbers. After a root and one bone, a Skyrim shape is block 2, its data
    // 3 and the rest 4 to 8; in Special Edition the rest are 3 to 7.
    blocks.shape = builder.add(se ? "BSTriShape" : "NiTriShape");
    if (!se) {
        blocks.data = static_cast<std::int32_t>(builder.add("NiTriShapeData"));
    }
    blocks.skin = builder.add("BSDismemberSkinInstance");
    blocks.skin_data = builder.add("NiSkinData");
    blocks.partition = builder.add("NiSkinPartition");
    blocks.shader = builder.add("BSLightingShaderProperty");
    blocks.texture_set = builder.add("BSShaderTextureSet");
    return blocks;
}

// Sets the bytes of the blocks of `shape`, skinned to the blocks of its bones
// among `bone_blocks` (one for each bone of `recipe`).
void write_shape(FileBuilder& builder, const MeshRecipe& recipe, const ShapeRecipe& shape,
                 const ShapeBlocks& blocks, const std::vector<std::uint32_t>& bone_blocks) {
    const Surface surface = make_surface(shape, recipe.bones);
    std::vector<std::uint32_t> skin_bones;
    std::vector<Vector3> bone_positions;
    for (const std::string& name : shape.bones) {
        // The name has to be found, which recipe_problem ensures, since the iterator is
        // dereferenced below without a test.
        const auto bone =
            std::find_if(recipe.bones.begin(), recipe.bones.end(),
                         [&](const BoneRecipe& candidate) { return candidate.name == name; });
        // bone_blocks runs parallel to recipe.bones, so one index serves both: the clasp's bones,
        // at 3 and 4 in the torso list, are blocks 4 and 5, as the root is block 0.
        skin_bones.push_back(bone_blocks[static_cast<std::size_t>(bone - recipe.bones.begin())]);
        bone_positions.push_back(bone->position);
    }
    ShapeReferences references;
    references.name = builder.string(shape.name);
    references.data = blocks.data;
    references.skin = static_cast<std::int32_t>(blocks.skin);
    references.shader = static_cast<std::int32_t>(blocks.shader);
    if (recipe.game == MeshGame::skyrim_se) {
        builder.set(blocks.shape, tri_shape_block(references, surface));
    } else {
        builder.set(blocks.shape, ni_tri_shape_block(references));
        // The cast holds because add_shape_blocks tested the same game and reserved this block.
        builder.set(static_cast<std::uint32_t>(blocks.data), tri_shape_data_block(surface));
    }
    builder.set(blocks.skin, dismember_skin_block(blocks.skin_data, blocks.partition, 0, skin_bones,
                                                  shape.body_parts));
    builder.set(blocks.skin_data, skin_data_block(surface, bone_positions));
    builder.set(blocks.partition, skin_partition_block(surface, shape.bones.size(), recipe.game));
    builder.set(blocks.shader, lighting_shader_block(blocks.texture_set));
    builder.set(blocks.texture_set, texture_set_block(shape.textures));
}

}  // namespace

NifFile make_nif_file(const MeshRecipe& recipe) {
    FileBuilder builder;
    NifHeader& header = builder.file.header;
    header.version_line = "Gamebryo File Format, Version 20.2.0.7";
    header.stream = recipe.game == MeshGame::skyrim_se ? skyrim_se_stream : skyrim_stream;
    header.author = empty_export_string();
    header.process_script = empty_export_string();
    header.export_script = empty_export_string();

    // Reserved first, which makes the root block 0, but filled last, once the numbers of all its
    // children are known.
    const std::uint32_t root = builder.add("BSFadeNode");
    const std::uint32_t root_name = builder.string(recipe.root_name);
    std::vector<std::uint32_t> children;
    for (const BoneRecipe& bone : recipe.bones) {
        const std::uint32_t block = builder.add("NiNode");
        builder.set(block, node_block(builder.string(bone.name), bone.position, {}));
        children.push_back(block);
    }
    // Copied while children holds nothing but bones, so entry i is the block of recipe.bones[i];
    // shapes join children only afterwards.
    const std::vector<std::uint32_t> bone_blocks = children;
    for (const ShapeRecipe& shape : recipe.shapes) {
        const ShapeBlocks blocks = add_shape_blocks(builder, recipe.game);
        write_shape(builder, recipe, shape, blocks, bone_blocks);
        children.push_back(blocks.shape);
    }
    builder.set(root, node_block(root_name, {0, 0, 0}, children));
    builder.file.roots = {static_cast<std::int32_t>(root)};
    return builder.file;
}

std::string make_nif(const MeshRecipe& recipe) { return nif_bytes(make_nif_file(recipe)); }

std::uint32_t table_string(NifHeader& header, const std::string& text) {
    std::vector<std::string>& strings = header.strings;
    // A text already in the table keeps its index and changes nothing. For the example body the
    // root name gets 0, the six bones 1 to 6, Body 7 and Hands 8.
    const auto found = std::find(strings.begin(), strings.end(), text);
    if (found != strings.end()) {
        return static_cast<std::uint32_t>(found - strings.begin());
    }
    strings.push_back(text);
    header.max_string_length =
        std::max(header.max_string_length, static_cast<std::uint32_t>(text.size()));
    return static_cast<std::uint32_t>(strings.size() - 1);
}
