// NiObjectNET, NiAVObject and the nodes (nifly's Objects.cpp and Nodes.cpp).
#include "mesh/block_walk.h"
#include "mesh/nif_file.h"

std::uint32_t walk_object_net(BlockWalk& walk, bool lighting_shader) {
    std::uint32_t shader_type = 0;
    if (lighting_shader && walk.stream <= first_fallout4_stream) {
        shader_type = walk.u32();
    }
    walk.layout.name = walk.string();
    walk.layout.extra_data = walk.list(&BlockWalk::owned);
    walk.layout.controller = walk.owned();
    return shader_type;
}

// Flags (four bytes after stream 26), the transform, no properties after
// stream 34, and the collision object.
void walk_av_object(BlockWalk& walk) {
    walk.skip(4);
    walk.layout.transform = walk.offset();
    walk.skip(52);  // 13 floats
    walk.owned();
}

void walk_node(BlockWalk& walk) {
    walk.layout.kind = BlockKind::node;
    walk_object_net(walk, false);
    walk_av_object(walk);
    walk.layout.children = walk.list(&BlockWalk::owned);
    // The effects, which Fallout 4 dropped.
    if (walk.stream < first_fallout4_stream) {
        walk.list(&BlockWalk::owned);
    }
}

// The multi bound and the culling mode.
void walk_multi_bound_node(BlockWalk& walk) {
    walk_node(walk);
    walk.owned();
    walk.skip(4);
}

// A switch node (two bytes of flags, the index of the active child) with
// its level-of-detail data.
void walk_lod_node(BlockWalk& walk) {
    walk_node(walk);
    walk.skip(6);
    walk.owned();
}

// Two lists of bones.
void walk_tree_node(BlockWalk& walk) {
    walk_node(walk);
    walk.list(&BlockWalk::owned);
    walk.list(&BlockWalk::owned);
}
