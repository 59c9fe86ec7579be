#include "mesh/merged_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "mesh/block_layout.h"
#include "mesh/nif_bytes.h"

namespace {

constexpr std::uint8_t copying_none = 0;
constexpr std::uint8_t copying_under_way = 1;
constexpr std::uint8_t copying_done = 2;
constexpr std::string_view added_node_type = "NiNode";
constexpr std::size_t most_block_types = 0xFFFF;

// A failure at mesh 2's block `block`, which names its type and name.
bool fail_at(MeshFailure& failure, MeshFailure::Kind kind, const MeshIndex& mesh,
             std::uint32_t block) {
    refuse(failure, kind, 0, block);
    failure.mesh = Outfit::second;
    failure.block_type = std::string(mesh.file->type_of(block));
    failure.name = std::string(name_of(mesh, block));
    return false;
}

// A new block of the merge, of type `type`, whose bytes come later.
std::uint32_t append_block(MergedFile& merged, std::string_view type) {
    NifHeader& header = merged.file.header;
    const auto [index, added] =
        merged.types.emplace(type, static_cast<std::uint16_t>(header.block_types.size()));
    if (added) {
        header.block_types.emplace_back(type);
    }
    NifBlock block;
    block.type = *index;
    block.owned = true;
    merged.file.blocks.push_back(block);
    merged.additions.emplace_back();
    return static_cast<std::uint32_t>(merged.file.blocks.size() - 1);
}

bool begin_copy(MergedFile& merged, std::uint32_t block, MeshFailure& failure) {
    const BlockLayout& layout = merged.second.layouts[block];
    if (!layout.complete) {
        return fail_at(failure, MeshFailure::Kind::no_layout, merged.second, block);
    }
    if (layout.controller != no_field &&
        reference_at(merged.second, block, layout.controller) != no_block) {
        return fail_at(failure, MeshFailure::Kind::controller_on_copied_block, merged.second,
                       block);
    }
    merged.copies[block] = append_block(merged, merged.second.file->type_of(block));
    merged.copying[block] = copying_under_way;
    merged.copied.push_back(block);
    return true;
}

// The node of the merge for the bone at `at` of mesh 2's skin `skin`.
bool bone_for(MergedFile& merged, std::uint32_t skin, std::uint32_t at, std::int32_t& bone,
              MeshFailure& failure) {
    const std::uint32_t source = reference_at(merged.second, skin, at);
    bone = no_reference;
    if (source == no_block) {
        return true;
    }
    const BlockLayout& layout = merged.second.layouts[source];
    if (layout.kind != BlockKind::node || !layout.complete) {
        return fail_at(failure, MeshFailure::Kind::bone_not_a_node, merged.second, skin);
    }
    std::uint32_t node = 0;
    if (!node_for(merged, source, node, failure)) {
        return false;
    }
    bone = static_cast<std::int32_t>(node);
    return true;
}

// The bytes of the copy of mesh 2's block `block`. Built apart: a bone may
// add a block to the merge on the way.
bool write_copy(MergedFile& merged, std::uint32_t block, MeshFailure& failure) {
    const BlockLayout& layout = merged.second.layouts[block];
    std::string bytes(merged.second.file->blocks[block].bytes());
    for (std::uint32_t at : layout.owned_references) {
        const std::uint32_t owned = reference_at(merged.second, block, at);
        put_little_endian(bytes, at, owned == no_block ? no_block : merged.copies[owned], 4);
    }
    for (std::uint32_t at : layout.strings) {
        const std::uint32_t index = u32_at(bytes, at);
        put_little_endian(bytes, at, index == no_string ? index : merged_string(merged, index), 4);
    }
    if (layout.skeleton_root != no_field) {
        put_little_endian(bytes, layout.skeleton_root, merged.first.root, 4);
    }
    for (std::uint32_t i = 0; i < layout.bones.count; ++i) {
        const std::uint32_t at = layout.bones.at + 4 + 4 * i;
        std::int32_t bone = no_reference;
        if (!bone_for(merged, block, at, bone, failure)) {
            return false;
        }
        put_little_endian(bytes, at, static_cast<std::uint32_t>(bone), 4);
    }
    merged.file.blocks[merged.copies[block]].own = std::move(bytes);
    return true;
}

void append_references(std::string& bytes, const std::vector<std::uint32_t>& references) {
    append_little_endian(bytes, references.size(), 4);
    for (std::uint32_t reference : references) {
        append_little_endian(bytes, reference, 4);
    }
}

// The bytes of a node added for mesh 2's node `added.source`: its name and
// flags, the transform to mesh 1's root, no extra data, controller,
// collision or effects, and the children the merge gave it.
void write_added_node(MergedFile& merged, const MergedFile::AddedNode& added) {
    const MeshIndex& second = merged.second;
    const BlockLayout& source = second.layouts[added.source];
    const std::string_view source_bytes = second.file->blocks[added.source].bytes();
    const std::uint32_t name = u32_at(source_bytes, source.name);
    std::string bytes;
    append_little_endian(bytes, name == no_string ? name : merged_string(merged, name), 4);
    append_references(bytes, {});
    append_little_endian(bytes, no_block, 4);
    append_little_endian(bytes, u32_at(source_bytes, source.transform - 4), 4);  // flags
    append_transform(bytes, added.transform);
    append_little_endian(bytes, no_block, 4);
    append_references(bytes, merged.additions[added.block].children);
    if (merged.file.header.stream < first_fallout4_stream) {
        append_references(bytes, {});
    }
    merged.file.blocks[added.block].own = std::move(bytes);
}

// Lengthens the list `list` of `bytes` by `references`.
void lengthen(std::string& bytes, const ReferenceList& list,
              const std::vector<std::uint32_t>& references) {
    std::string added;
    for (std::uint32_t reference : references) {
        append_little_endian(added, reference, 4);
    }
    bytes.insert(list.at + 4 + 4 * static_cast<std::size_t>(list.count), added);
    put_little_endian(bytes, list.at, list.count + references.size(), 4);
}

// Mesh 1's node `block`, with its lists lengthened by what the merge adds:
// the children list comes after the extra data list, so it is lengthened
// first.
void write_lengthened_node(MergedFile& merged, std::uint32_t block) {
    const BlockLayout& layout = merged.first.layouts[block];
    const MergedFile::Additions& additions = merged.additions[block];
    NifBlock& node = merged.file.blocks[block];
    node.own = std::string(node.bytes());
    node.owned = true;
    lengthen(node.own, layout.children, additions.children);
    lengthen(node.own, layout.extra_data, additions.extra_data);
}

}  // namespace

