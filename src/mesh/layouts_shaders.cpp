// The shader and alpha properties and the texture set (nifly's
// Shaders.cpp).
#include <cstdint>
#include <cstring>
#include <limits>

#include "mesh/block_walk.h"
#include "mesh/nif_file.h"

namespace {

// The first stream whose shaders hold a list of flags in place of two
// words of flags.
constexpr std::uint32_t flag_list_stream = 132;

// BSShaderProperty: two words of flags, or a list of them, and the UV
// offset and scale.
void walk_shader_flags(BlockWalk& walk) {
    if (walk.stream < flag_list_stream) {
        walk.skip(8);
    } else {
        walk.skip_items(walk.u32(), 4);
    }
    walk.skip(16);
}

// Whether `value` is the largest float, after which Fallout 4 keeps a
// backlight power.
bool largest_float(float value) {
    return value >= std::numeric_limits<float>::max() &&
           value < std::numeric_limits<float>::infinity();
}

// The fields of a BSLightingShaderProperty after the Fallout 4 wetness
// that each shader type has.
void walk_shader_type_fields(BlockWalk& walk, std::uint32_t shader_type) {
    switch (shader_type) {
        case 1:  // environment map: its scale; Fallout 4's two bools of reflections
            walk.skip(4);
            if (walk.stream >= first_fallout4_stream) {
                walk.skip(2);
            }
            break;
        case 5:  // skin tint: a colour; Fallout 4's alpha
            walk.skip(12);
            if (walk.stream >= first_fallout4_stream) {
                walk.skip(4);
            }
            break;
        case 6:  // hair tint: a colour
            walk.skip(12);
            break;
        case 7:  // parallax occlusion: passes and scale
            walk.skip(8);
            break;
        case 11:  // multilayer parallax: thickness, refraction, texture scale (2), envmap
            walk.skip(20);
            break;
        case 14:  // sparkle snow: four floats
            walk.skip(16);
            break;
        case 16:  // eye environment map: a scale and two centres
            walk.skip(28);
            break;
        default:
            break;
    }
}

}  // namespace

// The shader type's fields depend on the type that NiObjectNET kept up to
// stream 130; the Fallout 4 streams after it keep none, and nifly reads
// them as the default type.
void walk_lighting_shader(BlockWalk& walk) {
    walk.layout.kind = BlockKind::shader;
    const std::uint32_t shader_type = walk_object_net(walk, true);
    walk_shader_flags(walk);
    walk.owned();   // texture set
    walk.skip(16);  // emissive colour and multiple
    if (walk.stream >= first_fallout4_stream) {
        walk.string();  // the wet material
    }
    // Texture clamp mode, alpha, refraction, glossiness (four bytes each),
    // specular colour (12) and strength (4).
    walk.skip(32);
    if (walk.stream < first_fallout4_stream) {
        walk.skip(8);  // soft lighting, rim light power
    }
    if (walk.stream >= first_fallout4_stream) {
        walk.skip(4);  // subsurface rolloff
        if (largest_float(walk.f32())) {
            walk.skip(4);  // backlight power
        }
    }
    if (walk.stream >= first_fallout4_stream) {
        // Grayscale to palette, fresnel, the wetness: specular scale and
        // power, minimum, (stream 130:) envmap scale, fresnel, metalness,
        // (after 130:) one more.
        walk.skip(20);
        if (walk.stream == first_fallout4_stream) {
            walk.skip(4);
        }
        walk.skip(8);
        if (walk.stream > first_fallout4_stream) {
            walk.skip(4);
        }
    }
    walk_shader_type_fields(walk, shader_type);
}

// The textures are stored strings, not string-table indices.
void walk_effect_shader(BlockWalk& walk) {
    walk.layout.kind = BlockKind::shader;
    walk_object_net(walk, false);
    walk_shader_flags(walk);
    walk.sized_string();  // source texture
    walk.skip(4 + 16);    // texture clamp mode, falloff angles and opacities
    walk.skip(16 + 8);    // base colour and its scale, soft falloff depth
    walk.sized_string();  // greyscale texture
    if (walk.stream >= first_fallout4_stream) {
        walk.sized_string();  // environment map
        walk.sized_string();  // normal map
        walk.sized_string();  // environment mask
        walk.skip(4);         // environment map scale
    }
}

// Two bytes of flags and a threshold.
void walk_alpha_property(BlockWalk& walk) {
    walk.layout.kind = BlockKind::alpha;
    walk_object_net(walk, false);
    walk.skip(3);
}

void walk_texture_set(BlockWalk& walk) {
    walk.layout.kind = BlockKind::texture_set;
    walk.sized_strings();
}
