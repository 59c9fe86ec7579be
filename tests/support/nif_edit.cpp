#include "support/nif_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "mesh/nif_bytes.h"
#include "meshgen/make_nif.h"

namespace nif_edit {

namespace {

// Inserts `reference` last in the list `list` of `block`.
void append_to_list(NifFile& file, std::uint32_t block, const ReferenceList& list,
                    std::uint32_t reference) {
    std::string& bytes = own_bytes(file, block);
    std::string added;
    append_little_endian(added, reference, 4);
    bytes.insert(list.at + 4 + 4 * static_cast<std::size_t>(list.count), added);
    put_little_endian(bytes, list.at, list.count + 1, 4);
}

// Takes `reference` out of the list `list` of `block`.
void remove_from_list(NifFile& file, std::uint32_t block, const ReferenceList& list,
                      std::uint32_t reference) {
    std::string& bytes = own_bytes(file, block);
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const std::size_t at = list.at + 4 + 4 * static_cast<std::size_t>(i);
        if (u32_at(bytes, at) == reference) {
            bytes.erase(at, 4);
            put_little_endian(bytes, list.at, list.count - 1, 4);
            return;
        }
    }
    ADD_FAILURE() << "block " << block << " does not list " << reference;
}

// Where the first vertex of `shape` stands: its block and offset, and
// whether it is in half floats.
bool first_vertex_of(const NifFile& file, std::uint32_t shape, std::uint32_t& block,
                     std::uint32_t& at, bool& half) {
    const BlockLayout layout = layout_of(file, shape);
    std::vector<std::uint32_t> candidates{shape};
    for (std::uint32_t reference_at : {layout.geometry, layout.skin}) {
        if (reference_at != no_field) {
            candidates.push_back(u32_at(file.blocks[shape].bytes(), reference_at));
        }
    }
    if (layout.skin != no_field && candidates.back() < file.blocks.size()) {
        const BlockLayout skin = layout_of(file, candidates.back());
        if (skin.skin_partition != no_field) {
            candidates.push_back(
                u32_at(file.blocks[candidates.back()].bytes(), skin.skin_partition));
        }
    }
    for (std::uint32_t candidate : candidates) {
        if (candidate >= file.blocks.size()) {
            continue;
        }
        const BlockLayout holder = layout_of(file, candidate);
        if (holder.positions.at != no_field && holder.positions.count > 0) {
            block = candidate;
            at = holder.positions.at;
            half = holder.positions.half;
            return true;
        }
    }
    return false;
}

}  // namespace

BlockLayout layout_of(const NifFile& file, std::uint32_t block) {
    BlockLayout layout;
    EXPECT_TRUE(
        walk_block(file.type_of(block), file.blocks[block].bytes(), file.header.stream, layout));
    return layout;
}

std::uint32_t block_named(const NifFile& file, std::string_view name) {
    for (std::uint32_t block = 0; block < file.blocks.size(); ++block) {
        const BlockLayout layout = layout_of(file, block);
        if (layout.name == no_field) {
            continue;
        }
        const std::uint32_t index = u32_at(file.blocks[block].bytes(), layout.name);
        if (index != no_string && file.header.strings[index] == name) {
            return block;
        }
    }
    ADD_FAILURE() << "no block named " << name;
    return 0;
}

std::string& own_bytes(NifFile& file, std::uint32_t block) {
    NifBlock& changed = file.blocks[block];
    if (!changed.owned) {
        changed.own = std::string(changed.source);
        changed.owned = true;
    }
    return changed.own;
}

void put_u32(NifFile& file, std::uint32_t block, std::uint32_t at, std::uint32_t value) {
    put_little_endian(own_bytes(file, block), at, value, 4);
}

std::uint32_t string_index(NifFile& file, const std::string& text) {
    return table_string(file.header, text);
}

void rename(NifFile& file, std::string_view old_name, const std::string& new_name) {
    const std::uint32_t block = block_named(file, old_name);
    file.header.strings.push_back(new_name);
    file.header.max_string_length =
        std::max(file.header.max_string_length, static_cast<std::uint32_t>(new_name.size()));
    put_u32(file, block, layout_of(file, block).name,
            static_cast<std::uint32_t>(file.header.strings.size() - 1));
}

void move_along_x(NifFile& file, std::string_view name, float distance) {
    const std::uint32_t block = block_named(file, name);
    const std::uint32_t at = layout_of(file, block).transform;
    std::string& bytes = own_bytes(file, block);
    std::string moved;
    append_f32(moved, f32_at(bytes, at) + distance);
    bytes.replace(at, 4, moved);
}

void mirror_first_vertex(NifFile& file, std::string_view name) {
    std::uint32_t block = 0;
    std::uint32_t at = 0;
    bool half = false;
    ASSERT_TRUE(first_vertex_of(file, block_named(file, name), block, at, half)) << name;
    // The sign is the highest bit of a float and of a half float.
    const std::uint32_t sign_byte = at + (half ? 1 : 3);
    std::string& bytes = own_bytes(file, block);
    bytes[sign_byte] = static_cast<char>(bytes[sign_byte] ^ 0x80);
}

void move_under(NifFile& file, std::string_view child, std::string_view parent) {
    const std::uint32_t moved = block_named(file, child);
    for (std::uint32_t block = 0; block < file.blocks.size(); ++block) {
        const BlockLayout layout = layout_of(file, block);
        for (std::uint32_t i = 0; i < layout.children.count; ++i) {
            if (u32_at(file.blocks[block].bytes(), layout.children.at + 4 + 4 * i) == moved) {
                remove_from_list(file, block, layout.children, moved);
                const std::uint32_t to = block_named(file, parent);
                append_to_list(file, to, layout_of(file, to).children, moved);
                return;
            }
        }
    }
    ADD_FAILURE() << "no node lists " << child;
}

std::uint32_t add_root_extra_data(NifFile& file, const std::string& type,
                                  const std::string& bytes) {
    NifHeader& header = file.header;
    auto found = std::find(header.block_types.begin(), header.block_types.end(), type);
    if (found == header.block_types.end()) {
        header.block_types.push_back(type);
        found = header.block_types.end() - 1;
    }
    NifBlock block;
    block.type = static_cast<std::uint16_t>(found - header.block_types.begin());
    block.own = bytes;
    block.owned = true;
    file.blocks.push_back(block);
    const auto added = static_cast<std::uint32_t>(file.blocks.size() - 1);
    const auto root = static_cast<std::uint32_t>(file.roots[0]);
    append_to_list(file, root, layout_of(file, root).extra_data, added);
    return added;
}

}  // namespace nif_edit
