#include "mesh/mesh_index.h"

#include <cstddef>
#include <cstdint>

#include "mesh/nif_bytes.h"

namespace {

bool is_node(const BlockLayout& layout) {
    return layout.kind == BlockKind::node && layout.complete;
}

}  // namespace

bool index_mesh(const NifFile& file, MeshIndex& index, MeshFailure& failure) {
    index.file = &file;
    if (!walk_blocks(file, &index.layouts, failure)) {
        return false;
    }
    index.root = static_cast<std::uint32_t>(file.roots[0]);
    const std::size_t blocks = file.blocks.size();
    index.shapes.clear();
    index.parents.assign(blocks, no_block);
    index.nodes_by_name = NameTable<std::uint32_t>(blocks);
    index.shapes_by_name = NameTable<std::uint32_t>(blocks);
    index.bone_names = NameTable<bool>(blocks);
    for (std::uint32_t block = 0; block < blocks; ++block) {
        const BlockLayout& layout = index.layouts[block];
        if (layout.kind == BlockKind::shape) {
            index.shapes.push_back(block);
            index.shapes_by_name.emplace(name_of(index, block), block);
        } else if (is_node(layout)) {
            index.nodes_by_name.emplace(name_of(index, block), block);
            for (std::uint32_t i = 0; i < layout.children.count; ++i) {
                const std::uint32_t child =
                    reference_at(index, block, layout.children.at + 4 + 4 * i);
                if (child != no_block && index.parents[child] == no_block) {
                    index.parents[child] = block;
                }
            }
        }
    }
    for (std::uint32_t skin = 0; skin < blocks; ++skin) {
        const BlockLayout& layout = index.layouts[skin];
        if (layout.kind != BlockKind::skin_instance) {
            continue;
        }
        for (std::uint32_t i = 0; i < layout.bones.count; ++i) {
            const std::uint32_t bone = reference_at(index, skin, layout.bones.at + 4 + 4 * i);
            if (bone != no_block && is_node(index.layouts[bone])) {
                index.bone_names.emplace(name_of(index, bone), true);
            }
        }
    }
    return true;
}

std::string_view name_of(const MeshIndex& index, std::uint32_t block) {
    const std::uint32_t at = index.layouts[block].name;
    // A literal, not a default view: the name tables keep no name without
    // bytes.
    if (at == no_field) {
        return "";
    }
    const std::uint32_t string = u32_at(index.file->blocks[block].bytes(), at);
    if (string == no_string) {
        return "";
    }
    return index.file->header.strings[string];
}

std::uint32_t reference_at(const MeshIndex& index, std::uint32_t block, std::uint32_t at) {
    const std::uint32_t reference = u32_at(index.file->blocks[block].bytes(), at);
    return static_cast<std::int32_t>(reference) == no_reference ? no_block : reference;
}

bool global_transform(const MeshIndex& index, std::uint32_t block, Transform& global) {
    global = Transform{};
    std::size_t steps = 0;
    for (std::uint32_t at = block; at != no_block; at = index.parents[at]) {
        if (++steps > index.layouts.size()) {
            return false;
        }
        const std::uint32_t transform = index.layouts[at].transform;
        if (transform != no_field) {
            global = compose(transform_at(index.file->blocks[at].bytes(), transform), global);
        }
    }
    return true;
}
