#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/project.h"
#include "support/test_support.h"

namespace {

using test_support::parse_project;

std::string shape(const std::string& name) {
    return "warning: shape \"" + name +
           "\" is in both outfits with different settings; BodySlide uses those of outfit 1";
}

std::string target(const std::string& slider, const std::string& target) {
    return "warning: slider \"" + slider + "\" has data of both outfits for target \"" + target +
           "\"; BodySlide builds it with outfit 1's";
}

std::string data_name(const std::string& name) {
    return "warning: data name \"" + name +
           "\" stands for different data in the two outfits; BodySlide keeps one of them";
}

struct WarningCase {
    const char* label;
    const char* set_1;  // the children of outfit 1's SliderSet
    const char* set_2;
    std::vector<std::string> expected;
};

void PrintTo(const WarningCase& value, std::ostream* out) { *out << value.label; }

class MergeWarningsTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(MergeWarningsTest, TellsWhereBodySlideBuildsOtherwise) {
    const WarningCase& warning = GetParam();
    auto project_1 = parse_project(std::string("<SliderSet>") + warning.set_1 + "</SliderSet>");
    auto project_2 = parse_project(std::string("<SliderSet>") + warning.set_2 + "</SliderSet>");
    EXPECT_EQ(merge_warnings(*project_1->FirstChildElement(), *project_2->FirstChildElement()),
              warning.expected);
}

// Shapes: the settings of the last Shape of a name in each outfit, as
// BodySlide reads them, defaults included.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MergeWarningsTest,
    ::testing::Values(
        WarningCase{"different_targets",
                    "<Shape target=\"A\">S</Shape>",
                    "<Shape target=\"B\">S</Shape>",
                    {shape("S")}},
        WarningCase{"each_setting_differs",
                    "<Shape DataFolder=\"F\">D</Shape><Shape SmoothSeamNormals=\"false\">N</Shape>"
                    "<Shape SmoothSeamNormalsAngle=\"45\">A</Shape>"
                    "<Shape LockNormals=\"true\">L</Shape>",
                    "<Shape DataFolder=\"G\">D</Shape><Shape>N</Shape><Shape>A</Shape>"
                    "<Shape>L</Shape>",
                    {shape("D"), shape("N"), shape("A"), shape("L")}},
        WarningCase{"defaults_written_out_are_the_defaults",
                    "<Shape target=\"T\">S</Shape>",
                    "<Shape target=\"T\" SmoothSeamNormals=\"1\" SmoothSeamNormalsAngle=\"60.0\" "
                    "LockNormals=\"False\">S</Shape>",
                    {}},
        WarningCase{"values_that_do_not_read_are_the_defaults",
                    "<Shape>S</Shape>",
                    "<Shape SmoothSeamNormals=\"yes\" SmoothSeamNormalsAngle=\"wide\">S</Shape>",
                    {}},
        WarningCase{"two_not_a_number_angles_are_equal",
                    "<Shape SmoothSeamNormalsAngle=\"nan\">S</Shape>",
                    "<Shape SmoothSeamNormalsAngle=\"NAN\">S</Shape>",
                    {}},
        WarningCase{"an_absent_attribute_is_not_an_empty_one",
                    "<Shape>S</Shape>",
                    "<Shape DataFolder=\"\">S</Shape>",
                    {shape("S")}},
        WarningCase{"the_last_shape_of_a_name_decides",
                    "<Shape target=\"A\">S</Shape><Shape target=\"B\">S</Shape>"
                    "<Shape target=\"B\">R</Shape>",
                    "<Shape target=\"B\">S</Shape><Shape target=\"B\">R</Shape>"
                    "<Shape target=\"A\">R</Shape>",
                    {shape("R")}},
        WarningCase{"once_per_name_at_its_first_place_in_outfit_1",
                    "<Shape target=\"A\">Y</Shape><Shape target=\"A\">X</Shape>"
                    "<Shape target=\"A\">Y</Shape>",
                    "<Shape>X</Shape><Shape>Y</Shape>",
                    {shape("Y"), shape("X")}},
        WarningCase{"shapes_of_one_outfit_alone_and_shapes_without_a_name",
                    "<Shape target=\"A\">S</Shape><Shape target=\"A\"/>",
                    "<Shape target=\"B\">T</Shape><Shape target=\"B\"/>",
                    {}}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.label; });

