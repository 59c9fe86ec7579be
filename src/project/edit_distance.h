// The number of edits between two names, as far as a few: what a name not
// found is matched against the outfits of its file by (outfit_list.h).
#ifndef QUORVEL_PROJECT_EDIT_DISTANCE_H
#define QUORVEL_PROJECT_EDIT_DISTANCE_H

#include <cstddef>
#include <string_view>

// The fewest edits that make `b` of `a`: a byte inserted, deleted or
// replaced, or two bytes side by side swapped, each one edit, and no byte
// edited twice. Where that is more than `bound`, `bound` + 1.
// Worked out along the diagonals of the table, each as far as the bytes
// agree, for up to `bound` edits (Ukkonen's furthest cells): two names of n
// bytes cost at most (2 * `bound` + 1) * (n + 2 * `bound` + 1) bytes
// compared and diagonals stepped, whatever their length, names that differ
// soon a few, and names of lengths more than `bound` apart none. `steps`,
// where given, is increased by that number.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t bound,
                          std::size_t* steps = nullptr);

#endif  // QUORVEL_PROJECT_EDIT_DISTANCE_H
