// The transforms of nodes: composed along a chain of parents, and undone
// again for a node added under another root.
#include "mesh/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "mesh/nif_bytes.h"

namespace {

// A rotation by `angle` radians about the z axis, by rows.
Transform turned(float angle, float scale, float x, float y, float z) {
    Transform transform;
    // Row-major, for column vectors: a positive angle turns the x axis towards the y axis, and z
    // stays as it is.
    transform.rotation = {
        std::cos(angle), -std::sin(angle), 0, std::sin(angle), std::cos(angle), 0, 0, 0, 1};
    transform.scale = scale;
    transform.translation = {x, y, z};
    return transform;
}

struct TransformCase {
    const char* name;
    Transform parent;
    Transform child;
};

// What a failure or a skip prints of the case.
void PrintTo(const TransformCase& value, std::ostream* out) { *out << value.name; }

class TransformTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformTest, AChildRelativeToItsParentComposesBackToItself) {
    const Transform global = compose(GetParam().parent, GetParam().child);
    // Compared with a tolerance, as the sines, cosines and products are rounded floats.
    EXPECT_TRUE(nearly_equal(relative_to(GetParam().parent, global), GetParam().child));
}

// Works out the expected result by hand, without relative_to, so that an error shared by compose
// and its inverse cannot hide here.
TEST_P(TransformTest, ComposesAsTheParentMovesThePointsOfTheChild) {
    const Transform& parent = GetParam().parent;
    const Transform& child = GetParam().child;
    const Transform global = compose(parent, child);
    // The child's origin lands where the parent puts the child's
    // translation: parent.translation + scale * (rotation * t).
    for (std::size_t row = 0; row < 3; ++row) {
        float moved = parent.translation[row];
        for (std::size_t column = 0; column < 3; ++column) {
            // Element (row, column) is at 3 * row + column. Under the parent moved by (10, -4, 2),
            // which neither turns nor scales, a child at (0, 1, 0) lands at (10, -3, 2).
            moved += parent.scale * parent.rotation[3 * row + column] * child.translation[column];
        }
        EXPECT_NEAR(global.translation[row], moved, 1e-4);
    }
    // Scales multiply: 0.5 and 1.5 give 0.75 in the last case.
    EXPECT_NEAR(global.scale, parent.scale * child.scale, 1e-6);
}

// The last case turns, scales and moves at once, so a wrong order of these steps shows there.
INSTANTIATE_TEST_SUITE_P(
    Transforms, TransformTest,
    ::testing::Values(TransformCase{"UnderTheIdentity", Transform{}, turned(0.5F, 2, 1, 2, 3)},
                      TransformCase{"UnderATranslation", turned(0, 1, 10, -4, 2),
                                    turned(-1.2F, 1, 0, 1, 0)},
                      TransformCase{"UnderATurnedScaledParent", turned(1.0F, 0.5F, 3, 0, -1),
                                    turned(0.25F, 1.5F, 2, -7, 4)}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return info.param.name; });

TEST(Transform, ReadsAndWritesTheThirteenFloatsOfABlock) {
    const Transform transform = turned(0.75F, 1.25F, -3, 8, 0.5F);
    // Four bytes in front make the offset differ from zero and show that append_transform adds to
    // the end.
    std::string bytes = "head";
    append_transform(bytes, transform);
    // Thirteen floats of four bytes are 52: translation at 0, rotation at 12 and scale at 48,
    // counted from the start of the transform.
    ASSERT_EQ(bytes.size(), 4U + 52U);
    EXPECT_EQ(f32_at(bytes, 4), -3.0F);
    EXPECT_EQ(f32_at(bytes, 4 + 12), transform.rotation[0]);
    EXPECT_EQ(f32_at(bytes, 4 + 48), 1.25F);
    const Transform read = transform_at(bytes, 4);
    // Exact equality holds, as the floats are stored and read back without arithmetic.
    EXPECT_EQ(read.translation, transform.translation);
    EXPECT_EQ(read.rotation, transform.rotation);
    EXPECT_EQ(read.scale, transform.scale);
}

TEST(Transform, NearlyEqualAllowsRoundingAlone) {
    const Transform transform = turned(0.3F, 1, 100, 0, 0);
    Transform rounded = transform;
    // Small, but far above the spacing of floats near 100, so the sum does change.
    rounded.translation[0] += 0.005F;
    EXPECT_TRUE(nearly_equal(transform, rounded));
    Transform moved = transform;
    moved.translation[0] += 0.5F;
    EXPECT_FALSE(nearly_equal(transform, moved));
    Transform turned_more = transform;
    // Twice the step allowed above for the translation, yet refused in the rotation, where 0.01
    // moves a point 100 units away by a whole unit.
    turned_more.rotation[1] += 0.01F;
    EXPECT_FALSE(nearly_equal(transform, turned_more));
}

}  // namespace
