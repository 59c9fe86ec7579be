// The slider data files made from numbers, read as BodySlide reads them
// (osd_reader.h): each data under its name, in order, moving the vertices
// of its band alone, each the way its movement says.
#include "meshgen/osd_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "meshgen/osd_reader.h"
#include "meshgen/small_recipes.h"
#include "meshgen/surface.h"

namespace {

// Writes slider data for a small mesh with make_osd, reads the bytes back with osd_reader and
// compares the offsets with ones worked out from the surface. The tests share this mesh of one
// tube and one grid, and a data picks its shape by name. The movement cases check each offset
// read, then go over all vertices to see which should have moved. Lists that cannot be written are
// tested apart, by the message of slider_data_problem alone.
MeshRecipe two_shapes() {
    ShapeRecipe tube = small_recipes::shape("Tube", SurfaceKind::tube, 8, 11, {"Low"});
    tube.height = 100;
    ShapeRecipe grid = small_recipes::shape("Grid", SurfaceKind::grid, 8, 11, {"Low"});
    grid.height = 100;
    grid.base = {0, -20, 0};
    return small_recipes::mesh(MeshGame::skyrim_se, {tube, grid});
}

// Makes sure that the list has no problem before it is written, so a failure to read is not put
// down to bad input.
std::vector<osd_reader::Data> read_back(const MeshRecipe& mesh,
                                        const std::vector<SliderData>& data) {
    std::vector<osd_reader::Data> read;
    EXPECT_EQ(slider_data_problem(mesh, data), "");
    EXPECT_TRUE(osd_reader::read(make_osd(mesh, data), read));
    return read;
}

// The list goes from tube to grid and back to tube, so a writer that grouped data by shape would
// fail.
TEST(MakeOsd, WritesEachDataUnderItsNameInOrder) {
    const MeshRecipe mesh = two_shapes();
    // Each data gives its name, shape, band, movement, amount and facing. A band from -1 to 2
    // reaches past both ends on purpose: at height 0, u is 1/3 and the share 4 * 1/3 * 2/3 = 8/9,
    // so the end rows move too. In a band from 0 to 1 their share would be zero.
    const std::vector<osd_reader::Data> read =
        read_back(mesh, {{"TubeWide", "Tube", -1, 2, Movement::outward, {1, 0, 0}, {}},
                         {"GridUp", "Grid", -1, 2, Movement::along, {0, 0, 2}, {}},
                         {"TubeNothing", "Tube", 0.01F, 0.02F, Movement::outward, {1, 0, 0}, {}}});
    ASSERT_EQ(read.size(), 3U);
    EXPECT_EQ(read[0].name, "TubeWide");
    EXPECT_EQ(read[1].name, "GridUp");
    EXPECT_EQ(read[2].name, "TubeNothing");
    // A band around the whole height moves every vertex; one between two
    // rows none.
    EXPECT_EQ(read[0].offsets.size(), vertex_count(mesh.shapes[0]));
    EXPECT_EQ(read[1].offsets.size(), vertex_count(mesh.shapes[1]));
    // A data that moves nothing is still written under its name, with an empty list of offsets.
    EXPECT_TRUE(read[2].offsets.empty());
}

TEST(MakeOsd, AnEmptyListIsAFileOfNoData) {
    // Starts with an entry so that the test also shows that reading replaces what the list held.
    std::vector<osd_reader::Data> read{{"left over", {}}};
    EXPECT_TRUE(osd_reader::read(make_osd(two_shapes(), {}), read));
    EXPECT_TRUE(read.empty());
}

// A data of one movement, and how each offset must relate to its vertex.
struct MovementCase {
    const char* name;
    // Its shape must be "Tube" or "Grid": the test takes any other name for the grid.
    SliderData data;
    // Checks one offset against its vertex, at `share` of the band's most.
    void (*check)(const SurfaceVertex& vertex, const osd_reader::Offset& offset, double share);
};

// What a failure or a skip prints of the case.
void PrintTo(const MovementCase& value, std::ostream* out) { *out << value.name; }

class MovementTest : public ::testing::TestWithParam<MovementCase> {};

// The band's middle moves most, by 4u(1 - u) of it at u of the band.
TEST_P(MovementTest, MovesTheVerticesOfItsBandAlone) {
    const MeshRecipe mesh = two_shapes();
    const SliderData& data = GetParam().data;
    const std::vector<osd_reader::Data> read = read_back(mesh, {data});
    ASSERT_EQ(read.size(), 1U);
    const ShapeRecipe& shape = data.shape == "Tube" ? mesh.shapes[0] : mesh.shapes[1];
    const Surface surface = make_surface(shape, mesh.bones);
    // Marks the vertices that have an offset, to catch one listed twice and for the pass over all
    // vertices below.
    std::vector<bool> moved(surface.vertices.size(), false);
    for (const osd_reader::Offset& offset : read[0].offsets) {
        // ASSERT, because the vertex number is used as an index right after.
        ASSERT_LT(offset.vertex, surface.vertices.size());
        EXPECT_FALSE(moved[offset.vertex]) << "vertex " << offset.vertex << " twice";
        moved[offset.vertex] = true;
        const SurfaceVertex& vertex = surface.vertices[offset.vertex];
        // Where the vertex lies in the band, 0 at its start and 1 at its end. For a band from 0.3
        // to 0.6, height 0.45 gives u = 0.5 and the full movement, and height 0.4 gives u = 1/3
        // and 8/9 of it.
        const double u =
            (height_fraction(shape, vertex.position) - data.from) / (data.to - data.from);
        GetParam().check(vertex, offset, 4 * u * (1 - u));
    }
    // The loop above sees only vertices that were written; this one finds those left out, and
    // those moved outside the band.
    for (std::size_t v = 0; v < surface.vertices.size(); ++v) {
        const double height = height_fraction(shape, surface.vertices[v].position);
        // The margin keeps rows on the band's edge out of it. 0.6F is slightly more than 0.6, so a
        // row at 0.6 would otherwise count as inside, though its share is almost zero.
        const bool in_band = height > data.from + 1e-6 && height < data.to - 1e-6;
        const Vector3& normal = surface.vertices[v].normal;
        // A zero facing sets no limit. Otherwise the normal must point to the same side, which is
        // a dot product above zero.
        const bool facing =
            data.facing == Vector3{0, 0, 0} ||
            normal[0] * data.facing[0] + normal[1] * data.facing[1] + normal[2] * data.facing[2] >
                1e-6;
        if (in_band && facing) {
            // A vertex in the band that faces away is not judged here; the check of the facing
            // case requires each offset's vertex to face the front.
            EXPECT_TRUE(moved[v]) << "vertex " << v << " at " << height;
        } else if (!in_band) {
            EXPECT_FALSE(moved[v]) << "vertex " << v << " at " << height;
        }
    }
}

// Offsets are floats and the expected values doubles, so they are compared with a small tolerance.
void expect_near(float actual, double expected) { EXPECT_NEAR(actual, expected, 1e-5); }

// The checks are plain function pointers, so their lambdas can capture nothing and must repeat the
// amounts given in the data beside them.
INSTANTIATE_TEST_SUITE_P(
    Movements, MovementTest,
    ::testing::Values(
        MovementCase{
            "OutwardOnATube",
            {"TubeWaist", "Tube", 0.3F, 0.6F, Movement::outward, {2, 0, 0}, {}},
            [](const SurfaceVertex& vertex, const osd_reader::Offset& offset, double share) {
                for (std::size_t axis = 0; axis < 3; ++axis) {
                    // Outward takes its distance from the amount's first number: 2 along the
                    // normal at the middle of the band.
                    expect_near(offset.offset[axis], vertex.normal[axis] * 2 * share);
                }
            }},
        MovementCase{"OutwardOnAGridIsAlongItsNormal",
                     {"GridWeight", "Grid", -1, 2, Movement::outward, {-1, 0, 0}, {}},
                     [](const SurfaceVertex&, const osd_reader::Offset& offset, double share) {
                         expect_near(offset.offset[0], 0);
                         // The amount is -1 and the expected offset is positive on this axis,
                         // because the grid's normal points the other way along it.
                         expect_near(offset.offset[1], share);
                         expect_near(offset.offset[2], 0);
                     }},
        MovementCase{"Along",
                     {"GridLength", "Grid", -1, 0.5F, Movement::along, {0, 0, -6}, {}},
                     [](const SurfaceVertex&, const osd_reader::Offset& offset, double share) {
                         expect_near(offset.offset[0], 0);
                         expect_near(offset.offset[1], 0);
                         // Along moves by the amount itself, whatever the normal. At height 0 of
                         // the band from -1 to 0.5, u is 2/3, the share 8/9 and the offset about
                         // -5.33.
                         expect_near(offset.offset[2], -6 * share);
                     }},
        MovementCase{
            "OutwardWhereTheNormalFacesFront",
            {"TubeBreasts", "Tube", 0.5F, 0.9F, Movement::outward, {3, 0, 0}, {0, 1, 0}},
            [](const SurfaceVertex& vertex, const osd_reader::Offset& offset, double share) {
                ASSERT_GT(vertex.normal[1], 0);
                // The movement is weighted by how far the normal turns to the front. With a normal
                // whose second number is 0.5, the middle of the band moves 3 * 0.5 = 1.5 along
                // that normal.
                for (std::size_t axis = 0; axis < 3; ++axis) {
                    expect_near(offset.offset[axis],
                                vertex.normal[axis] * 3 * share * vertex.normal[1]);
                }
            }}),
    [](const ::testing::TestParamInfo<MovementCase>& info) {
        return std::string(info.param.name);
    });

// A list of data that no file can hold, and why.
struct RefusedData {
    const char* name;
    SliderData data;
    // A std::string and not a pointer, because one message is put together from a name of 256
    // characters.
    std::string problem;
};

// What a failure or a skip prints of the case.
void PrintTo(const RefusedData& value, std::ostream* out) { *out << value.name; }

class RefusedDataTest : public ::testing::TestWithParam<RefusedData> {};

TEST_P(RefusedDataTest, IsRefusedWithItsReason) {
    // Only the check is called; no file is made from a refused list.
    EXPECT_EQ(slider_data_problem(two_shapes(), {GetParam().data}), GetParam().problem);
}

// An empty band has to be refused because the position in it is divided by its length, here 0.5 -
// 0.5 = 0. The long name has 256 bytes, one more than allowed.
INSTANTIATE_TEST_SUITE_P(
    Problems, RefusedDataTest,
    ::testing::Values(
        RefusedData{"NoSuchShape",
                    {"HandsWeight", "Hands", 0, 1, Movement::outward, {1, 0, 0}, {}},
                    "data \"HandsWeight\": no shape \"Hands\" in the mesh"},
        RefusedData{"EmptyBand",
                    {"TubeFlat", "Tube", 0.5F, 0.5F, Movement::outward, {1, 0, 0}, {}},
                    "data \"TubeFlat\": its band ends where it begins"},
        RefusedData{"NameTooLong",
                    {std::string(256, 'n'), "Tube", 0, 1, Movement::outward, {1, 0, 0}, {}},
                    "data \"" + std::string(256, 'n') + "\": a name of more than 255 bytes"}),
    [](const ::testing::TestParamInfo<RefusedData>& info) { return std::string(info.param.name); });

}  // namespace
