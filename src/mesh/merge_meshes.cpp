#include "mesh/merge_meshes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mesh/block_layout.h"
#include "mesh/merged_file.h"
#include "mesh/mesh_index.h"
#include "mesh/nif_bytes.h"
#include "mesh/shape_geometry.h"
#include "project/ascii_case.h"

namespace {

MeshWarning& warn(MergedFile& merged, MeshWarning::Kind kind, std::string_view name) {
    MeshWarning warning;
    warning.kind = kind;
    warning.name = std::string(name);
    merged.warnings.push_back(warning);
    return merged.warnings.back();
}

void warn_shape_differs(MergedFile& merged, MeshWarning::Kind kind, std::string_view name,
                        MeshWarning::What what, std::uint64_t value_1 = 0,
                        std::uint64_t value_2 = 0) {
    MeshWarning& warning = warn(merged, kind, name);
    warning.what = what;
    warning.value_1 = value_1;
    warning.value_2 = value_2;
}

// A warning that mesh 2's block `block` is left out.
void warn_left_out(MergedFile& merged, MeshWarning::Kind kind, std::uint32_t block) {
    const MeshIndex& second = merged.second;
    warn(merged, kind, name_of(second, block)).block_type =
        std::string(second.file->type_of(block));
}

bool nearly_equal_positions(const std::vector<Position>& a, const std::vector<Position>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const Position& p, const Position& q) {
            return nearly_equal(p[0], q[0]) && nearly_equal(p[1], q[1]) && nearly_equal(p[2], q[2]);
        });
}

// Warns where the shape `kept`, which the merge keeps, and the shape `left`
// of one name differ: the first of vertex count, triangle count and
// positions that does.
void compare_shapes(MergedFile& merged, const MeshIndex& kept_mesh, std::uint32_t kept,
                    std::uint32_t left, std::string_view name) {
    const MeshWarning::Kind kind = &kept_mesh == &merged.first
                                       ? MeshWarning::Kind::shape_differs
                                       : MeshWarning::Kind::shape_twice_in_second;
    const ShapeGeometry a = shape_geometry(*kept_mesh.file, kept);
    const ShapeGeometry b = shape_geometry(*merged.second.file, left);
    if (a.vertex_count != b.vertex_count) {
        warn_shape_differs(merged, kind, name, MeshWarning::What::vertex_count, a.vertex_count,
                           b.vertex_count);
    } else if (a.triangle_count != b.triangle_count) {
        warn_shape_differs(merged, kind, name, MeshWarning::What::triangle_count, a.triangle_count,
                           b.triangle_count);
    } else if (!nearly_equal_positions(a.positions, b.positions)) {
        warn_shape_differs(merged, kind, name, MeshWarning::What::positions);
    }
}

// Whether the string indices at `at` of two blocks name the same string,
// or both none.
bool same_string(const MeshIndex& a_mesh, std::string_view a_bytes, const MeshIndex& b_mesh,
                 std::string_view b_bytes, std::uint32_t at) {
    const std::uint32_t a = u32_at(a_bytes, at);
    const std::uint32_t b = u32_at(b_bytes, at);
    if (a == no_string || b == no_string) {
        return a == b;
    }
    return a_mesh.file->header.strings[a] == b_mesh.file->header.strings[b];
}

// Whether two extra data blocks of one type hold the same value: the same
// bytes but for the name, and the same strings where they name strings.
bool same_value(const MeshIndex& a_mesh, std::uint32_t a, const MeshIndex& b_mesh,
                std::uint32_t b) {
    const std::string_view a_bytes = a_mesh.file->blocks[a].bytes();
    const std::string_view b_bytes = b_mesh.file->blocks[b].bytes();
    const BlockLayout& layout = a_mesh.layouts[a];
    if (a_bytes.size() != b_bytes.size() || layout.strings != b_mesh.layouts[b].strings) {
        return false;
    }
    std::size_t from = 0;
    for (std::uint32_t at : layout.strings) {
        if (a_bytes.substr(from, at - from) != b_bytes.substr(from, at - from) ||
            (at != layout.name && !same_string(a_mesh, a_bytes, b_mesh, b_bytes, at))) {
            return false;
        }
        from = at + 4;
    }
    return a_bytes.substr(from) == b_bytes.substr(from);
}

