#include "project/edit_distance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Distance {
    const char* label;
    const char* a;
    const char* b;
    std::size_t bound;
    std::size_t expected;
};

void PrintTo(const Distance& value, std::ostream* out) { *out << value.label; }

class EditDistanceTest : public ::testing::TestWithParam<Distance> {};

TEST_P(EditDistanceTest, CountsTheFewestEditsUpToTheBound) {
    const Distance& given = GetParam();
    EXPECT_EQ(edit_distance(given.a, given.b, given.bound), given.expected);
    // The other way round the same edits, reversed.
    EXPECT_EQ(edit_distance(given.b, given.a, given.bound), given.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditDistanceTest,
    ::testing::Values(Distance{"equal", "Cloak", "Cloak", 3, 0},
                      Distance{"both_empty", "", "", 1, 0},
                      Distance{"from_nothing", "", "ab", 3, 2},
                      Distance{"an_insertion", "Cloak", "Cloaks", 1, 1},
                      Distance{"an_insertion_at_the_start", "loak", "Cloak", 1, 1},
                      Distance{"a_substitution", "Cloak", "Clock", 1, 1},
                      Distance{"a_swap", "Cloak", "Claok", 1, 1},
                      Distance{"a_swap_at_the_start", "Cloak", "lCoak", 1, 1},
                      Distance{"a_swap_at_the_end", "Cloak", "Cloka", 1, 1},
                      Distance{"two_swaps", "CBBE Red Roses Top", "CBBE Rde Roses Tpo", 3, 2},
                      // Three letters moved round: two edits.
                      Distance{"a_rotation", "abc", "bca", 3, 2},
                      // No byte is edited twice: a swap and an insertion between
                      // the two are three edits, not two.
                      Distance{"no_byte_edited_twice", "ca", "abc", 3, 3},
                      Distance{"one_past_the_bound", "Cloak", "Clxxk", 1, 2},
                      Distance{"far_past_the_bound", "Cloak", "Dragonbone", 2, 3},
                      Distance{"lengths_too_far_apart", "Cloak", "Cloak Hood", 3, 4}),
    [](const ::testing::TestParamInfo<Distance>& info) { return info.param.label; });

// Two names of 5,000 bytes that differ at both ends: a table of 25 million
// cells, of which three edits reach 7 diagonals.
TEST(EditDistanceCostTest, GoesAlongTheDiagonalsAFewEditsReachAlone) {
    const std::string name(5000, 'x');
    std::string near = name;
    near.front() = 'y';
    near.back() = 'y';
    std::size_t steps = 0;
    EXPECT_EQ(edit_distance(name, near, 3, &steps), 2U);
    EXPECT_GT(steps, 5000U);
    EXPECT_LE(steps, 7U * (5000U + 7U));
}

TEST(EditDistanceCostTest, StopsSoonForNamesThatDifferSoon) {
    std::size_t steps = 0;
    EXPECT_EQ(edit_distance(std::string(5000, 'a'), std::string(5000, 'b'), 3, &steps), 4U);
    EXPECT_LE(steps, 7U * 4U * 2U);
}

TEST(EditDistanceCostTest, ComparesNothingForLengthsFartherApartThanTheBound) {
    std::size_t steps = 0;
    EXPECT_EQ(edit_distance(std::string(5000, 'a'), std::string(4996, 'a'), 3, &steps), 4U);
    EXPECT_EQ(steps, 0U);
}

// The whole table of edits, worked out plainly, for the diagonals to agree
// with.
std::size_t whole_table_distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> table(a.size() + 1,
                                                std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        for (std::size_t j = 0; j <= b.size(); ++j) {
            if (i == 0 || j == 0) {
                table[i][j] = i + j;
                continue;
            }
            table[i][j] = std::min({table[i - 1][j] + 1, table[i][j - 1] + 1,
                                    table[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                table[i][j] = std::min(table[i][j], table[i - 2][j - 2] + 1);
            }
        }
    }
    return table[a.size()][b.size()];
}

// Every name of up to four letters a, b and c, alone and among eight bytes
// on either side, which the diagonals pass over eight at a time.
TEST(EditDistanceTest, AgreesWithTheWholeTable) {
    std::vector<std::string> names{""};
    for (std::size_t at = 0; names[at].size() < 4; ++at) {
        for (const char letter : {'a', 'b', 'c'}) {
            names.push_back(names[at] + letter);
        }
    }
    const std::string eight = "abcabcab";
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            for (const auto& [before, after] : {std::pair<std::string, std::string>{"", ""},
                                                {eight, ""},
                                                {"", eight},
                                                {eight, eight + eight}}) {
                std::string long_a = before;
                long_a.append(a).append(after);
                std::string long_b = before;
                long_b.append(b).append(after);
                const std::size_t whole = whole_table_distance(long_a, long_b);
                for (std::size_t bound = 0; bound <= 3; ++bound) {
                    ASSERT_EQ(edit_distance(long_a, long_b, bound), std::min(whole, bound + 1))
                        << '"' << long_a << "\" \"" << long_b << "\" within " << bound;
                }
            }
        }
    }
}

}  // namespace
