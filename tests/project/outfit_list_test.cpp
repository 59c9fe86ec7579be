/*
 * Checks how a mistyped outfit name is matched against the names of a project, and which of
 * several sets of one name counts as shown. The rows of one table go through closest_outfit_names,
 * which hands back as many names as it got, reordered, with the number of them at the front that
 * are meant; the test compares that front part alone. Two single tests cover the order of the
 * names behind it and the shown_by_bodyslide flags that list_outfits gives for a small parsed
 * project.
 */
#include "project/outfit_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::parse_project;

// One row of the table. The names and the typed text are bare pointers, so a row made from a
// std::string needs one that lives until the tests have run.
struct CloseName {
    const char* label;
    std::vector<const char*> names;
    const char* typed;
    std::vector<std::string> expected;  // the names meant, closest first; none where none is close
};

// GoogleTest finds this by the argument's type and prints the label for a failing row; without it
// the output would show the raw bytes of the struct.
void PrintTo(const CloseName& value, std::ostream* out) { *out << value.label; }

class ClosestOutfitNamesTest : public ::testing::TestWithParam<CloseName> {};

TEST_P(ClosestOutfitNamesTest, ChoosesTheNamesMeantOrNone) {
    const CloseName& given = GetParam();
    const ClosestNames closest = closest_outfit_names(given.names, given.typed);
    ASSERT_EQ(closest.names.size(), given.names.size());
    // This has to stop the test: with a count past the size, the iterator below would run beyond
    // the end of the vector.
    ASSERT_LE(closest.meant, closest.names.size());
    const std::vector<std::string> meant(closest.names.begin(),
                                         closest.names.begin() + static_cast<long>(closest.meant));
    // Order counts as well as content, so a row also fixes which of two close names comes first.
    EXPECT_EQ(meant, given.expected);
}

// The rows keep c_str() pointers to these strings, hence the namespace scope. All three are 1000
// bytes long (3 + 997, 4 + 996), so the other two differ from the first in exactly three and four
// substitutions.
const std::string long_name(1000, 'x');
const std::string long_name_three_off = "abc" + std::string(997, 'x');
const std::string long_name_four_off = "abcd" + std::string(996, 'x');

// The names share their first three words and differ in the last. So garter, a word of one of
// them, finds it, while Roses, a word of all three, finds none.
const std::vector<const char*> red_roses{"CBBE Red Roses Top", "CBBE Red Roses Panty",
                                         "CBBE Red Roses Garter"};