MergedFile::MergedFile(const MeshIndex& first, const MeshIndex& second)
    : first(first),
      second(second),
      file(*first.file),
      additions(first.file->blocks.size()),
      copies(second.file->blocks.size(), no_block),
      copying(second.file->blocks.size(), copying_none),
      nodes(second.file->blocks.size(), no_block),
      added_by_name(second.file->blocks.size()),
      compared_bones(second.file->blocks.size()),
      strings(first.file->header.strings.size() + second.file->header.strings.size()),
      types(first.file->header.block_types.size() + second.file->header.block_types.size() + 1) {
    const NifHeader& header = first.file->header;
    for (std::uint32_t i = 0; i < header.strings.size(); ++i) {
        strings.emplace(header.strings[i], i);
    }
    for (std::size_t i = 0; i < header.block_types.size(); ++i) {
        types.emplace(header.block_types[i], static_cast<std::uint16_t>(i));
    }
}

std::uint32_t merged_string(MergedFile& merged, std::uint32_t index) {
    NifHeader& header = merged.file.header;
    const std::string& text = merged.second.file->header.strings[index];
    const auto [merged_index, added] =
        merged.strings.emplace(text, static_cast<std::uint32_t>(header.strings.size()));
    if (added) {
        header.strings.push_back(text);
        header.max_string_length =
            std::max(header.max_string_length, static_cast<std::uint32_t>(text.size()));
    }
    return *merged_index;
}

