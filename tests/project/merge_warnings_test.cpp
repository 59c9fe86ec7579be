/*
 * Feeds pairs of small outfits, written as XML, to merge_warnings and compares the lines it
 * returns with the expected ones, text and order alike. A WarningCase holds the children of the
 * two SliderSets; warnings_of wraps and parses them, adds further entries if asked, and calls
 * merge_warnings with outfit 1 first. The small functions at the top spell out the lines, so a
 * change of wording in the merge has to be made there too. The value-parameterized tests run each
 * case twice, once as written and once with its sliders padded, and both runs must give the same
 * lines. A plain test then builds one long slider by hand, and the last cases mix the kinds of
 * warning or merge an outfit with itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::merge_warnings;
using test_support::parse_project;

// `outfit` is the one whose settings the merge ends up with, which is not simply the one whose
// entry is read last. With targets A in outfit 1 and B in outfit 2, outfit 1's entry comes last
// and the line says 1. Where outfit 1's entry has no target and outfit 2's has T, the later entry
// does not undo T, and the line says 2. The name goes in as given, so a case with control bytes in
// a name must pass the escaped spelling.
std::string shape(const std::string& name, int outfit) {
    return "warning: shape \"" + name +
           "\" is in both outfits with different settings; BodySlide uses those of outfit " +
           std::to_string(outfit);
}

// Takes no outfit number, since the merged settings match neither side. If both outfits hold S
// with target A and then S with target B, each alone ends with B; the merge reads the entries in
// reverse and ends with A. So even an outfit merged with itself can give this line.
std::string shape_of_neither(const std::string& name) {
    return "warning: shape \"" + name +
           "\" gets settings in the merged outfit that neither outfit gave it";
}

// Expected where both outfits have a slider of the name with Data and its settings read
// differently. The cases here pass 1 as the outfit, because the merge takes the first slider of a
// name and outfit 1's stand in front. What counts is the value as read: an outfit built without
// weights and with default 50 equals small 50 and big 50, but differs from small 0 and big 100.
std::string settings(const std::string& slider, int outfit) {
    return "warning: slider \"" + slider +
           "\" has different settings in the two outfits; BodySlide uses those of outfit " +
           std::to_string(outfit);
}

// Needs no counterpart in the other outfit. If only outfit 2 has L, first inverted without Data
// and then plain with Data, outfit 2 alone is read from the second slider, while the merge takes
// the settings of the first. The result is inverted, which outfit 2 was not, and this line is due.
std::string settings_of_neither(const std::string& slider) {
    return "warning: slider \"" + slider +
           "\" gets settings in the merged outfit that neither outfit gave it";
}

// The text names outfit 1 outright, so there is no number to pass. Only the first entry of a
// target in each outfit is compared: if both begin T with name a and text x, later entries for T
// with b and y against c and z bring no line. Inside the function the parameter hides the
// function's own name.
std::string target(const std::string& slider, const std::string& target) {
    return "warning: slider \"" + slider + "\" has data of both outfits for target \"" + target +
           "\"; BodySlide builds it with outfit 1's";
}

// Due only if the name has a single meaning, target and text together, within each outfit. If n is
// T with text a in outfit 1 but both T and U with text b in outfit 2, no line is expected. An
// entry without a name counts under its slider's name, so a slider n can clash with a Data named n
// elsewhere.
std::string data_name(const std::string& name) {
    return "warning: data name \"" + name +
           "\" stands for different data in the two outfits; BodySlide keeps one of them";
}

// Filled by position in braces, so the order of the fields matters. The two sets have the same
// type: swapping them still compiles, but turns outfit 1 into outfit 2 and with it the numbers in
// the expected lines. The pointers refer to string literals, which live as long as the program, so
// GoogleTest may copy a case freely.
struct WarningCase {
    // Becomes the last part of the test's name through label_of. GoogleTest accepts only letters,
    // digits and underscores there, and each label must be unique within its
    // INSTANTIATE_TEST_SUITE_P, which is why an apostrophe is written as an underscore, as in
    // "slider_s".
    const char* label;
    const char* set_1;  // the children of outfit 1's SliderSet
    const char* set_2;
    // The complete list in the order of the merge's output: shapes first, then for a slider its
    // settings line before its target lines, and data names last. An empty list means that no
    // warning at all may come, so such a case fails on any stray line.
    std::vector<std::string> expected;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as WarningCase. Without it a failure would print the struct as raw bytes instead of
// the label.
void PrintTo(const WarningCase& value, std::ostream* out) { *out << value.label; }

// Holds no state; it only ties the TEST_P bodies to the lists of cases. The plain TEST further
// down uses the same suite name without this class. The two do not clash, because the
// parameterized suites carry a prefix, as in "Shapes/MergeWarningsTest".
class MergeWarningsTest : public ::testing::TestWithParam<WarningCase> {};

// Gives each Slider of `set` that has Data more entries, each of a target
// of its own that both outfits build alike, than the merge compares one
// with another: its targets then go through a table.
void add_entries_alike(tinyxml2::XMLElement& set) {
    // Visits the direct children of the set only, sliders without a name included. The new
    // elements go inside the slider and not beside it, so the walk along the siblings is not
    // disturbed.
    for (tinyxml2::XMLElement* slider = set.FirstChildElement("Slider"); slider != nullptr;
         slider = slider->NextSiblingElement("Slider")) {
        // A slider without Data has to stay that way, because some cases turn on it. If the
        // inverted first slider L in "a_first_slider_without_data" were given entries, outfit 1
        // itself would be read as inverted, and the line would become the one for outfit 1 instead
        // of the one for neither.
        if (slider->FirstChildElement("Data") == nullptr) {
            continue;
        }
        // These come on top of at least one entry of the slider's own, so a padded slider has 18
        // or more. If the merge is changed to compare longer sliders one entry with another, this
        // count has to grow with it, or the second run no longer reaches the table.
        for (int entry = 0; entry < 17; ++entry) {
            // The same names, "alike 0" to "alike 16", are used in each padded slider of both
            // outfits. Each stands for one target and one text wherever it appears, so the padding
            // adds no data name line.
            const std::string name = "alike " + std::to_string(entry);
            // tinyxml2 appends the new element as the last child, so the case's own entries stay
            // in front. That matters because the first entry of a target decides, and the order of
            // entries is also the order of the expected lines.
            tinyxml2::XMLElement* data = slider->InsertNewChildElement("Data");
            data->SetAttribute("name", name.c_str());
            data->SetAttribute("target", name.c_str());
            // The text must be set, because an entry without one takes the file of the entry
            // before it. In "in_the_order_of_the_merged_outfit" slider A ends with text 1 in one
            // outfit and 2 in the other; padding without a text would inherit these and differ.
            // tinyxml2 copies the strings, so the local name may go at the end of the round.
            data->SetText(("Alike.osd\\" + name).c_str());
        }
    }
}

// The warnings of the case's two outfits, each slider with Data given many
// more entries alike where `many_entries`.
std::vector<std::string> warnings_of(const WarningCase& warning, bool many_entries) {
    // The wrapper gives the fragment its single root, so a case can list several shapes and
    // sliders side by side, and FirstChildElement below finds the SliderSet. The parsed project is
    // kept in a variable because tinyxml2 elements live only as long as their document.
    auto project_1 = parse_project(std::string("<SliderSet>") + warning.set_1 + "</SliderSet>");
    auto project_2 = parse_project(std::string("<SliderSet>") + warning.set_2 + "</SliderSet>");
    // Both outfits are padded or neither is, and before the merge looks at them. Equal entries on
    // both sides have to be compared and found alike, which is what leaves the expected lines
    // unchanged.
    if (many_entries) {
        add_entries_alike(*project_1->FirstChildElement());
        add_entries_alike(*project_2->FirstChildElement());
    }
    // The order of the arguments decides which set is outfit 1 in the messages. Both documents are
    // still alive here, and the returned strings are all that leaves the function.
    return merge_warnings(*project_1->FirstChildElement(), *project_2->FirstChildElement());
}

// Compares whole vectors, so a missing line, an extra one or two in the wrong order each fail the
// case.
TEST_P(MergeWarningsTest, TellsWhereBodySlideBuildsOtherwise) {
    EXPECT_EQ(warnings_of(GetParam(), false), GetParam().expected);
}

// The same cases through the other way of comparing targets.
TEST_P(MergeWarningsTest, TellsTheSameOfSlidersOfManyEntries) {
    // Expects the very list of the unpadded run: a line that mentions an "alike" entry would be an
    // error. The shape cases have no sliders, so for them both runs get the same input.
    EXPECT_EQ(warnings_of(GetParam(), true), GetParam().expected);
}

// Passed as the name generator to each INSTANTIATE_TEST_SUITE_P here. Without it GoogleTest would
// number the cases, and inserting one would rename those after it; with it a single case can be
// picked by its label in a test filter.
auto label_of = [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.label; };

// Shapes: every entry of a name read in turn, in each outfit and in the
// merge, where outfit 2's entries come first, each outfit's in reverse.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MergeWarningsTest,
    ::testing::Values(
        WarningCase{"the_last_entry_in_the_merge_is_outfit_1s_first",
                    "<Shape target=\"A\">S</Shape>",
                    "<Shape target=\"B\">S</Shape>",
                    {shape("S", 1)}},
        WarningCase{"each_setting_differs",
                    "<Shape DataFolder=\"F\">D</Shape><Shape SmoothSeamNormals=\"false\">N</Shape>"
                    "<Shape SmoothSeamNormalsAngle=\"45\">A</Shape>"
                    "<Shape LockNormals=\"true\">L</Shape>",
                    "<Shape DataFolder=\"G\">D</Shape><Shape>N</Shape><Shape>A</Shape>"
                    "<Shape>L</Shape>",
                    {shape("D", 1), shape("N", 1), shape("A", 1), shape("L", 1)}},
        // A folder once given is kept: outfit 2's stands in front.
        WarningCase{"a_data_folder_of_outfit_2_alone",
                    "<Shape target=\"T\">S</Shape>",
                    "<Shape target=\"T\" DataFolder=\"Own\">S</Shape>",
                    {shape("S", 2)}},
        WarningCase{"a_target_of_outfit_2_where_outfit_1_has_none",
                    "<Shape>S</Shape>",
                    "<Shape target=\"T\">S</Shape>",
                    {shape("S", 2)}},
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
        WarningCase{"an_empty_folder_is_none_and_slashes_are_alike",
                    "<Shape DataFolder=\"\">S</Shape>"
                    "<Shape DataFolder=\"Calie/Body/\">R</Shape>",
                    "<Shape>S</Shape><Shape DataFolder=\"Calie\\\\Body\">R</Shape>",
                    {}},
        // The loader takes an empty target as it is, where no target is the
        // shape's own name.
        WarningCase{"an_empty_target_is_a_target_of_its_own",
                    "<Shape target=\"\">S</Shape><Shape target=\"R\">R</Shape>",
                    "<Shape>S</Shape><Shape>R</Shape>",
                    {shape("S", 1)}},
        // The merge gives BodySlide outfit 2's first entry of R last but one
        // and outfit 1's first last: settings that neither outfit ends with.
        WarningCase{
            "entries_of_one_name_read_in_the_other_order",
            "<Shape target=\"A\">R</Shape><Shape target=\"B\" LockNormals=\"true\">R</Shape>",
            "<Shape target=\"B\" LockNormals=\"true\">R</Shape>",
            {shape_of_neither("R")}},
        WarningCase{"once_per_name_in_the_order_of_outfit_1_then_outfit_2",
                    "<Shape target=\"A\">Y</Shape><Shape target=\"A\">X</Shape>"
                    "<Shape target=\"A\">Y</Shape>",
                    "<Shape target=\"B\">Z</Shape><Shape>X</Shape><Shape>Y</Shape>"
                    "<Shape target=\"C\">Z</Shape>",
                    {shape("Y", 1), shape("X", 1), shape_of_neither("Z")}},
        WarningCase{"shapes_of_one_outfit_alone_and_shapes_without_a_name",
                    "<Shape target=\"A\">S</Shape><Shape target=\"A\"/>",
                    "<Shape target=\"B\">T</Shape><Shape target=\"B\"/>",
                    {}},
        // The merged outfit has no such shape: a text that a reference to
        // the character 0 made empty is written as none.
        WarningCase{"a_text_that_a_reference_to_nul_made_empty_is_no_name",
                    "<Shape target=\"A\">&#0;</Shape>",
                    "<Shape target=\"B\">&#0;</Shape>",
                    {}},
        WarningCase{"a_name_is_printed_with_its_control_bytes_escaped",
                    "<Shape target=\"A\">a&#10;b&#x1b;[31m&#127;</Shape>",
                    "<Shape target=\"B\">a&#10;b&#x1b;[31m&#127;</Shape>",
                    {shape("a\\x0ab\\x1b[31m\\x7f", 1)}}),
    label_of);

// Slider settings: the first slider of a name with Data, as BodySlide loads
// it, in each outfit; in the merge the first slider of the name, with the
// merged outfit's weights.
INSTANTIATE_TEST_SUITE_P(
    SliderSettings, MergeWarningsTest,
    ::testing::Values(
        WarningCase{"values_differ_and_outfit_1s_count",
                    "<Slider name=\"L\" small=\"0\" big=\"100\"><Data/></Slider>",
                    "<Slider name=\"L\" small=\"100\" big=\"0\"><Data/></Slider>",
                    {settings("L", 1)}},
        WarningCase{"each_flag_differs",
                    "<Slider name=\"I\" invert=\"true\"><Data/></Slider>"
                    "<Slider name=\"U\" uv=\"TRUE\"><Data/></Slider>"
                    "<Slider name=\"H\" hidden=\"trueish\"><Data/></Slider>"
                    "<Slider name=\"C\" clamp=\"True\"><Data/></Slider>"
                    "<Slider name=\"Z\" zap=\"true\"><Data/></Slider>",
                    "<Slider name=\"I\" invert=\"false\"><Data/></Slider>"
                    "<Slider name=\"U\"><Data/></Slider><Slider name=\"H\" hidden=\"tru\"><Data/>"
                    "</Slider><Slider name=\"C\" clamp=\"1\"><Data/></Slider>"
                    "<Slider name=\"Z\"><Data/></Slider>",
                    {settings("I", 1), settings("U", 1), settings("H", 1), settings("C", 1),
                     settings("Z", 1)}},
        WarningCase{"values_that_read_alike_are_alike",
                    "<Slider name=\"L\" small=\"100\" big=\"abc\" invert=\"False\"><Data/>"
                    "</Slider><Slider name=\"N\" small=\"nan\" big=\"-0\"><Data/></Slider>",
                    "<Slider name=\"L\" small=\"100.0\" invert=\"no\"><Data/></Slider>"
                    "<Slider name=\"N\" small=\"NaN\" big=\"0\"><Data/></Slider>",
                    {}},
        WarningCase{"zap_toggles_as_wx_string_tokenizer_splits_them",
                    "<Slider name=\"A\" zap=\"true\" zaptoggles=\"a;;b;;\"><Data/></Slider>"
                    "<Slider name=\"B\" zap=\"true\" zaptoggles=\";\"><Data/></Slider>"
                    "<Slider name=\"C\" zap=\"true\" zaptoggles=\"\"><Data/></Slider>"
                    "<Slider name=\"D\" zap=\"false\" zaptoggles=\"x\"><Data/></Slider>"
                    "<Slider name=\"E\" zap=\"true\" zaptoggles=\"a\"><Data/></Slider>"
                    "<Slider name=\"F\" zap=\"true\" zaptoggles=\";\"><Data/></Slider>",
                    "<Slider name=\"A\" zap=\"true\" zaptoggles=\"a;;b\"><Data/></Slider>"
                    "<Slider name=\"B\" zap=\"true\" zaptoggles=\";;;\"><Data/></Slider>"
                    "<Slider name=\"C\" zap=\"true\"><Data/></Slider>"
                    "<Slider name=\"D\" zap=\"false\" zaptoggles=\"y\"><Data/></Slider>"
                    "<Slider name=\"E\" zap=\"true\" zaptoggles=\"a;b\"><Data/></Slider>"
                    "<Slider name=\"F\" zap=\"true\"><Data/></Slider>",
                    {settings("E", 1), settings("F", 1)}},
        // Built without weights, a slider's values are its default, for both.
        WarningCase{"an_outfit_without_weights_beside_a_weighted_one",
                    "<OutputFile GenWeights=\"false\"/>"
                    "<Slider name=\"A\" default=\"50\" small=\"1\" big=\"2\"><Data/></Slider>"
                    "<Slider name=\"B\" default=\"50\"><Data/></Slider>",
                    "<Slider name=\"A\" small=\"50\" big=\"50\"><Data/></Slider>"
                    "<Slider name=\"B\" small=\"0\" big=\"100\"><Data/></Slider>",
                    {settings("B", 1)}},
        // Only a slider copied from an outfit without weights gets small
        // and big of its default.
        WarningCase{"a_weighted_outfits_default_is_not_its_values",
                    "<Slider name=\"A\" default=\"50\" small=\"0\" big=\"100\"><Data/></Slider>",
                    "<OutputFile GenWeights=\"false\"/>"
                    "<Slider name=\"A\" default=\"50\"><Data/></Slider>",
                    {settings("A", 1)}},
        WarningCase{"a_weighted_outfits_default_beside_the_same_values",
                    "<Slider name=\"A\" default=\"50\" small=\"0\" big=\"100\"><Data/></Slider>",
                    "<Slider name=\"A\" small=\"0\" big=\"100\"><Data/></Slider>",
                    {}},
        WarningCase{"two_outfits_without_weights_read_default_alone",
                    "<OutputFile GenWeights=\"0\"/>"
                    "<Slider name=\"A\" default=\"20\" small=\"1\"><Data/></Slider>",
                    "<OutputFile GenWeights=\"False\"/>"
                    "<Slider name=\"A\" default=\"20\" small=\"9\"><Data/></Slider>",
                    {}},
        // Outfit 1's first slider of the name has no Data: BodySlide loaded
        // the next, but the merge keeps the first one's settings.
        WarningCase{"a_first_slider_without_data",
                    "<Slider name=\"L\" invert=\"true\"/><Slider name=\"L\"><Data/></Slider>",
                    "<Slider name=\"L\"><Data/></Slider>",
                    {settings_of_neither("L")}},
        WarningCase{"an_outfit_whose_slider_of_the_name_has_no_data_is_left_out",
                    "<Slider name=\"L\" invert=\"true\"/>",
                    "<Slider name=\"L\"><Data/></Slider>",
                    {settings_of_neither("L")}},
        WarningCase{"a_slider_of_outfit_2_alone_that_is_read_otherwise",
                    "<Slider name=\"K\"><Data/></Slider>",
                    "<Slider name=\"L\" invert=\"true\"/><Slider name=\"L\"><Data/></Slider>",
                    {settings_of_neither("L")}},
        WarningCase{"sliders_with_no_data_anywhere_and_sliders_without_a_name",
                    "<Slider name=\"L\" invert=\"true\"/><Slider invert=\"true\"><Data/></Slider>",
                    "<Slider name=\"L\"/><Slider><Data/></Slider>",
                    {}},
        WarningCase{"the_settings_line_comes_before_the_slider_s_target_lines",
                    "<Slider name=\"L\" invert=\"true\"><Data name=\"a\" target=\"T\"/></Slider>",
                    "<Slider name=\"L\"><Data name=\"b\" target=\"T\"/></Slider>",
                    {settings("L", 1), target("L", "T")}}),
    label_of);

// Slider targets: for each target, the first entry of each outfit in a
// slider of both, compared by data name, text and local.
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
        // The loader reads every entry of a slider into one value: an entry
        // without a text builds with the file of the one before it.
        WarningCase{"an_entry_without_a_text_has_the_file_of_the_one_before_it",
                    "<Slider name=\"L\"><Data name=\"a\" target=\"S\">x</Data>"
                    "<Data name=\"b\" target=\"T\"/><Data name=\"c\" target=\"U\"/></Slider>",
                    "<Slider name=\"L\"><Data name=\"b\" target=\"T\">x</Data>"
                    "<Data name=\"c\" target=\"U\"/></Slider>",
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
        // The chain of a name's sliders reaches past one without data.
        WarningCase{"the_sliders_of_a_name_after_one_without_data",
                    "<Slider name=\"L\"><Data name=\"a\" target=\"T1\"/></Slider>"
                    "<Slider name=\"L\"><Data name=\"b\" target=\"T2\"/></Slider>"
                    "<Slider name=\"L\"/><Slider name=\"L\"><Data name=\"c\" target=\"T3\"/>"
                    "</Slider>",
                    "<Slider name=\"L\"><Data name=\"d\" target=\"T3\"/></Slider>",
                    {target("L", "T3")}},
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
    label_of);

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
        WarningCase{"outfit_2_alone_has_two_meanings_for_it",
                    "<Slider name=\"X\"><Data name=\"n\" target=\"T\">a</Data></Slider>",
                    "<Slider name=\"Y\"><Data name=\"n\" target=\"T\">b</Data>"
                    "<Data name=\"n\" target=\"U\">b</Data></Slider>",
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
                    {target("A", "T"), data_name("p"), data_name("q")}},
        // A nameless slider of outfit 1 stands where it stands, before the
        // named ones that follow it.
        WarningCase{"a_nameless_slider_of_outfit_1_before_named_ones",
                    "<Slider><Data name=\"p\" target=\"T\">1</Data></Slider>"
                    "<Slider name=\"A\"><Data name=\"q\" target=\"T\">1</Data></Slider>",
                    "<Slider name=\"A\"><Data name=\"q\" target=\"U\">2</Data></Slider>"
                    "<Slider><Data name=\"p\" target=\"T\">2</Data></Slider>",
                    {data_name("p"), data_name("q")}}),
    label_of);

// A slider with more entries than are compared one with another: its
// targets go through a table, with the same lines.
TEST(MergeWarningsTest, ASliderOfManyEntriesWarnsOfEachTargetOnce) {
    // Both strings stay open after the Slider's start tag so that entries can be appended, the
    // extra one for outfit 2 included; the closing tags are added only when they are parsed.
    std::string slider_1 = "<SliderSet><Slider name=\"L\">";
    std::string slider_2 = "<SliderSet><Slider name=\"L\">";
    // Gives targets T0 to T19, one entry each in both outfits. The counter hides the function
    // shape inside the loop.
    for (int shape = 0; shape < 20; ++shape) {
        // This string hides the function target, so it must stay local to the loop: the expected
        // line at the end of the test calls that function.
        const std::string target = "T" + std::to_string(shape);
        const std::string name_1 = "a" + target;
        // Only T5 differs: its entry is named "aT5" in outfit 1 and "bT5" in outfit 2, while for
        // the other nineteen targets name, target and text are the same. The warning thus has to
        // come from the comparison of that one target.
        const std::string name_2 = (shape == 5 ? "b" : "a") + target;
        // The pairs hold pointers because the elements of an initializer list are constant copies.
        // Writing through the pointer appends to the real string, where a pair of strings would
        // only offer a copy that cannot be changed.
        for (auto [slider, name] : {std::pair{&slider_1, &name_1}, std::pair{&slider_2, &name_2}}) {
            *slider += "<Data name=\"";
            *slider += *name;
            *slider += "\" target=\"";
            *slider += target;
            *slider += "\">x</Data>";
        }
    }
    // A second entry of T5 in outfit 2, alike: its first entry decides.
    slider_2 += "<Data name=\"aT5\" target=\"T5\">x</Data>";
    auto project_1 = parse_project(slider_1 + "</Slider></SliderSet>");
    auto project_2 = parse_project(slider_2 + "</Slider></SliderSet>");
    // Exactly one line is allowed. The second T5 entry of outfit 2 matches outfit 1, but it must
    // neither cancel the difference found in the first nor add another line. Its name "aT5" means
    // the same target and text in both outfits, so no data name line follows either.
    EXPECT_EQ(merge_warnings(*project_1->FirstChildElement(), *project_2->FirstChildElement()),
              std::vector<std::string>{target("L", "T5")});
}

// Serves as both outfits of one case, which expects no lines. The entries of S share target A, and
// a folder once given is kept, so S ends with A and F in either order. Data name a has two
// meanings within the outfit, T with x and U with y, which rules out a data name line. The second
// slider L gives T another entry, but the first one counts on both sides.
const char* const every_kind =
    "<Shape target=\"A\">S</Shape><Shape target=\"A\" DataFolder=\"F\">S</Shape>"
    "<Slider name=\"L\" invert=\"true\"><Data name=\"a\" target=\"T\">x</Data>"
    "<Data name=\"a\" target=\"U\">y</Data></Slider>"
    "<Slider><Data name=\"b\" target=\"T\">z</Data></Slider>"
    "<Slider name=\"L\"><Data target=\"T\">w</Data></Slider>";

// An outfit merged with itself warns only where BodySlide reads the merge
// otherwise: two entries of a shape with different settings, now in the
// other order, and a first slider of a name without Data whose settings
// the merge keeps.
INSTANTIATE_TEST_SUITE_P(
    Together, MergeWarningsTest,
    ::testing::Values(
        WarningCase{"shapes_then_sliders_then_data_names",
                    "<Shape target=\"A\">S</Shape><Slider name=\"L\" small=\"5\">"
                    "<Data name=\"a\" target=\"T\">x</Data></Slider>",
                    "<Shape target=\"B\">S</Shape><Slider name=\"M\">"
                    "<Data name=\"a\" target=\"T\">y</Data></Slider><Slider name=\"L\">"
                    "<Data name=\"c\" target=\"T\">x</Data></Slider>",
                    {shape("S", 1), settings("L", 1), target("L", "T"), data_name("a")}},
        WarningCase{"an_outfit_merged_with_itself", every_kind, every_kind, {}},
        WarningCase{"an_outfit_merged_with_itself_that_bodyslide_reads_otherwise",
                    "<Shape target=\"A\">S</Shape><Shape target=\"B\">S</Shape>"
                    "<Slider name=\"L\" invert=\"true\"/><Slider name=\"L\"><Data/></Slider>",
                    "<Shape target=\"A\">S</Shape><Shape target=\"B\">S</Shape>"
                    "<Slider name=\"L\" invert=\"true\"/><Slider name=\"L\"><Data/></Slider>",
                    {shape_of_neither("S"), settings_of_neither("L")}}),
    label_of);

}  // namespace
