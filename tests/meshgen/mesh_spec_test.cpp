// The counts of a spec's shapes, and the specs that no NIF file can hold.
#include "meshgen/mesh_spec.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "meshgen/small_specs.h"

namespace {

// Checks the counts derived from a shape's columns and rows, and the reasons spec_problem gives
// for specs it refuses. The tube made here is the sound starting point: each broken case edits its
// own new copy and compares the whole message. Its name, bone and size are thus part of what the
// cases expect.
MeshSpec one_tube() {
    return small_specs::mesh(MeshGame::skyrim_se,
                             {small_specs::shape("Tube", SurfaceKind::tube, 8, 8, {"Low"})});
}

// The same shape is counted as a tube and then as a grid, so the difference comes from the surface
// alone.
TEST(ShapeCounts, AreThoseOfItsSurface) {
    ShapeSpec shape;
    shape.columns = 5;
    shape.rows = 4;
    shape.surface = SurfaceKind::tube;
    EXPECT_EQ(vertex_count(shape), 20U);
    // Three gaps between 4 rows, each a closed ring of 5 quads, two triangles a quad: 30.
    EXPECT_EQ(triangle_count(shape), 30U);
    shape.surface = SurfaceKind::grid;
    // The last column of a grid does not join the first, which leaves 4 quads a gap and 24
    // triangles.
    EXPECT_EQ(triangle_count(shape), 24U);
    shape.rows = 1;
    // A single row leaves no gap, hence no triangles, though it still has vertices.
    EXPECT_EQ(triangle_count(shape), 0U);
}

// If the unedited spec had a problem, the cases below could fail for a reason other than their
// edit.
TEST(SpecProblem, NoneInAWholeSpec) { EXPECT_EQ(spec_problem(one_tube()), ""); }

// A change to a whole spec, and why no file can hold it then.
struct BrokenSpec {
    const char* name;
    // Receives the sound spec and spoils it in place.
    std::function<void(MeshSpec&)> edit;
    // Compared as a whole, counts and quotes included.
    const char* problem;
};

// What a failure or a skip prints of the case.
void PrintTo(const BrokenSpec& value, std::ostream* out) { *out << value.name; }

class BrokenSpecTest : public ::testing::TestWithParam<BrokenSpec> {};

// The spec is made anew for each case, so no edit carries over into another.
TEST_P(BrokenSpecTest, IsRefusedWithItsReason) {
    MeshSpec spec = one_tube();
    GetParam().edit(spec);
    EXPECT_EQ(spec_problem(spec), GetParam().problem);
}

// The limit of 112 body parts follows from the 8 by 8 tube, which has 2 * 8 * 7 = 112 triangles: a
// 113th partition would be empty. A tube of another size would need other numbers in those
// messages.
INSTANTIATE_TEST_SUITE_P(
    Problems, BrokenSpecTest,
    ::testing::Values(
        BrokenSpec{"NoShapes", [](MeshSpec& spec) { spec.shapes.clear(); }, "no shapes"},
        BrokenSpec{"TubeOfTwoColumns", [](MeshSpec& spec) { spec.shapes[0].columns = 2; },
                   "shape \"Tube\": a tube needs at least 3 columns and 2 rows"},
        BrokenSpec{"GridOfOneRow",
                   [](MeshSpec& spec) {
                       // Must be set along with the row count, because the message names the kind
                       // of surface.
                       spec.shapes[0].surface = SurfaceKind::grid;
                       spec.shapes[0].rows = 1;
                   },
                   "shape \"Tube\": a grid needs at least 2 columns and 2 rows"},
        BrokenSpec{"VerticesPastTheCount",
                   [](MeshSpec& spec) {
                       spec.shapes[0].surface = SurfaceKind::grid;
                       spec.shapes[0].columns = 2;
                       // One row past the largest strip of two columns: 32767 rows give 65534
                       // vertices, 32768 give 65536. The triangles, 65534, stay within the limit.
                       spec.shapes[0].rows = 32768;
                   },
                   "shape \"Tube\": 65536 vertices and 65534 triangles: a shape holds at most "
                   "65535 of each"},
        BrokenSpec{"TrianglesPastTheCount",
                   [](MeshSpec& spec) {
                       spec.shapes[0].columns = 3;
                       // Three columns give about twice as many triangles as vertices, so the
                       // triangle limit is passed first: 2 * 3 * 10923 = 65538 against 32772
                       // vertices.
                       spec.shapes[0].rows = 10924;
                   },
                   "shape \"Tube\": 32772 vertices and 65538 triangles: a shape holds at most "
                   "65535 of each"},
        BrokenSpec{"NoBones", [](MeshSpec& spec) { spec.shapes[0].bones.clear(); },
                   "shape \"Tube\": no bones to skin it to"},
        BrokenSpec{"ABoneOfNoNode",
                   [](MeshSpec& spec) { spec.shapes[0].bones.emplace_back("Tail"); },
                   "shape \"Tube\": no bone \"Tail\" in the mesh"},
        BrokenSpec{"ABoneTwice", [](MeshSpec& spec) { spec.shapes[0].bones.emplace_back("Low"); },
                   "shape \"Tube\": a bone named twice"},
        BrokenSpec{"TenTextures",
                   [](MeshSpec& spec) { spec.shapes[0].textures.assign(10, "a.dds"); },
                   "shape \"Tube\": more textures than the 9 slots of a set"},
        BrokenSpec{"NoPartitions", [](MeshSpec& spec) { spec.shapes[0].body_parts.clear(); },
                   "shape \"Tube\": between 1 and 112 body parts, one a partition"},
        BrokenSpec{"APartitionWithoutTriangles",
                   [](MeshSpec& spec) { spec.shapes[0].body_parts.assign(113, 32); },
                   "shape \"Tube\": between 1 and 112 body parts, one a partition"},
        BrokenSpec{"AShapeNamedAsABone", [](MeshSpec& spec) { spec.shapes[0].name = "Low"; },
                   "the name \"Low\" twice"},
        BrokenSpec{"ABoneNamedAsTheRoot",
                   [](MeshSpec& spec) {
                       // The bone is sound in itself and no shape uses it; its name alone clashes
                       // with the root's.
                       spec.bones.push_back({"Scene Root", {}});
                   },
                   "the name \"Scene Root\" twice"}),
    [](const ::testing::TestParamInfo<BrokenSpec>& info) { return std::string(info.param.name); });

}  // namespace
