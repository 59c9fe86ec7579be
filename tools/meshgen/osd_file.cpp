/*
 * Turns slider data into the bytes of a .osd file, rebuilding each shape's surface from the recipe
 * so that vertex indices and normals come from the same make_surface as the mesh.
 * slider_data_problem has to accept the data before make_osd runs, since make_osd checks nothing
 * itself. Each entry is then written in the order given, holding only the vertices that its band
 * and facing select.
 */
#include "meshgen/osd_file.h"

#include <algorithm>
#include <cstdint>

#include "mesh/nif_bytes.h"
#include "meshgen/surface.h"

namespace {

// "OSD\0" folded from its first character, as BodySlide's multi-character
// constant is.
constexpr std::uint32_t osd_tag = 0x4F534400U;
constexpr std::uint32_t osd_version = 1;
constexpr std::size_t longest_name = 0xFF;

// The shape of `mesh` named `name`, or null.
const ShapeRecipe* shape_named(const MeshRecipe& mesh, const std::string& name) {
    const auto found = std::find_if(mesh.shapes.begin(), mesh.shapes.end(),
                                    [&](const ShapeRecipe& shape) { return shape.name == name; });
    return found == mesh.shapes.end() ? nullptr : &*found;
}

// Appends the data `data` of `shape`, whose surface is `surface`: its name,
// its count and the offsets of the vertices it moves.
void append_data(std::string& out, const SliderData& data, const ShapeRecipe& shape,
                 const Surface& surface) {
    // Gathered apart from `out`, because the count that precedes the offsets is known only after
    // the loop.
    std::string offsets;
    std::size_t count = 0;
    for (std::size_t v = 0; v < surface.vertices.size(); ++v) {
        const SurfaceVertex& vertex = surface.vertices[v];
        const double u =
            (static_cast<double>(height_fraction(shape, vertex.position)) - data.from) /
            (static_cast<double>(data.to) - data.from);
        // Vertices exactly on an edge are left out too, so a band from 0 to 1 leaves the bottom
        // and top rows still.
        if (u <= 0 || u >= 1) {
            continue;
        }
        const double lean = static_cast<double>(vertex.normal[0]) * data.facing[0] +
                            static_cast<double>(vertex.normal[1]) * data.facing[1] +
                            static_cast<double>(vertex.normal[2]) * data.facing[2];
        const bool any_way = data.facing == Vector3{0, 0, 0};
        if (!any_way && lean <= 0) {
            continue;
        }
        // A parabola that is 1 in the middle of the band: from 0.2 to 0.6, a vertex at 0.3 has u =
        // 0.25 and share 0.75. `facing` is not normalised, so its length scales the offset as
        // well.
        const double share = 4 * u * (1 - u) * (any_way ? 1.0 : lean);
        append_little_endian(offsets, v, 2);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double offset = data.movement == Movement::outward
                                      ? static_cast<double>(vertex.normal[axis]) * data.amount[0]
                                      : static_cast<double>(data.amount[axis]);
            append_f32(offsets, static_cast<float>(offset * share));
        }
        ++count;
    }
    append_little_endian(out, data.name.size(), 1);
    out += data.name;
    append_little_endian(out, count, 2);
    out += offsets;
}

}  // namespace

std::string slider_data_problem(const MeshRecipe& mesh, const std::vector<SliderData>& data) {
    for (const SliderData& one : data) {
        if (shape_named(mesh, one.shape) == nullptr) {
            return "data \"" + one.name + "\": no shape \"" + one.shape + "\" in the mesh";
        }
        if (one.name.size() > longest_name) {
            return "data \"" + one.name + "\": a name of more than 255 bytes";
        }
        // Negated so that a NaN bound is refused too; append_data divides by the difference.
        if (!(one.from < one.to)) {
            return "data \"" + one.name + "\": its band ends where it begins";
        }
    }
    return {};
}

std::string make_osd(const MeshRecipe& mesh, const std::vector<SliderData>& data) {
    std::string out;
    append_little_endian(out, osd_tag, 4);
    append_little_endian(out, osd_version, 4);
    append_little_endian(out, data.size(), 4);
    for (const SliderData& one : data) {
        // Dereferenced unchecked: an unknown shape name would be a null pointer here.
        const ShapeRecipe& shape = *shape_named(mesh, one.shape);
        append_data(out, one, shape, make_surface(shape, mesh.bones));
    }
    return out;
}
