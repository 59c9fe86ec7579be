// Edits of a read NIF file, by which the tests make pairs of meshes and
// broken meshes out of real ones. Each edit gives the blocks it changes
// bytes of their own, so that the bytes read stay as they were, and fails
// the test where the file lacks what it names.
#ifndef QUORVEL_TESTS_SUPPORT_NIF_EDIT_H
#define QUORVEL_TESTS_SUPPORT_NIF_EDIT_H

#include <cstdint>
#include <string>
#include <string_view>

#include "mesh/block_layout.h"
#include "mesh/nif_file.h"

namespace nif_edit {

// The layout of `block` (walk_block).
BlockLayout layout_of(const NifFile& file, std::uint32_t block);

// The first block named `name`: a node, a shape, extra data.
std::uint32_t block_named(const NifFile& file, std::string_view name);

// The bytes of `block`, its own from now on.
std::string& own_bytes(NifFile& file, std::uint32_t block);

// Writes the four bytes of `value` at `at` of `block`.
void put_u32(NifFile& file, std::uint32_t block, std::uint32_t at, std::uint32_t value);

// Gives the block named `old_name` (a shape, a bone) the name `new_name`, a
// string appended to the table: no other block that names the old string
// changes.
void rename(NifFile& file, std::string_view old_name, const std::string& new_name);

// Moves the node or shape named `name` by `distance` along x, in its
// parent's space.
void move_along_x(NifFile& file, std::string_view name, float distance);

// Mirrors the first vertex of the shape named `name` through the plane
// x = 0, where its game keeps it (shape_geometry).
void mirror_first_vertex(NifFile& file, std::string_view name);

// Moves the block named `child` from the children of the node that lists it
// to those of the node named `parent`.
void move_under(NifFile& file, std::string_view child, std::string_view parent);

// Appends a block of type `type` and bytes `bytes` to the file, listed last
// in the root's extra data.
// @return its number.
std::uint32_t add_root_extra_data(NifFile& file, const std::string& type, const std::string& bytes);

// The index of `text` in the string table, appended where it is not there.
std::uint32_t string_index(NifFile& file, const std::string& text);

}  // namespace nif_edit

#endif  // QUORVEL_TESTS_SUPPORT_NIF_EDIT_H