bool same_type_and_name(const MeshIndex& a_mesh, std::uint32_t a, const MeshIndex& b_mesh,
                        std::uint32_t b) {
    return a_mesh.layouts[a].kind == BlockKind::extra_data &&
           a_mesh.file->type_of(a) == b_mesh.file->type_of(b) &&
           lower_ascii(name_of(a_mesh, a)) == lower_ascii(name_of(b_mesh, b));
}

// The references of the list `list` of `block`.
std::vector<std::uint32_t> listed(const MeshIndex& mesh, std::uint32_t block,
                                  const ReferenceList& list) {
    std::vector<std::uint32_t> references;
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const std::uint32_t reference = reference_at(mesh, block, list.at + 4 + 4 * i);
        if (reference != no_block) {
            references.push_back(reference);
        }
    }
    return references;
}

// Whether one of mesh 1's blocks `blocks` has the type and bytes of mesh 2's
// block `block`.
bool first_has_alike(const MergedFile& merged, const std::vector<std::uint32_t>& blocks,
                     std::uint32_t block) {
    const MeshIndex& first = merged.first;
    const MeshIndex& second = merged.second;
    return std::any_of(blocks.begin(), blocks.end(), [&](std::uint32_t other) {
        return first.file->type_of(other) == second.file->type_of(block) &&
               first.file->blocks[other].bytes() == second.file->blocks[block].bytes();
    });
}

// Mesh 2's root extra data that goes to mesh 1's root: each block but those
// that mesh 1's root has alike, those of a type and name that mesh 1's root
// (or one taken before) has, its cloth data and extra data without a layout
// here.
bool merge_root_extra_data(MergedFile& merged, MeshFailure& failure) {
    const MeshIndex& first = merged.first;
    const MeshIndex& second = merged.second;
    const std::vector<std::uint32_t> kept =
        listed(first, first.root, first.layouts[first.root].extra_data);
    std::vector<std::uint32_t> taken;
    for (std::uint32_t block :
         listed(second, second.root, second.layouts[second.root].extra_data)) {
        const BlockKind kind = second.layouts[block].kind;
        if (first_has_alike(merged, kept, block)) {
            continue;
        }
        if (kind == BlockKind::cloth_data) {
            warn_left_out(merged, MeshWarning::Kind::cloth_data_left_out, block);
            continue;
        }
        if (kind == BlockKind::unknown) {
            warn_left_out(merged, MeshWarning::Kind::unknown_extra_data_left_out, block);
            continue;
        }
        const auto same_in_first = [&](std::uint32_t other) {
            return same_type_and_name(first, other, second, block);
        };
        const auto same_in_second = [&](std::uint32_t other) {
            return same_type_and_name(second, other, second, block);
        };
        const auto in_first = std::find_if(kept.begin(), kept.end(), same_in_first);
        const auto in_second = std::find_if(taken.begin(), taken.end(), same_in_second);
        if (in_first != kept.end() || in_second != taken.end()) {
            const bool same = in_first != kept.end()
                                  ? same_value(first, *in_first, second, block)
                                  : same_value(second, *in_second, second, block);
            if (!same) {
                warn_left_out(merged, MeshWarning::Kind::extra_data_left_out, block);
            }
            continue;
        }
        if (!copy_blocks(merged, block, failure)) {
            return false;
        }
        taken.push_back(block);
        merged.additions[first.root].extra_data.push_back(merged.copies[block]);
    }
    return true;
}