// Sliders: for each target, the first entry of each outfit in a slider of
// both, compared by data name, text and local.
INSTANTIATE_TEST_SUITE_P(
    SliderTargets, MergeWarningsTest,
    ::testing::Values(
        WarningCase{"first_entries_differ_in_data_name",
                    "<Slider name=\"L\"><Data name=\"a\" target=\"T\">x</Data></Slider>",
                    "<Slider name=\"L\"><Data name=\"b\" target=\"T\">x</Data></Slider>",
                    {target("L", "T")}},
        WarningCase{
            "local_is_the_first_four_letters_in_any_case",
            "<Slider name=\"L\"><Data name=\"a\" target=\"T1\" local=\"TRUE\"/>"
            "<Data name=\"b\" target=\"T2\" local=\"trueish\"/>"
            "<Data name=\"c\" target=\"T3\" local=\"tru\"/>"
            "<Data name=\"d\" target=\"T4\" local=\"false\"/></Slider>",
            "<Slider name=\"L\"><Data name=\"a\" target=\"T1\" local=\"true\"/>"
            "<Data name=\"b\" target=\"T2\" local=\"True\"/><Data name=\"c\" target=\"T3\"/>"
            "<Data name=\"d\" target=\"T4\" local=\"true\"/></Slider>",
            {target("L", "T4")}},
        WarningCase{"only_the_first_entry_of_each_outfit_counts",
                    "<Slider name=\"L\"><Data name=\"a\" target=\"T\">x</Data>"
                    "<Data name=\"b\" target=\"T\">y</Data></Slider>",
                    "<Slider name=\"L\"><Data name=\"a\" target=\"T\">x</Data>"
                    "<Data name=\"c\" target=\"T\">z</Data></Slider>",
                    {}},
        WarningCase{"the_data_name_is_the_slider_name_where_the_entry_has_none",
                    "<Slider name=\"L\"><Data target=\"T\">x</Data></Slider>",
                    "<Slider name=\"L\"><Data name=\"L\" target=\"T\">x</Data></Slider>",
                    {}},
        WarningCase{"a_slider_of_outfit_2_alone",
                    "<Slider name=\"K\"><Data name=\"a\" target=\"T\"/></Slider>",
                    "<Slider name=\"L\"><Data name=\"b\" target=\"T\"/></Slider>",
                    {}},
        WarningCase{
            "two_sliders_of_one_name_in_outfit_1_are_one",
            "<Slider name=\"L\"/><Slider name=\"L\"><Data name=\"a\" target=\"T\"/></Slider>",
            "<Slider name=\"L\"><Data name=\"b\" target=\"T\"/></Slider>",
            {target("L", "T")}},
        WarningCase{"entries_without_a_target_and_sliders_without_a_name",
                    "<Slider name=\"L\"><Data name=\"a\">x</Data></Slider>"
                    "<Slider><Data name=\"c\" target=\"T\"/></Slider>",
                    "<Slider name=\"L\"><Data name=\"b\">x</Data></Slider>"
                    "<Slider><Data name=\"d\" target=\"T\"/></Slider>",
                    {}},
        WarningCase{"lines_of_a_slider_in_the_order_of_outfit_2s_entries",
                    "<Slider name=\"L\"><Data name=\"a\" target=\"T1\"/>"
                    "<Data name=\"b\" target=\"T2\"/></Slider>",
                    "<Slider name=\"L\"><Data name=\"c\" target=\"T2\"/>"
                    "<Data name=\"d\" target=\"T1\"/></Slider>",
                    {target("L", "T2"), target("L", "T1")}}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.label; });