namespace {

// copy_blocks, but for naming the block it copies for in a failure.
bool copy_owned_blocks(MergedFile& merged, std::uint32_t block, MeshFailure& failure) {
    struct Step {
        std::uint32_t block;
        std::size_t next;
    };
    if (!begin_copy(merged, block, failure)) {
        return false;
    }
    std::vector<Step> path{{block, 0}};
    while (!path.empty()) {
        const Step step = path.back();
        const std::vector<std::uint32_t>& owned =
            merged.second.layouts[step.block].owned_references;
        if (step.next == owned.size()) {
            merged.copying[step.block] = copying_done;
            path.pop_back();
            continue;
        }
        ++path.back().next;
        const std::uint32_t child = reference_at(merged.second, step.block, owned[step.next]);
        if (child == no_block || merged.copying[child] == copying_done) {
            continue;
        }
        if (merged.copying[child] == copying_under_way) {
            return fail_at(failure, MeshFailure::Kind::reference_cycle, merged.second, child);
        }
        if (!begin_copy(merged, child, failure)) {
            return false;
        }
        path.push_back({child, 0});
    }
    return true;
}

}  // namespace

bool copy_blocks(MergedFile& merged, std::uint32_t block, MeshFailure& failure) {
    if (merged.copying[block] != copying_none) {
        return true;
    }
    if (!copy_owned_blocks(merged, block, failure)) {
        failure.name = std::string(name_of(merged.second, block));
        return false;
    }
    return true;
}

bool node_for(MergedFile& merged, std::uint32_t node, std::uint32_t& result, MeshFailure& failure) {
    if (merged.nodes[node] != no_block) {
        result = merged.nodes[node];
        return true;
    }
    const std::string_view name = name_of(merged.second, node);
    Transform global;
    if (!global_transform(merged.second, node, global)) {
        return fail_at(failure, MeshFailure::Kind::reference_cycle, merged.second, node);
    }
    if (const std::uint32_t* found = merged.first.nodes_by_name.find(name)) {
        Transform first_global;
        const bool known = global_transform(merged.first, *found, first_global);
        if (merged.compared_bones.emplace(name, true).second &&
            (!known || !nearly_equal(first_global, global))) {
            MeshWarning warning;
            warning.kind = MeshWarning::Kind::bone_differs;
            warning.name = std::string(name);
            merged.warnings.push_back(warning);
        }
        result = *found;
    } else if (const std::uint32_t* added = merged.added_by_name.find(name)) {
        result = *added;
    } else {
        Transform root;
        // Mesh 1's root has no parent that could make it its own ancestor.
        global_transform(merged.first, merged.first.root, root);
        result = append_block(merged, added_node_type);
        merged.added_nodes.push_back({result, node, relative_to(root, global)});
        merged.added_by_name.emplace(name, result);
        merged.additions[merged.first.root].children.push_back(result);
    }
    merged.nodes[node] = result;
    return true;
}

bool finish_merged_file(MergedFile& merged, MeshFailure& failure) {
    // The skins' bones may add nodes, whose bytes come after.
    if (!std::all_of(merged.copied.begin(), merged.copied.end(),
                     [&](std::uint32_t block) { return write_copy(merged, block, failure); })) {
        return false;
    }
    for (const MergedFile::AddedNode& added : merged.added_nodes) {
        write_added_node(merged, added);
    }
    for (std::uint32_t block = 0; block < merged.first.file->blocks.size(); ++block) {
        const MergedFile::Additions& additions = merged.additions[block];
        if (!additions.children.empty() || !additions.extra_data.empty()) {
            write_lengthened_node(merged, block);
        }
    }
    if (merged.file.header.block_types.size() > most_block_types) {
        refuse(failure, MeshFailure::Kind::too_many_block_types,
               merged.file.header.block_types.size());
        failure.mesh = Outfit::second;
        return false;
    }
    return true;
}
