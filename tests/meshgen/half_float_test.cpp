// Floats into half floats, against quorvel's reader of them (half_float in
// src/mesh/shape_geometry.h) and values worked out by hand.
#include "meshgen/half_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "mesh/shape_geometry.h"

namespace {

TEST(HalfBits, EveryHalfComesBackAsItsOwnBits) {
    for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        const auto half = static_cast<std::uint16_t>(bits);
        const bool not_a_number = (half & 0x7C00U) == 0x7C00U && (half & 0x3FFU) != 0;
        if (!not_a_number) {
            ASSERT_EQ(half_bits(half_float(half)), half) << std::hex << bits;
        }
    }
}

// A float and the half nearest to it, ties to the even one.
struct Rounding {
    const char* name;
    float value;
    std::uint16_t half;
};

// What a failure or a skip prints of the case.
void PrintTo(const Rounding& value, std::ostream* out) { *out << value.name; }

class RoundingTest : public ::testing::TestWithParam<Rounding> {};

TEST_P(RoundingTest, GivesTheNearestHalf) {
    EXPECT_EQ(half_bits(GetParam().value), GetParam().half);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RoundingTest,
    ::testing::Values(Rounding{"One", 1.0F, 0x3C00}, Rounding{"MinusTwo", -2.0F, 0xC000},
                      Rounding{"AThird", 1.0F / 3, 0x3555},
                      // Half way between 1 and the next half (1 + 2^-10): to 1, whose last
                      // bit is 0; half way above that to the next, whose last bit is 0.
                      Rounding{"TieDown", 1.0F + 0x1p-11F, 0x3C00},
                      Rounding{"TieUp", 1.0F + 0x3p-11F, 0x3C02},
                      Rounding{"JustAboveATie", 1.0F + 0x1p-11F + 0x1p-20F, 0x3C01},
                      Rounding{"Largest", 65504.0F, 0x7BFF},
                      Rounding{"RoundsPastTheLargest", 65520.0F, 0x7C00},
                      Rounding{"Infinity", std::numeric_limits<float>::infinity(), 0x7C00},
                      Rounding{"SmallestSubnormal", 0x1p-24F, 0x0001},
                      Rounding{"HalfTheSmallestSubnormalIsZero", 0x1p-25F, 0x0000},
                      Rounding{"SubnormalIntoTheSmallestNormal", 0x1p-14F - 0x1p-26F, 0x0400},
                      Rounding{"MinusZero", -0.0F, 0x8000}),
    [](const ::testing::TestParamInfo<Rounding>& info) { return std::string(info.param.name); });

TEST(HalfBits, NotANumberStaysNotANumber) {
    const std::uint16_t half = half_bits(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(half & 0x7C00U, 0x7C00U);
    EXPECT_NE(half & 0x3FFU, 0U);
}

}  // namespace