// Data names: one target and text for a name in each outfit, not the same.
INSTANTIATE_TEST_SUITE_P(
    DataNames, MergeWarningsTest,
    ::testing::Values(
        WarningCase{"a_name_for_other_data",
                    "<Slider name=\"X\"><Data name=\"n\" target=\"T\">a</Data></Slider>",
                    "<Slider name=\"Y\"><Data name=\"n\" target=\"T\">b</Data></Slider>",
                    {data_name("n")}},
        WarningCase{"an_outfit_that_already_has_two_meanings_for_it",
                    "<Slider name=\"X\"><Data name=\"n\" target=\"T\">a</Data>"
                    "<Data name=\"n\" target=\"T\">c</Data></Slider>",
                    "<Slider name=\"Y\"><Data name=\"n\" target=\"T\">b</Data></Slider>",
                    {}},
        WarningCase{"nameless_entries_of_nameless_sliders_are_left_out",
                    "<Slider><Data target=\"T\">a</Data></Slider>",
                    "<Slider><Data target=\"T\">b</Data></Slider>",
                    {}},
        WarningCase{"a_slider_gives_its_name_to_its_entries",
                    "<Slider name=\"n\"><Data target=\"A\">a</Data></Slider>",
                    "<Slider name=\"Z\"><Data name=\"n\" target=\"B\">a</Data></Slider>",
                    {data_name("n")}},
        WarningCase{"an_absent_target_is_not_an_empty_one",
                    "<Slider name=\"X\"><Data name=\"n\">a</Data></Slider>",
                    "<Slider name=\"Y\"><Data name=\"n\" target=\"\">a</Data></Slider>",
                    {data_name("n")}},
        WarningCase{"local_is_not_part_of_what_a_name_stands_for",
                    "<Slider name=\"X\"><Data name=\"n\" target=\"T\" local=\"true\">a</Data>"
                    "</Slider>",
                    "<Slider name=\"Y\"><Data name=\"n\" target=\"T\">a</Data></Slider>",
                    {}},
        WarningCase{"in_the_order_of_the_merged_outfit",
                    "<Slider name=\"A\"><Data name=\"p\" target=\"T\">1</Data></Slider>"
                    "<Slider name=\"B\"><Data name=\"q\" target=\"T\">1</Data></Slider>",
                    "<Slider name=\"A\"><Data name=\"q\" target=\"T\">2</Data></Slider>"
                    "<Slider name=\"C\"><Data name=\"p\" target=\"T\">2</Data></Slider>",
                    {target("A", "T"), data_name("p"), data_name("q")}}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.label; });

const char* const every_kind =
    "<Shape target=\"A\">S</Shape><Shape DataFolder=\"F\">S</Shape>"
    "<Slider name=\"L\"><Data name=\"a\" target=\"T\">x</Data>"
    "<Data name=\"a\" target=\"U\">y</Data></Slider>"
    "<Slider><Data name=\"b\" target=\"T\">z</Data></Slider>"
    "<Slider name=\"L\"><Data target=\"T\">w</Data></Slider>";

INSTANTIATE_TEST_SUITE_P(
    Together, MergeWarningsTest,
    ::testing::Values(
        WarningCase{"shapes_then_slider_targets_then_data_names",
                    "<Shape target=\"A\">S</Shape><Slider name=\"L\">"
                    "<Data name=\"a\" target=\"T\">x</Data></Slider>",
                    "<Shape target=\"B\">S</Shape><Slider name=\"M\">"
                    "<Data name=\"a\" target=\"T\">y</Data></Slider><Slider name=\"L\">"
                    "<Data name=\"c\" target=\"T\">x</Data></Slider>",
                    {shape("S"), target("L", "T"), data_name("a")}},
        WarningCase{"an_outfit_merged_with_itself", every_kind, every_kind, {}}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.label; });

}  // namespace
