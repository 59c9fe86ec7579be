// The extra data that hangs from shapes and roots (nifly's ExtraData.cpp):
// NiExtraData's name, then each kind's value.
#include "mesh/block_walk.h"

void walk_extra_data(BlockWalk& walk) {
    walk.layout.kind = BlockKind::extra_data;
    walk.layout.name = walk.string();
}

// A string-table index: the HDT-SMP physics file of a root is one.
void walk_string_extra_data(BlockWalk& walk) {
    walk_extra_data(walk);
    walk.string();
}

// A count of bytes, then the bytes.
void walk_binary_extra_data(BlockWalk& walk) {
    walk_extra_data(walk);
    walk.skip(walk.u32());
}

// Stored strings, not string-table indices.
void walk_strings_extra_data(BlockWalk& walk) {
    walk_extra_data(walk);
    walk.sized_strings();
}

// A count of four-byte numbers, then the numbers (NiIntegersExtraData,
// NiFloatsExtraData).
void walk_numbers_extra_data(BlockWalk& walk) {
    walk_extra_data(walk);
    walk.skip_items(walk.u32(), 4);
}

// Connect points, each two stored strings (the parent and the name), a
// rotation (four floats), a translation (three) and a scale.
void walk_connect_point_parents(BlockWalk& walk) {
    walk_extra_data(walk);
    const std::uint32_t points = walk.u32();
    for (std::uint32_t i = 0; i < points && !walk.broken; ++i) {
        walk.sized_string();
        walk.sized_string();
        walk.skip(32);
    }
}

// Whether skinned, then the names of the targets as stored strings.
void walk_connect_point_children(BlockWalk& walk) {
    walk_extra_data(walk);
    walk.skip(1);
    walk.sized_strings();
}

// The behavior graph file (a string-table index) and whether it controls
// the base skeleton.
void walk_behavior_graph_extra_data(BlockWalk& walk) {
    walk_extra_data(walk);
    walk.string();
    walk.skip(1);
}

// No name: a count of bytes and the bytes of a Havok cloth file.
void walk_cloth_extra_data(BlockWalk& walk) {
    walk.layout.kind = BlockKind::cloth_data;
    walk.skip(walk.u32());
}