// The label becomes part of the test name, so it must be unique and made of letters, digits and
// underscores alone. A swap of two neighbours counts as one edit: CBBE Rde Roses Tpo is 18 bytes
// and may be three edits off, and its two swaps would be four if counted as substitutions. In the
// same way Claok, five bytes with one edit to spend, still finds Cloak. Letter case costs nothing,
// as ct77 STEEL shows.
INSTANTIATE_TEST_SUITE_P(
    Rules, ClosestOutfitNamesTest,
    ::testing::Values(
        CloseName{"another_case", {"CT77 Iron", "CT77 Steel"}, "ct77 STEEL", {"CT77 Steel"}},
        // The same letters come before a name that begins with them.
        CloseName{"another_case_before_a_longer_name", {"Cloaks", "Cloak"}, "cloak", {"Cloak"}},
        CloseName{"the_start_of_a_name",
                  {"CT77 Iron", "CT77 Ebony - Half HDT"},
                  "ct77 ebony",
                  {"CT77 Ebony - Half HDT"}},
        // The one name that begins with it comes before one an edit away.
        CloseName{"the_start_of_one_name_before_an_edit",
                  {"CT77 Irx", "CT77 Iron Helmet"},
                  "CT77 Iro",
                  {"CT77 Iron Helmet"}},
        // Both begin with it: the one a letter away is meant.
        CloseName{"the_start_of_two_names_then_one_edit",
                  {"CT77 Iron Helmet", "CT77 Iron"},
                  "CT77 Iro",
                  {"CT77 Iron"}},
        CloseName{"one_substitution", {"CT77 Iron", "CT77 Steel"}, "CT77 Irun", {"CT77 Iron"}},
        CloseName{"one_letter_too_many", {"CT77 Iron"}, "CT77 Iroon", {"CT77 Iron"}},
        CloseName{"a_space_after_it", {"Cloak"}, "Cloak ", {"Cloak"}},
        CloseName{"two_letters_swapped", {"Cloak"}, "Claok", {"Cloak"}},
        CloseName{
            "two_letters_swapped_twice", red_roses, "CBBE Rde Roses Tpo", {"CBBE Red Roses Top"}},
        // Three letters moved round are two edits, more than a name of five
        // bytes may be off.
        CloseName{"three_letters_moved_round", {"Cloak"}, "Coalk", {}},
        CloseName{"two_equally_close",
                  {"CT77 Iron", "CT77 Irox"},
                  "CT77 Iro",
                  {"CT77 Iron", "CT77 Irox"}},
        CloseName{"two_names_of_its_letters", {"Outfit", "OUTFIT"}, "outFit", {"Outfit", "OUTFIT"}},
        CloseName{"one_edit_from_each_of_two",
                  {"Cloak A1", "Cloak B2"},
                  "Cloak A2",
                  {"Cloak A1", "Cloak B2"}},
        CloseName{"the_closest_then_a_farther_one_within_reach",
                  {"Cuirasse2", "Cuirass"},
                  "Cuirasss",
                  {"Cuirass", "Cuirasse2"}},
        CloseName{"the_closest_of_two_distances_first",
                  {"Ranger Armour", "Ranger Armor X"},
                  "Ranger Armr X",
                  {"Ranger Armor X", "Ranger Armour"}},
        CloseName{"the_first_words_of_several_names",
                  red_roses,
                  "CBBE red roses",
                  {"CBBE Red Roses Top", "CBBE Red Roses Panty", "CBBE Red Roses Garter"}},
        CloseName{"a_word_of_one_name", red_roses, "garter", {"CBBE Red Roses Garter"}},
        CloseName{"a_word_of_one_name_of_a_collection",
                  {"1CBBE DemC LBStock01", "1CBBE DemC LBStock02", "1CBBE DemC Top01"},
                  "LBStock01",
                  {"1CBBE DemC LBStock01"}},
        CloseName{"a_word_between_brackets",
                  {"Nova [Thin Socks & Short Boots]", "Nova Visor Glass & Hood"},
                  "Boots",
                  {"Nova [Thin Socks & Short Boots]"}},
        CloseName{"a_word_of_letters_past_ascii",
                  {"\xd0\x9f\xd0\xbb\xd0\xb0\xd1\x82\xd1\x8c\xd0\xb5 Red", "Blue Dress"},
                  "\xd0\x9f\xd0\xbb\xd0\xb0\xd1\x82\xd1\x8c\xd0\xb5",
                  {"\xd0\x9f\xd0\xbb\xd0\xb0\xd1\x82\xd1\x8c\xd0\xb5 Red"}},
        // An edit comes before a word.
        CloseName{
            "an_edit_before_a_word", {"CBBE Red Roses Garter", "Gartex"}, "Garter", {"Gartex"}},
        CloseName{"a_word_of_two_names", red_roses, "Roses", {}},
        CloseName{"a_part_of_a_word", red_roses, "Gart", {}},
        CloseName{"nothing_close", {"CT77 Iron", "CT77 Steel"}, "Dragonbone", {}},
        // Up to seven bytes typed, one edit; up to eleven, two; beyond, three.
        CloseName{"seven_bytes_two_edits_off", {"Clxak B"}, "Cloak A", {}},
        CloseName{"eight_bytes_two_edits_off", {"Clxak BB"}, "Cloak AB", {"Clxak BB"}},
        CloseName{"eight_bytes_three_edits_off", {"Clxyk BB"}, "Cloak AB", {}},
        CloseName{"eleven_bytes_two_edits_off", {"Ranger Armr"}, "Ranxer Armo", {"Ranger Armr"}},
        CloseName{"eleven_bytes_three_edits_off", {"Rxnxer Axmo"}, "Ranger Armo", {}},
        CloseName{
            "twelve_bytes_three_edits_off", {"Rangxr Axmxr"}, "Ranger Armor", {"Rangxr Axmxr"}},
        CloseName{"twelve_bytes_four_edits_off", {"Rxngxr Axmxr"}, "Ranger Armor", {}},
        CloseName{"long_names_three_edits_off",
                  {long_name_three_off.c_str()},
                  long_name.c_str(),
                  {long_name_three_off}},
        CloseName{"long_names_four_edits_off", {long_name_four_off.c_str()}, long_name.c_str(), {}},
        // Every name begins with the empty one, and a short one is an edit
        // from it: that says nothing.
        CloseName{"nothing_typed", {"Boots", "B"}, "", {}}, CloseName{"no_names", {}, "Boots", {}}),
    [](const ::testing::TestParamInfo<CloseName>& info) { return info.param.label; });

// Past the names meant: those a rule fits, the fewest edits first, then the
// others, each group in file order.
TEST(ClosestOutfitNamesTest, ListsTheNamesMeantThenThoseARuleFitsThenTheOthers) {
    // The typed word differs from Cloak in case alone, which makes that the one name meant. Cloaks
    // is one edit away and Cloak Hood five, so Cloaks comes first although it stands later in the
    // input; Far, Near and Farther fit no rule and keep their order.
    const ClosestNames closest =
        closest_outfit_names({"Far", "Cloak Hood", "Near", "Cloaks", "Cloak", "Farther"}, "cloak");
    EXPECT_EQ(closest.meant, 1U);
    EXPECT_EQ(
        std::vector<std::string>(closest.names.begin(), closest.names.end()),
        (std::vector<std::string>{"Cloak", "Cloaks", "Cloak Hood", "Far", "Near", "Farther"}));
}

TEST(OutfitListTest, OfThreeSetsOfOneNameOnlyTheLastIsShown) {
    auto document = parse_project(
        R"(<SliderSetInfo version="1"><SliderSet name="A"/><SliderSet name="B"/>)"
        R"(<SliderSet name="A"/><SliderSet name="A"/><SliderSet name="B"/></SliderSetInfo>)");
    std::vector<bool> shown;
    for (const ListedOutfit& outfit : list_outfits(*document->RootElement())) {
        shown.push_back(outfit.shown_by_bodyslide);
    }
    // The sets are A, B, A, A, B: the last A is the fourth and the last B the fifth. The earlier
    // ones stay in the list with the flag off.
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false, true, true}));
}

}  // namespace
