#include "project/outfit_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::parse_project;

struct CloseName {
    const char* label;
    std::vector<const char*> names;
    const char* typed;
    const char* expected;  // null where no name is close
};

void PrintTo(const CloseName& value, std::ostream* out) { *out << value.label; }

class ClosestOutfitNameTest : public ::testing::TestWithParam<CloseName> {};

TEST_P(ClosestOutfitNameTest, ChoosesTheOneNameMeantOrNone) {
    const CloseName& given = GetParam();
    const char* closest = closest_outfit_name(given.names, given.typed);
    if (given.expected == nullptr) {
        EXPECT_EQ(closest, nullptr) << closest;
    } else {
        ASSERT_NE(closest, nullptr);
        EXPECT_STREQ(closest, given.expected);
    }
}

const std::string long_name(1000, 'x');
const std::string long_name_three_off = "abc" + std::string(997, 'x');
const std::string long_name_four_off = "abcd" + std::string(996, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rules, ClosestOutfitNameTest,
    ::testing::Values(
        CloseName{"another_case", {"CT77 Iron", "CT77 Steel"}, "ct77 STEEL", "CT77 Steel"},
        CloseName{"the_start_of_a_name",
                  {"CT77 Iron", "CT77 Ebony - Half HDT"},
                  "ct77 ebony",
                  "CT77 Ebony - Half HDT"},
        // Both begin with it: the one a letter away is meant.
        CloseName{"the_start_of_two_names_then_one_edit",
                  {"CT77 Iron Helmet", "CT77 Iron"},
                  "CT77 Iro",
                  "CT77 Iron"},
        CloseName{"one_substitution", {"CT77 Iron", "CT77 Steel"}, "CT77 Irun", "CT77 Iron"},
        CloseName{"one_letter_too_many", {"CT77 Iron"}, "CT77 Iroon", "CT77 Iron"},
        CloseName{"a_space_after_it", {"Cloak"}, "Cloak ", "Cloak"},
        CloseName{"two_equally_close", {"CT77 Iron", "CT77 Irox"}, "CT77 Iro", nullptr},
        CloseName{"two_names_of_its_letters", {"Outfit", "OUTFIT"}, "outFit", nullptr},
        CloseName{"one_edit_from_each_of_two", {"Cloak A1", "Cloak B2"}, "Cloak A2", nullptr},
        CloseName{"the_closest_of_two_distances",
                  {"Ranger Armour", "Ranger Armor X"},
                  "Ranger Armr X",
                  "Ranger Armor X"},
        CloseName{"nothing_close", {"CT77 Iron", "CT77 Steel"}, "Dragonbone", nullptr},
        // Up to seven bytes typed, one edit; up to eleven, two; beyond, three.
        CloseName{"seven_bytes_two_edits_off", {"Clxak B"}, "Cloak A", nullptr},
        CloseName{"eight_bytes_two_edits_off", {"Clxak BB"}, "Cloak AB", "Clxak BB"},
        CloseName{"eight_bytes_three_edits_off", {"Clxyk BB"}, "Cloak AB", nullptr},
        CloseName{"eleven_bytes_two_edits_off", {"Ranger Armr"}, "Ranxer Armo", "Ranger Armr"},
        CloseName{"eleven_bytes_three_edits_off", {"Rxnxer Axmo"}, "Ranger Armo", nullptr},
        CloseName{"twelve_bytes_three_edits_off", {"Rangxr Axmxr"}, "Ranger Armor", "Rangxr Axmxr"},
        CloseName{"twelve_bytes_four_edits_off", {"Rxngxr Axmxr"}, "Ranger Armor", nullptr},
        CloseName{"long_names_three_edits_off",
                  {long_name_three_off.c_str()},
                  long_name.c_str(),
                  long_name_three_off.c_str()},
        CloseName{
            "long_names_four_edits_off", {long_name_four_off.c_str()}, long_name.c_str(), nullptr},
        // Every name begins with the empty one: that says nothing.
        CloseName{"nothing_typed", {"Boots"}, "", nullptr},
        CloseName{"no_names", {}, "Boots", nullptr}),
    [](const ::testing::TestParamInfo<CloseName>& info) { return info.param.label; });

TEST(OutfitListTest, OfThreeSetsOfOneNameOnlyTheLastIsShown) {
    auto document = parse_project(
        R"(<SliderSetInfo version="1"><SliderSet name="A"/><SliderSet name="B"/>)"
        R"(<SliderSet name="A"/><SliderSet name="A"/><SliderSet name="B"/></SliderSetInfo>)");
    std::vector<bool> shown;
    for (const ListedOutfit& outfit : list_outfits(*document->RootElement())) {
        shown.push_back(outfit.shown_by_bodyslide);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false, true, true}));
}

}  // namespace
