#include "project/merge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

namespace {

using test_support::parse_project;
using test_support::print_compact;

// The merged set of `merge`, named "out" and printed in compact form.
std::string printed(const MergedOutfit& merge) {
    tinyxml2::XMLPrinter printer(nullptr, true);
    printer.OpenElement("SliderSet", true);
    printer.PushAttribute("name", "out");
    merge.accept_children(printer);
    printer.CloseElement(true);
    return printer.CStr();
}

// The merged set of two source sets, given in XML, named "out" and printed.
std::string merged(const char* source_set_1, const char* source_set_2) {
    auto source_1 = parse_project(source_set_1);
    auto source_2 = parse_project(source_set_2);
    return printed(merge_outfits(*source_1->FirstChildElement(), *source_2->FirstChildElement()));
}

const char* const empty_set = "<SliderSet/>";
const char* const empty_non_weighted_set =
    "<SliderSet><OutputFile GenWeights=\"false\"/></SliderSet>";

struct MergeCase {
    const char* label;
    const char* source_1;
    const char* source_2;
    const char* expected_output_set;
};

// Names the case in test reports instead of dumping its bytes.
void PrintTo(const MergeCase& value, std::ostream* out) { *out << value.label; }

class MergeOutfitsTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeOutfitsTest, GivesTheMergedSet) {
    const MergeCase& merge = GetParam();
    EXPECT_EQ(merged(merge.source_1, merge.source_2), merge.expected_output_set);
}

