// Which of a merge's two outfits something belongs to: its project file, its
// sets, its shapes and sliders, its data files and its mesh.
#ifndef QUORVEL_PROJECT_OUTFIT_H
#define QUORVEL_PROJECT_OUTFIT_H

#include <cstddef>

enum class Outfit : unsigned char { first = 0, second = 1 };

// 0 for the first outfit, 1 for the second: for tables of two.
constexpr std::size_t index_of(Outfit outfit) { return static_cast<std::size_t>(outfit); }

// 1 or 2, as messages number the outfits and their files (osp_1, outfit 2).
constexpr int number_of(Outfit outfit) { return static_cast<int>(outfit) + 1; }

constexpr Outfit outfit_at(std::size_t index) {
    return index == 0 ? Outfit::first : Outfit::second;
}

#endif  // QUORVEL_PROJECT_OUTFIT_H
