#include "project/name_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/deadline.h"

namespace {

// Names that differ in case, by a space or not at all, the empty one among
// them: each its own key, the first value of each kept, and every value where
// it was put while the table fills up to what it was made for.
TEST(NameTableTest, KeepsTheFirstValueOfEachNameWhereItWasPut) {
    std::vector<std::string> names{"Waist", "waist", "Waist ", "", "Waist"};
    for (int more = 0; more < 1000; ++more) {
        names.push_back("Slider" + std::to_string(more));
    }
    NameTable<int> table(names.size() - 1);  // "Waist" comes twice
    std::vector<int*> values;
    for (std::size_t at = 0; at < names.size(); ++at) {
        auto [value, added] = table.emplace(names[at], static_cast<int>(at));
        EXPECT_EQ(added, at != 4) << names[at];
        values.push_back(value);
    }
    EXPECT_EQ(values[4], values[0]);
    for (std::size_t at = 0; at < names.size(); ++at) {
        ASSERT_NE(table.find(names[at]), nullptr) << names[at];
        EXPECT_EQ(table.find(names[at]), values[at]);
        EXPECT_EQ(*values[at], at == 4 ? 0 : static_cast<int>(at));
    }
    EXPECT_EQ(table.find("Hips"), nullptr);
    int visited = 0;
    table.for_each([&](std::string_view, int&) { ++visited; });
    EXPECT_EQ(visited, static_cast<int>(names.size()) - 1);
}

TEST(NameTableTest, RefusesANameBeyondWhatItWasMadeFor) {
    const test_support::Deadline deadline(std::chrono::seconds(5), "a lookup in a full table");
    NameTable<int> table(2);
    table.emplace("a", 1);
    table.emplace("b", 2);
    EXPECT_FALSE(table.emplace("a", 3).second);
    EXPECT_THROW(table.emplace("c", 3), std::length_error);
}

// A table that holds all the names it was made for still has free slots, so
// that the lookup of a name it lacks ends, at every size: powers of two among
// them, where a table of just as many slots as names would be full. A table
// with no free slot would search it for ever, which the deadline turns into
// a failure.
TEST(NameTableTest, ATableFilledToWhatItWasMadeForFindsNoNameItLacks) {
    const test_support::Deadline deadline(std::chrono::seconds(5), "a lookup in a full table");
    for (std::size_t most_names : {1U, 2U, 3U, 4U, 16U, 100U, 1024U}) {
        SCOPED_TRACE(std::to_string(most_names) + " names");
        std::vector<std::string> names;
        for (std::size_t at = 0; at < most_names; ++at) {
            names.push_back("Slider" + std::to_string(at));
        }
        NameTable<std::size_t> table(most_names);
        for (std::size_t at = 0; at < most_names; ++at) {
            ASSERT_TRUE(table.emplace(names[at], at).second);
        }
        EXPECT_EQ(table.find("Hips"), nullptr);
        EXPECT_THROW(table.emplace("Hips", most_names), std::length_error);
        ASSERT_NE(table.find(names.back()), nullptr);
        EXPECT_EQ(*table.find(names.back()), most_names - 1);
    }
}

// The walk that prefetches its slots visits every place once, in order, with
// the hash of its name, whether it is shorter than the distance it looks
// ahead, as long, or longer; a place without a name gets 0.
class PrefetchedWalkTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PrefetchedWalkTest, VisitsEachPlaceInOrderWithTheHashOfItsName) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < GetParam(); ++at) {
        names.push_back("Slider" + std::to_string(at));
    }
    const auto name_at = [&](std::size_t at) { return at % 3 == 2 ? nullptr : names[at].c_str(); };
    NameTable<int> table(names.size());
    std::vector<std::size_t> visited;
    for_each_name_prefetched(table, names.size(), name_at, [&](std::size_t at, std::size_t hash) {
        visited.push_back(at);
        EXPECT_EQ(hash, name_at(at) == nullptr ? 0 : hash_of_name(names[at])) << at;
        if (name_at(at) != nullptr) {
            EXPECT_TRUE(table.emplace(names[at], hash, 0).second) << at;
        }
    });
    std::vector<std::size_t> expected(names.size());
    for (std::size_t at = 0; at < expected.size(); ++at) {
        expected[at] = at;
    }
    EXPECT_EQ(visited, expected);
    for (std::size_t at = 0; at < names.size(); ++at) {
        EXPECT_EQ(table.find(names[at]) != nullptr, name_at(at) != nullptr) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, PrefetchedWalkTest, ::testing::Values(0, 1, 7, 8, 9, 100));

// A capacity that would wrap round, or double for ever, is refused at once.
TEST(NameTableTest, RefusesASizeWhoseCapacityCannotBeCounted) {
    constexpr std::size_t largest = std::numeric_limits<std::size_t>::max();
    for (std::size_t most_names : {largest, largest / 2 + 1, largest / 4 + 1}) {
        EXPECT_THROW(NameTable<int> table(most_names), std::length_error) << most_names;
    }
}

}  // namespace