// The node of the merge that mesh 2's unskinned `shape` goes under.
bool parent_for(MergedFile& merged, std::uint32_t shape, bool& roots_compared,
                std::uint32_t& parent, MeshFailure& failure) {
    const MeshIndex& first = merged.first;
    const MeshIndex& second = merged.second;
    const std::uint32_t source = second.parents[shape];
    if (source == no_block || source == second.root) {
        if (!roots_compared) {
            roots_compared = true;
            const BlockLayout& first_root = first.layouts[first.root];
            const BlockLayout& second_root = second.layouts[second.root];
            if (!nearly_equal(
                    transform_at(first.file->blocks[first.root].bytes(), first_root.transform),
                    transform_at(second.file->blocks[second.root].bytes(),
                                 second_root.transform))) {
                warn(merged, MeshWarning::Kind::root_transform_differs,
                     name_of(second, second.root));
            }
        }
        parent = first.root;
        return true;
    }
    const std::string_view name = name_of(second, source);
    if (second.bone_names.find(name) == nullptr && first.bone_names.find(name) == nullptr) {
        refuse(failure, MeshFailure::Kind::shape_under_unlisted_node, 0, shape);
        failure.mesh = Outfit::second;
        failure.block_type = std::string(second.file->type_of(shape));
        failure.name = std::string(name);
        return false;
    }
    return node_for(merged, source, parent, failure);
}

// Copies each shape of mesh 2 that the merge lacks a shape of its name for,
// under the node it goes under.
bool merge_shapes(MergedFile& merged, std::size_t& copied, MeshFailure& failure) {
    const MeshIndex& first = merged.first;
    const MeshIndex& second = merged.second;
    NameTable<std::uint32_t> taken(second.shapes.size());
    bool roots_compared = false;
    for (std::uint32_t shape : second.shapes) {
        const std::string_view name = name_of(second, shape);
        if (const std::uint32_t* kept = first.shapes_by_name.find(name)) {
            compare_shapes(merged, first, *kept, shape, name);
            continue;
        }
        if (const std::uint32_t* copy = taken.find(name)) {
            compare_shapes(merged, second, *copy, shape, name);
            continue;
        }
        taken.emplace(name, shape);
        ++copied;
        // A shape that another copied block owns is copied, and placed, with
        // it.
        if (merged.copies[shape] != no_block) {
            continue;
        }
        if (!copy_blocks(merged, shape, failure)) {
            return false;
        }
        const BlockLayout& layout = second.layouts[shape];
        std::uint32_t parent = first.root;
        const bool skinned =
            layout.skin != no_field && reference_at(second, shape, layout.skin) != no_block;
        if (!skinned && !parent_for(merged, shape, roots_compared, parent, failure)) {
            return false;
        }
        merged.additions[parent].children.push_back(merged.copies[shape]);
    }
    return true;
}

}  // namespace

bool merge_meshes(const NifFile& mesh_1, const NifFile& mesh_2, MergedMesh& merged,
                  MeshFailure& failure) {
    merged = MergedMesh{};
    if (mesh_2.header.stream != mesh_1.header.stream) {
        refuse(failure, MeshFailure::Kind::different_games, mesh_2.header.stream);
        failure.mesh = Outfit::second;
        return false;
    }
    MeshIndex first;
    MeshIndex second;
    if (!index_mesh(mesh_1, first, failure)) {
        failure.mesh = Outfit::first;
        return false;
    }
    if (!index_mesh(mesh_2, second, failure)) {
        failure.mesh = Outfit::second;
        return false;
    }
    MergedFile file(first, second);
    std::size_t copied = 0;
    if (!merge_root_extra_data(file, failure) || !merge_shapes(file, copied, failure) ||
        !finish_merged_file(file, failure)) {
        return false;
    }
    merged.file = std::move(file.file);
    merged.shapes_of_first = first.shapes.size();
    merged.shapes_of_second = copied;
    merged.warnings = std::move(file.warnings);
    failure = MeshFailure{};
    return true;
}