INSTANTIATE_TEST_SUITE_P(
    Walk, MergeOutfitsTest,
    ::testing::Values(
        MergeCase{"shapes_to_the_front_sliders_to_the_end_and_folded_by_name",
                  "<SliderSet><Shape n=\"A\"/><Slider name=\"X\"><Data n=\"x1\"/></Slider>"
                  "<Shape n=\"B\"/><Slider name=\"Y\"/></SliderSet>",
                  "<SliderSet><Shape n=\"C\"/><Slider name=\"X\" big=\"9\"><Data n=\"x2\"/>"
                  "</Slider><Slider name=\"Z\"/></SliderSet>",
                  "<SliderSet name=\"out\"><Shape n=\"C\"/><Shape n=\"B\"/><Shape n=\"A\"/>"
                  "<Slider name=\"X\"><Data n=\"x1\"/><Data n=\"x2\"/></Slider>"
                  "<Slider name=\"Y\"/><Slider name=\"Z\"/></SliderSet>"},
        MergeCase{"no_child_elements",
                  "<SliderSet name=\"s\" extra=\"1\"><!-- only --></SliderSet>", empty_set,
                  "<SliderSet name=\"out\"/>"},
        MergeCase{"header_elements_and_unknown_elements_are_left_behind",
                  "<SliderSet><DataFolder>d</DataFolder><SourceFile>s</SourceFile>"
                  "<OutputPath>p</OutputPath><OutputFile GenWeights=\"true\">o</OutputFile>"
                  "<shape/><SLIDER name=\"X\"/><Group><Shape/><Slider name=\"Y\"/></Group>"
                  "</SliderSet>",
                  empty_set, "<SliderSet name=\"out\"/>"},
        MergeCase{"indented_set_is_walked_to_its_last_child",
                  "<SliderSet>\n    <Shape n=\"A\"/>\r\n    <Slider name=\"X\"/>\n\t\n"
                  "    <Shape n=\"B\"/>\n</SliderSet>",
                  empty_set,
                  "<SliderSet name=\"out\"><Shape n=\"B\"/><Shape n=\"A\"/><Slider name=\"X\"/>"
                  "</SliderSet>"},
        // A comment, text or CDATA between two children once ended the walk and
        // silently dropped the rest of the outfit.
        MergeCase{"children_after_a_comment_are_merged",
                  "<SliderSet><!-- a --><Shape n=\"A\"/><!-- b --><Slider name=\"X\"/>"
                  "<!-- c --><Shape n=\"B\"/></SliderSet>",
                  empty_set,
                  "<SliderSet name=\"out\"><Shape n=\"B\"/><Shape n=\"A\"/><Slider name=\"X\"/>"
                  "</SliderSet>"},
        MergeCase{"children_after_text_and_cdata_are_merged",
                  "<SliderSet><Shape n=\"A\"/>stray text<Slider name=\"X\"/>"
                  "<![CDATA[raw]]><Shape n=\"B\"/><!DOCTYPE x><Slider name=\"Y\"/></SliderSet>",
                  empty_set,
                  "<SliderSet name=\"out\"><Shape n=\"B\"/><Shape n=\"A\"/><Slider name=\"X\"/>"
                  "<Slider name=\"Y\"/></SliderSet>"},
        MergeCase{"content_of_copied_elements_travels_whole",
                  "<SliderSet><Shape target=\"Body\" DataFolder=\"d\">Body<!-- c -->"
                  "<![CDATA[a<b]]><Sub k=\"v\"/></Shape><Slider name=\"X\" invert=\"false\" "
                  "small=\"0\" big=\"100\"><!-- c --><Data name=\"d\" local=\"true\">x.osd\\d"
                  "</Data><Other/></Slider></SliderSet>",
                  empty_set,
                  "<SliderSet name=\"out\"><Shape target=\"Body\" DataFolder=\"d\">Body<!-- c "
                  "--><![CDATA[a<b]]><Sub k=\"v\"/></Shape><Slider name=\"X\" invert=\"false\" "
                  "small=\"0\" big=\"100\"><!-- c --><Data name=\"d\" local=\"true\">x.osd\\d"
                  "</Data><Other/></Slider></SliderSet>"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.label; });

INSTANTIATE_TEST_SUITE_P(
    Fold, MergeOutfitsTest,
    ::testing::Values(
        MergeCase{"two_of_one_name_in_one_set_keep_only_the_data_of_the_second",
                  "<SliderSet><Slider name=\"X\" a=\"1\"><Data n=\"1\"/><Keep/></Slider>"
                  "<Slider name=\"X\" a=\"2\"><Data n=\"2\"/><Drop/></Slider></SliderSet>",
                  empty_set,
                  "<SliderSet name=\"out\"><Slider name=\"X\" a=\"1\"><Data n=\"1\"/><Keep/>"
                  "<Data n=\"2\"/></Slider></SliderSet>"},
        MergeCase{"same_outfit_twice_doubles_shapes_and_data",
                  "<SliderSet><Shape n=\"A\"/><Slider name=\"X\"><Data n=\"1\"/></Slider>"
                  "</SliderSet>",
                  "<SliderSet><Shape n=\"A\"/><Slider name=\"X\"><Data n=\"1\"/></Slider>"
                  "</SliderSet>",
                  "<SliderSet name=\"out\"><Shape n=\"A\"/><Shape n=\"A\"/><Slider name=\"X\">"
                  "<Data n=\"1\"/><Data n=\"1\"/></Slider></SliderSet>"},
        MergeCase{"names_differing_in_case_or_spaces_are_other_sliders",
                  "<SliderSet><Slider name=\"Waist\"/></SliderSet>",
                  "<SliderSet><Slider name=\"waist\"/><Slider name=\"Waist \"/>"
                  "<Slider name=\" Waist\"/></SliderSet>",
                  "<SliderSet name=\"out\"><Slider name=\"Waist\"/><Slider name=\"waist\"/>"
                  "<Slider name=\"Waist \"/><Slider name=\" Waist\"/></SliderSet>"},
        MergeCase{"data_of_later_sliders_of_a_name_follow_in_the_merge_order",
                  "<SliderSet><Slider name=\"X\"><Data n=\"1\"/></Slider><Slider name=\"Y\"/>"
                  "<Slider name=\"X\"><Data n=\"2\"/></Slider></SliderSet>",
                  "<SliderSet><Slider name=\"X\"><Data n=\"3\"/></Slider>"
                  "<Slider name=\"Z\"><Data n=\"z1\"/></Slider><Slider name=\"X\">"
                  "<Data n=\"4\"/></Slider><Slider name=\"Y\"><Data n=\"5\"/></Slider>"
                  "<Slider name=\"Z\"><Data n=\"z2\"/></Slider></SliderSet>",
                  "<SliderSet name=\"out\"><Slider name=\"X\"><Data n=\"1\"/><Data n=\"2\"/>"
                  "<Data n=\"3\"/><Data n=\"4\"/></Slider><Slider name=\"Y\"><Data n=\"5\"/>"
                  "</Slider><Slider name=\"Z\"><Data n=\"z1\"/><Data n=\"z2\"/></Slider>"
                  "</SliderSet>"},
        MergeCase{"fold_without_data_changes_nothing",
                  "<SliderSet><Slider name=\"X\" big=\"1\"><Data n=\"1\"/></Slider></SliderSet>",
                  "<SliderSet><Slider name=\"X\" big=\"2\"><Other/></Slider></SliderSet>",
                  "<SliderSet name=\"out\"><Slider name=\"X\" big=\"1\"><Data n=\"1\"/></Slider>"
                  "</SliderSet>"},
        MergeCase{"data_separated_by_other_nodes_are_all_appended_in_order",
                  "<SliderSet><Slider name=\"X\"/></SliderSet>",
                  "<SliderSet><Slider name=\"X\"><Data n=\"1\"/><Other/><!-- c --><Data n=\"2\"/>"
                  "text<Data n=\"3\"><Deep/></Data></Slider></SliderSet>",
                  "<SliderSet name=\"out\"><Slider name=\"X\"><Data n=\"1\"/><Data n=\"2\"/>"
                  "<Data n=\"3\"><Deep/></Data></Slider></SliderSet>"},
        MergeCase{"empty_name_is_a_name_like_any_other",
                  "<SliderSet><Slider name=\"\"><Data n=\"1\"/></Slider></SliderSet>",
                  "<SliderSet><Slider name=\"\"><Data n=\"2\"/></Slider></SliderSet>",
                  "<SliderSet name=\"out\"><Slider name=\"\"><Data n=\"1\"/><Data n=\"2\"/>"
                  "</Slider></SliderSet>"},
        MergeCase{"slider_without_name_is_appended_whole_and_never_folded",
                  "<SliderSet><Slider big=\"1\"><Data n=\"1\"/></Slider><Slider name=\"\"/>"
                  "<Slider big=\"2\"><Data n=\"2\"/></Slider></SliderSet>",
                  "<SliderSet><Slider big=\"3\"><Data n=\"3\"/></Slider><Slider name=\"\">"
                  "<Data n=\"4\"/></Slider></SliderSet>",
                  "<SliderSet name=\"out\"><Slider big=\"1\"><Data n=\"1\"/></Slider>"
                  "<Slider name=\"\"><Data n=\"4\"/></Slider><Slider big=\"2\"><Data n=\"2\"/>"
                  "</Slider><Slider big=\"3\"><Data n=\"3\"/></Slider></SliderSet>"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.label; });

// A non-weighted outfit (GenWeights false) keeps slider values in `default`;
// a weighted one, in `small` and `big`.
const char* const non_weighted_set =
    "<SliderSet><OutputFile GenWeights=\"false\">o</OutputFile>"
    "<Slider name=\"X\" invert=\"true\" default=\"100\"><Data n=\"x1\"/></Slider>"
    "<Slider name=\"Y\" small=\"5\" default=\"7\"/><Slider name=\"Z\" invert=\"false\"/>"
    "</SliderSet>";

INSTANTIATE_TEST_SUITE_P(
    Weights, MergeOutfitsTest,
    ::testing::Values(
        MergeCase{"non_weighted_sliders_get_small_and_big_in_a_weighted_output", non_weighted_set,
                  empty_set,
                  "<SliderSet name=\"out\"><Slider name=\"X\" invert=\"true\" default=\"100\" "
                  "small=\"100\" big=\"100\"><Data n=\"x1\"/></Slider><Slider name=\"Y\" "
                  "small=\"7\" default=\"7\" big=\"7\"/><Slider name=\"Z\" invert=\"false\"/>"
                  "</SliderSet>"},
        MergeCase{"non_weighted_sliders_stay_as_they_are_in_a_non_weighted_output",
                  non_weighted_set, empty_non_weighted_set,
                  "<SliderSet name=\"out\"><Slider name=\"X\" invert=\"true\" default=\"100\">"
                  "<Data n=\"x1\"/></Slider><Slider name=\"Y\" small=\"5\" default=\"7\"/>"
                  "<Slider name=\"Z\" invert=\"false\"/></SliderSet>"},
        MergeCase{"weighted_sliders_keep_a_default_they_carry",
                  "<SliderSet><OutputFile GenWeights=\"true\"/><Slider name=\"X\" small=\"0\" "
                  "big=\"100\" default=\"50\"/></SliderSet>",
                  empty_set,
                  "<SliderSet name=\"out\"><Slider name=\"X\" small=\"0\" big=\"100\" "
                  "default=\"50\"/></SliderSet>"},
        MergeCase{"a_folded_slider_keeps_the_weighted_first_outfits_values",
                  "<SliderSet><Slider name=\"X\" small=\"0\" big=\"100\"><Data n=\"w\"/>"
                  "</Slider></SliderSet>",
                  non_weighted_set,
                  "<SliderSet name=\"out\"><Slider name=\"X\" small=\"0\" big=\"100\">"
                  "<Data n=\"w\"/><Data n=\"x1\"/></Slider><Slider name=\"Y\" small=\"7\" "
                  "default=\"7\" big=\"7\"/><Slider name=\"Z\" invert=\"false\"/></SliderSet>"},
        MergeCase{"a_folded_slider_keeps_the_non_weighted_first_outfits_values_converted",
                  non_weighted_set,
                  "<SliderSet><Slider name=\"X\" small=\"0\" big=\"20\"><Data n=\"w\"/>"
                  "</Slider></SliderSet>",
                  "<SliderSet name=\"out\"><Slider name=\"X\" invert=\"true\" default=\"100\" "
                  "small=\"100\" big=\"100\"><Data n=\"x1\"/><Data n=\"w\"/></Slider>"
                  "<Slider name=\"Y\" small=\"7\" default=\"7\" big=\"7\"/>"
                  "<Slider name=\"Z\" invert=\"false\"/></SliderSet>"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.label; });

// GenWeights as BodySlide reads it: TinyXML-2's bool, true where it is absent
// or does not read as a bool.
struct WeightsCase {
    const char* label;
    const char* set;
    bool generates_weights;
};

void PrintTo(const WeightsCase& value, std::ostream* out) { *out << value.label; }

class GeneratesWeightsTest : public ::testing::TestWithParam<WeightsCase> {};

TEST_P(GeneratesWeightsTest, ReadsGenWeightsAsBodySlideDoes) {
    auto document = parse_project(GetParam().set);
    EXPECT_EQ(generates_weights(*document->FirstChildElement()), GetParam().generates_weights);
}

INSTANTIATE_TEST_SUITE_P(
    GenWeights, GeneratesWeightsTest,
    ::testing::Values(
        WeightsCase{"false", "<SliderSet><OutputFile GenWeights=\"false\"/></SliderSet>", false},
        WeightsCase{"False", "<SliderSet><OutputFile GenWeights=\"False\"/></SliderSet>", false},
        WeightsCase{"FALSE", "<SliderSet><OutputFile GenWeights=\"FALSE\"/></SliderSet>", false},
        WeightsCase{"zero", "<SliderSet><OutputFile GenWeights=\"0\"/></SliderSet>", false},
        WeightsCase{"true", "<SliderSet><OutputFile GenWeights=\"true\"/></SliderSet>", true},
        WeightsCase{"one", "<SliderSet><OutputFile GenWeights=\"1\"/></SliderSet>", true},
        WeightsCase{"no_is_not_a_bool", "<SliderSet><OutputFile GenWeights=\"no\"/></SliderSet>",
                    true},
        WeightsCase{"empty", "<SliderSet><OutputFile GenWeights=\"\"/></SliderSet>", true},
        WeightsCase{"without_the_attribute", "<SliderSet><OutputFile>o</OutputFile></SliderSet>",
                    true},
        WeightsCase{"without_output_file",
                    "<SliderSet><Slider name=\"X\" default=\"1\"/></SliderSet>", true},
        WeightsCase{"the_first_output_file_counts",
                    "<SliderSet><OutputFile/><OutputFile GenWeights=\"false\"/></SliderSet>", true},
        WeightsCase{"an_output_file_below_another_child_does_not_count",
                    "<SliderSet><Group><OutputFile GenWeights=\"false\"/></Group></SliderSet>",
                    true}),
    [](const ::testing::TestParamInfo<WeightsCase>& info) { return info.param.label; });

// The merged outfit generates weights unless neither outfit does.
TEST(MergedOutfitTest, IsWeightedUnlessNeitherOutfitIs) {
    const char* const weighted_set = "<SliderSet><OutputFile GenWeights=\"true\"/></SliderSet>";
    const struct {
        const char* set_1;
        const char* set_2;
        bool weighted;
    } pairs[] = {{weighted_set, weighted_set, true},
                 {weighted_set, empty_non_weighted_set, true},
                 {empty_non_weighted_set, weighted_set, true},
                 {empty_non_weighted_set, empty_non_weighted_set, false}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair.set_1) + " + " + pair.set_2);
        auto source_1 = parse_project(pair.set_1);
        auto source_2 = parse_project(pair.set_2);
        EXPECT_EQ(merge_outfits(*source_1->FirstChildElement(), *source_2->FirstChildElement())
                      .weighted(),
                  pair.weighted);
    }
}

// The merge points into the sources: handing out a converted slider, or the
// Data folded into another, must leave them as they were, and hand out the
// same set each time.
TEST(MergeOutfitsOwnershipTest, SourcesStayUnchangedAndTheSetComesAlikeEachTime) {
    auto source_1 = parse_project(non_weighted_set);
    auto source_2 = parse_project(
        "<SliderSet><Shape n=\"A\">text</Shape><Slider name=\"X\"><Data n=\"1\"/></Slider>"
        "<!-- c --><Slider name=\"X\"><Data n=\"2\"/></Slider></SliderSet>");
    const std::string before_1 = print_compact(*source_1);
    const std::string before_2 = print_compact(*source_2);
    const MergedOutfit merge =
        merge_outfits(*source_1->FirstChildElement(), *source_2->FirstChildElement());
    const std::string first = printed(merge);
    EXPECT_EQ(first,
              "<SliderSet name=\"out\"><Shape n=\"A\">text</Shape><Slider name=\"X\" "
              "invert=\"true\" default=\"100\" small=\"100\" big=\"100\"><Data n=\"x1\"/>"
              "<Data n=\"1\"/><Data n=\"2\"/></Slider><Slider name=\"Y\" small=\"7\" "
              "default=\"7\" big=\"7\"/><Slider name=\"Z\" invert=\"false\"/></SliderSet>");
    EXPECT_EQ(printed(merge), first);
    EXPECT_EQ(print_compact(*source_1), before_1);
    EXPECT_EQ(print_compact(*source_2), before_2);
}

}  // namespace
