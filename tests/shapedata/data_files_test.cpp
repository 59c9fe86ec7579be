/*
 * Tests the steps that lead from two projects to the data files a merge has to bring along: the
 * file that an entry's text names, the entries that resolve in the merged folder, the BodySlide
 * folder above a project, the comparison of sources with targets, and the grouping of what is not
 * in place. Most steps run over tables of labelled cases. The checks read a TableView, a table of
 * paths and contents that also records the folders listed and the files read, so that the tests
 * can pin down how the check goes about its work as well as what it finds.
 */
#include "shapedata/data_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/table_view.h"
#include "support/test_support.h"

namespace {

using test_support::parse_project;

// Names each case after its label. GoogleTest takes only letters, digits and underscores in such
// names, and no name twice in a suite, so labels must keep to that. It is generic because each
// suite has a case type of its own.
auto label_of = [](const auto& info) { return std::string(info.param.label); };

// ---- The file of an entry's text -------------------------------------------

struct EntryTextCase {
    const char* label;
    // Null stands for an entry that has no text at all.
    const char* text;
    // The path with forward slashes, or nullopt where the entry is skipped.
    std::optional<std::string> file;
};

// GoogleTest finds this overload through the type of its argument and shows the label in failures,
// where it would otherwise print the bytes of the struct. The other case types have one for the
// same reason.
void PrintTo(const EntryTextCase& value, std::ostream* out) { *out << value.label; }

class DataFileOfTest : public ::testing::TestWithParam<EntryTextCase> {};

TEST_P(DataFileOfTest, NamesTheFileBodySlideReads) {
    EXPECT_EQ(data_file_of(GetParam().text), GetParam().file);
}

// Texts of up to four bytes are skipped: "a/bc" gives nothing, while "ab/cd", one byte longer,
// gives "ab". A text that ends in .bsd, in lower case, is the file as a whole. Any other text is
// cut at its last slash of either kind, so "Sub/Body.BSD" gives "Sub", and one without a slash is
// skipped.
INSTANTIATE_TEST_SUITE_P(
    EntryTexts, DataFileOfTest,
    ::testing::Values(EntryTextCase{"osd_before_a_backslash", "Body.osd\\BodyBreasts", "Body.osd"},
                      EntryTextCase{"osd_before_a_slash", "Body.osd/BodyBreasts", "Body.osd"},
                      EntryTextCase{"osd_in_subfolders_of_both_slashes", "Sub\\Deep/Body.osd\\Data",
                                    "Sub/Deep/Body.osd"},
                      EntryTextCase{"osd_before_the_last_slash_of_either_kind",
                                    "Sub/Body.osd\\Data", "Sub/Body.osd"},
                      EntryTextCase{"osd_without_a_slash_is_skipped", "Body.osd", std::nullopt},
                      EntryTextCase{"bsd_is_the_file", "Body.bsd", "Body.bsd"},
                      EntryTextCase{"bsd_in_a_subfolder", "Sub\\Body.bsd", "Sub/Body.bsd"},
                      EntryTextCase{"bsd_in_capitals_reads_as_osd", "Sub/Body.BSD", "Sub"},
                      EntryTextCase{"bsd_in_capitals_without_a_slash_is_skipped", "Body.BSD",
                                    std::nullopt},
                      EntryTextCase{"four_bytes_are_skipped", "a/bc", std::nullopt},
                      EntryTextCase{"a_bsd_ending_alone_is_skipped", ".bsd", std::nullopt},
                      EntryTextCase{"five_bytes_are_read", "ab/cd", "ab"},
                      EntryTextCase{"no_text_is_skipped", nullptr, std::nullopt}),
    label_of);

// ---- The entries that the merge moves ----------------------------------------

struct Need {
    Outfit outfit;
    std::string file;
    // The folders in which the entry's own project looks for the file, in the order it tries them,
    // with forward slashes.
    std::vector<std::string> folders;
};

// Compares the expected fields with those of the real type. The order of the folders counts, since
// the first that holds the file wins.
bool operator==(const DataFileNeed& need, const Need& expected) {
    return need.outfit == expected.outfit && need.file == expected.file &&
           need.source_folders == expected.folders;
}

struct MovedCase {
    const char* label;
    const char* set_1;  // the children of outfit 1's SliderSet
    const char* set_2;
    // In the order in which the needs are listed; in these cases those of outfit 1 come before
    // those of outfit 2.
    std::vector<Need> expected;
};

void PrintTo(const MovedCase& value, std::ostream* out) { *out << value.label; }

class MovedDataFilesTest : public ::testing::TestWithParam<MovedCase> {};

// An entry is listed when the merged project would look for its file in the merged data folder
// rather than in a folder of its shape. The need then says where the entry's own project finds the
// file, which can differ from what the merge says of the same target.
TEST_P(MovedDataFilesTest, ListsTheEntriesThatResolveInTheMergedFolder) {
    const MovedCase& moved = GetParam();
    // Both documents stay in locals because the elements handed to merge_outfits belong to them.
    auto project_1 = parse_project(std::string("<SliderSet>") + moved.set_1 + "</SliderSet>");
    auto project_2 = parse_project(std::string("<SliderSet>") + moved.set_2 + "</SliderSet>");
    const std::vector<DataFileNeed> needs = moved_data_files(
        merge_outfits(*project_1->FirstChildElement(), *project_2->FirstChildElement()));
    // Stops the test on a difference, as the loop below indexes the expected needs by the position
    // of the real ones.
    ASSERT_EQ(needs.size(), moved.expected.size());
    for (std::size_t at = 0; at < needs.size(); ++at) {
        // The operands are of two types, so the comparison is made by hand and the message names
        // the need that differs.
        EXPECT_TRUE(needs[at] == moved.expected[at])
            << "need " << at << ": outfit " << number_of(needs[at].outfit) << ", "
            << needs[at].file;
    }
}

// Outfit 2 owns a shape of its own folder, which no entry of these cases
// moves.
constexpr const char* other_outfit =
    "<DataFolder>Two</DataFolder><Shape target=\"T2\" DataFolder=\"Two\">S2</Shape>"
    "<Slider name=\"L\"><Data target=\"T2\">Two.osd\\L</Data></Slider>";

// An entry moves if its local begins with "true" in any case ("truex" does, "tru" does not), if no
// shape has its target, or if its shape has no folder. Where T maps to A in one project and to B
// in the other, the merge takes A, which has no folder, so both entries move; b.osd is still
// sought in B's own folders, X/Sub and Y, the empty part of "X\Sub;;Y" being dropped. An entry
// without a text takes the file before it: a.osd is needed for the local entry after it, not for
// its own.
INSTANTIATE_TEST_SUITE_P(
    Entries, MovedDataFilesTest,
    ::testing::Values(
        MovedCase{"local_true_in_any_case_moves",
                  "<DataFolder>One</DataFolder><Shape target=\"T\" DataFolder=\"Own\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\" local=\"true\">a.osd\\L</Data>"
                  "<Data target=\"T\" local=\"TRUE\">b.osd\\L</Data>"
                  "<Data target=\"T\" local=\"truex\">c.osd\\L</Data></Slider>",
                  other_outfit,
                  {{Outfit::first, "a.osd", {"One"}},
                   {Outfit::first, "b.osd", {"One"}},
                   {Outfit::first, "c.osd", {"One"}}}},
        MovedCase{"local_that_does_not_begin_with_true_stays_with_its_shape",
                  "<DataFolder>One</DataFolder><Shape target=\"T\" DataFolder=\"Own\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\" local=\"tru\">a.osd\\L</Data>"
                  "<Data target=\"T\" local=\"false\">b.osd\\L</Data>"
                  "<Data target=\"T\">c.osd\\L</Data></Slider>",
                  other_outfit,
                  {}},
        MovedCase{"shape_without_a_folder_moves_its_entries",
                  "<DataFolder>One\\Sub</DataFolder><Shape target=\"T\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\">Sub/a.osd\\L</Data></Slider>",
                  other_outfit,
                  {{Outfit::first, "Sub/a.osd", {"One/Sub"}}}},
        MovedCase{"target_of_no_shape_moves",
                  "<DataFolder>One</DataFolder><Shape target=\"T\" DataFolder=\"Own\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"Gone\">a.bsd</Data></Slider>",
                  other_outfit,
                  {{Outfit::first, "a.bsd", {"One"}}}},
        MovedCase{"target_that_maps_to_a_shape_of_a_folder_in_the_merge_stays",
                  "<DataFolder>One</DataFolder><Shape target=\"T\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\">a.osd\\L</Data></Slider>",
                  "<DataFolder>Two</DataFolder><Shape target=\"T\" DataFolder=\"Two\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\">b.osd\\L</Data></Slider>",
                  {}},
        MovedCase{"target_maps_to_the_first_shape_by_name_in_each_project",
                  "<DataFolder>One</DataFolder><Shape target=\"T\">A</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\">a.osd\\L</Data></Slider>",
                  "<DataFolder>Two</DataFolder>"
                  "<Shape target=\"T\" DataFolder=\"X\\Sub;;Y\">B</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\">b.osd\\L</Data></Slider>",
                  {{Outfit::first, "a.osd", {"One"}}, {Outfit::second, "b.osd", {"X/Sub", "Y"}}}},
        MovedCase{"later_shape_entries_set_the_folder_in_the_merge",
                  "<DataFolder>One</DataFolder><Shape target=\"T\" DataFolder=\"Own\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\">a.osd\\L</Data></Slider>",
                  "<DataFolder>Two</DataFolder><Shape target=\"T\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\">b.osd\\L</Data></Slider>",
                  {}},
        MovedCase{"target_shapes_of_the_merge_read_in_its_order",
                  "<DataFolder>One</DataFolder><Shape target=\"T\" DataFolder=\"Own\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\">a.osd\\L</Data></Slider>",
                  "<DataFolder>Two</DataFolder><Shape target=\"U\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"U\">b.osd\\L</Data></Slider>",
                  {{Outfit::second, "b.osd", {"Two"}}}},
        MovedCase{"an_empty_shape_folder_is_none_and_the_first_shape_of_a_target_counts",
                  "<DataFolder>One</DataFolder><Shape target=\"T\" DataFolder=\"\">A</Shape>"
                  "<Shape target=\"T\" DataFolder=\"X\">B</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\">a.osd\\L</Data></Slider>",
                  other_outfit,
                  {{Outfit::first, "a.osd", {"One"}}}},
        MovedCase{"a_shape_whose_text_a_reference_to_nul_made_empty_is_none",
                  "<DataFolder>One</DataFolder><Shape target=\"T\" DataFolder=\"Own\">&#0;</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\">a.osd\\L</Data></Slider>",
                  other_outfit,
                  {{Outfit::first, "a.osd", {"One"}}}},
        MovedCase{"entry_without_a_text_keeps_the_file_before_it",
                  "<DataFolder>One</DataFolder><Shape target=\"T\" DataFolder=\"Own\">S</Shape>"
                  "<Slider name=\"L\"><Data target=\"T\" local=\"true\"/></Slider>"
                  "<Slider name=\"M\"><Data target=\"T\">a.osd\\M</Data>"
                  "<Data target=\"T\" local=\"true\"/></Slider>",
                  other_outfit,
                  {{Outfit::first, "a.osd", {"One"}}}},
        MovedCase{"one_need_for_each_outfit_and_file",
                  "<DataFolder>Same</DataFolder><Slider name=\"L\">"
                  "<Data target=\"T\" local=\"true\">a.osd\\L</Data>"
                  "<Data target=\"U\" local=\"true\">a.osd\\U</Data></Slider>",
                  "<DataFolder>Same</DataFolder><Slider name=\"L\">"
                  "<Data target=\"T\" local=\"true\">a.osd\\L</Data></Slider>",
                  {{Outfit::first, "a.osd", {"Same"}}, {Outfit::second, "a.osd", {"Same"}}}},
        MovedCase{"skipped_texts_need_nothing",
                  "<DataFolder>One</DataFolder><Slider name=\"L\">"
                  "<Data target=\"T\" local=\"true\">a\\b</Data>"
                  "<Data target=\"T\" local=\"true\">NoSlash.osd</Data></Slider>",
                  other_outfit,
                  {}}),
    label_of);

// ---- The BodySlide folder of a project ---------------------------------------

struct FolderCase {
    const char* label;
    const char* project;
    // An empty string is the working folder, which is a valid answer; nullopt means that the
    // project is in no BodySlide layout.
    std::optional<std::string> folder;
};

void PrintTo(const FolderCase& value, std::ostream* out) { *out << value.label; }

class BodySlideFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(BodySlideFolderTest, IsTheFolderAboveSliderSets) {
    EXPECT_EQ(bodyslide_folder_of(GetParam().project), GetParam().folder);
}

// Dot parts are resolved before SliderSets is looked for: "BS/SliderSets/../a.osp" is BS/a.osp,
// with no SliderSets above it. Of several such folders the one nearest to the file counts.
// SliderSets has to be a folder above the file, so a file named SliderSets.osp does not do, nor
// does a file with the ending .txt.
INSTANTIATE_TEST_SUITE_P(
    Paths, BodySlideFolderTest,
    ::testing::Values(
        FolderCase{"project_in_slider_sets", "BS/SliderSets/a.osp", "BS"},
        FolderCase{"project_at_any_depth_below_it", "BS/SliderSets/Sub/Deep/a.osp", "BS"},
        FolderCase{"names_in_any_case_and_backslashes", "BS\\slidersets\\Sub\\a.OSP", "BS"},
        FolderCase{"an_xml_project", "/mods/BS/SliderSets/a.xml", "/mods/BS"},
        FolderCase{"a_drive", "C:\\Mods\\BS\\SliderSets\\a.osp", "C:/Mods/BS"},
        FolderCase{"the_working_folder", "SliderSets/a.osp", ""},
        FolderCase{"the_nearest_slider_sets", "A/SliderSets/B/SliderSets/a.osp", "A/SliderSets/B"},
        FolderCase{"dot_parts_are_read", "BS/./SliderSets/Sub/../a.osp", "BS"},
        FolderCase{"a_file_that_bodyslide_does_not_read", "/mods/BS/SliderSets/a.txt",
                   std::nullopt},
        FolderCase{"a_folder_named_slider_sets_itself", "/mods/BS/SliderSets.osp", std::nullopt},
        FolderCase{"out_of_slider_sets_again", "/mods/BS/SliderSets/../a.osp", std::nullopt}),
    label_of);

// ---- The check, over a table of files ------------------------------------------

using test_support::TableView;

TEST(FindInAnyCaseTest, FindsEachPartInAnyCaseAndTheExactOneFirst) {
    // CLOAK and Cloak differ in case alone, as two folders can on a file system that tells cases
    // apart.
    const TableView view(TableView::Files{{"BS/ShapeData/CLOAK/cloak.osd", "1"},
                                          {"BS/ShapeData/Cloak/Cloak.osd", "2"},
                                          {"BS/ShapeData/Body/Body.osd", "3"}});
    // The answer is spelt as the table has it, not as it was asked for, and a backslash parts
    // folders as a slash does.
    EXPECT_EQ(find_in_any_case(view, "BS", "shapedata/body\\BODY.OSD"),
              std::optional<std::string>("BS/ShapeData/Body/Body.osd"));
    // Both cloaks match in any case, so only the preference for the exact spelling leads to the
    // second.
    EXPECT_EQ(find_in_any_case(view, "BS", "ShapeData/Cloak/Cloak.osd"),
              std::optional<std::string>("BS/ShapeData/Cloak/Cloak.osd"));
    EXPECT_EQ(find_in_any_case(view, "BS", "ShapeData/Body/Hands.osd"), std::nullopt);
    // Bod is the beginning of Body, but a part has to match as a whole.
    EXPECT_EQ(find_in_any_case(view, "BS", "ShapeData/Bod/Body.osd"), std::nullopt);
}

using State = DataFileCopy::State;

// The BodySlide folders of the two inputs, both in a layout.
const std::string input_1 = "In1";
const std::string input_2 = "In2";
// Indexed by outfit, with the first at 0. A null pointer in such an array stands for an input
// outside a layout.
const std::string* const inputs[2] = {&input_1, &input_2};

// What the tables expect of a DataFileCopy. The source folder is not among these fields, so the
// tables do not check it.
struct Copy {
    Outfit outfit;
    std::string source;
    std::string target;
    State state;
};

struct CheckCase {
    const char* label;
    // Contents by path; a folder exists in the table through the files below it.
    std::map<std::string, std::string> files;
    std::vector<DataFileNeed> needs;
    // The copies in the order of their needs, files already in place included, with same_bytes as
    // their state.
    std::vector<Copy> copies;
    std::vector<std::string> clashes;  // "SOURCE_A SOURCE_B TARGET"
    // Where the copies go, as the warnings and the report name it.
    std::string target_folder = "Out/ShapeData/Merged/Sub";
};

// Shows the label alone, as a case holds whole tables of files.
void PrintTo(const CheckCase& value, std::ostream* out) { *out << value.label; }

class CheckDataFilesTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckDataFilesTest, ComparesWhatEachProjectFoundWithWhereBodySlideWillLook) {
    const CheckCase& test = GetParam();
    const TableView view(test.files);
    DataFileCheck check;
    FileFault fault;
    // The check returns false only with a fault, whose path is shown here. A source that is not
    // found is no fault: its need is left out and the check goes on.
    ASSERT_TRUE(
        check_data_files(test.needs, inputs, "Out", "Merged\\Sub", view, nullptr, check, fault))
        << fault.path;
    // Parts of the folder that exist keep the spelling they have there; the rest come from
    // "Merged\Sub", with forward slashes.
    EXPECT_EQ(check.target_folder, test.target_folder);
    // Also shows that files that clash are in no copy, since those cases expect none. It has to
    // hold before the loop indexes the copies.
    ASSERT_EQ(check.copies.size(), test.copies.size());
    for (std::size_t at = 0; at < test.copies.size(); ++at) {
        const DataFileCopy& copy = check.copies[at];
        EXPECT_EQ(number_of(copy.outfit), number_of(test.copies[at].outfit)) << at;
        EXPECT_EQ(copy.source, test.copies[at].source) << at;
        EXPECT_EQ(copy.target, test.copies[at].target) << at;
        EXPECT_EQ(copy.state, test.copies[at].state) << at;
    }
    // Each clash becomes one string, so that a single comparison covers number, order and
    // contents, and a failure prints both lists.
    std::vector<std::string> clashes;
    for (const DataFileClash& clash : check.clashes) {
        clashes.push_back(clash.source_a + " " + clash.source_b + " " + clash.target);
    }
    EXPECT_EQ(clashes, test.clashes);
}

// A target joins what exists with what was asked for: in Out/SHAPEDATA/merged/Sub/sub/a.osd the
// table gives SHAPEDATA/merged, the merged folder's name gives Sub and the need gives sub/a.osd,
// whatever the case of the source. Two sources with one target clash if their bytes differ, even
// where the target already holds the bytes of one of them; the clash names the file that is there,
// or else the second spelling, body.osd. Sources with the same bytes give one copy, that of the
// first outfit.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CheckDataFilesTest,
    ::testing::Values(
        CheckCase{"missing_other_and_same_bytes",
                  {{"In1/ShapeData/One/a.osd", "A"},
                   {"In1/ShapeData/One/b.osd", "B"},
                   {"In1/ShapeData/One/c.osd", "C"},
                   {"Out/ShapeData/Merged/Sub/b.osd", "not B"},
                   {"Out/ShapeData/Merged/Sub/c.osd", "C"}},
                  {{Outfit::first, "a.osd", {"One"}},
                   {Outfit::first, "b.osd", {"One"}},
                   {Outfit::first, "c.osd", {"One"}}},
                  {{Outfit::first, "In1/ShapeData/One/a.osd", "Out/ShapeData/Merged/Sub/a.osd",
                    State::missing},
                   {Outfit::first, "In1/ShapeData/One/b.osd", "Out/ShapeData/Merged/Sub/b.osd",
                    State::other_bytes},
                   {Outfit::first, "In1/ShapeData/One/c.osd", "Out/ShapeData/Merged/Sub/c.osd",
                    State::same_bytes}},
                  {}},
        CheckCase{"names_found_in_any_case_on_both_sides",
                  {{"In1/shapedata/ONE/Sub/A.OSD", "A"}, {"Out/SHAPEDATA/merged/x", ""}},
                  {{Outfit::first, "sub/a.osd", {"One"}}},
                  {{Outfit::first, "In1/shapedata/ONE/Sub/A.OSD",
                    "Out/SHAPEDATA/merged/Sub/sub/a.osd", State::missing}},
                  {},
                  "Out/SHAPEDATA/merged/Sub"},
        CheckCase{"the_merged_folder_in_the_case_it_has",
                  {{"In1/ShapeData/One/a.osd", "A"}, {"Out/shapedata/merged/sub/b.osd", "B"}},
                  {{Outfit::first, "a.osd", {"One"}}},
                  {{Outfit::first, "In1/ShapeData/One/a.osd", "Out/shapedata/merged/sub/a.osd",
                    State::missing}},
                  {},
                  "Out/shapedata/merged/sub"},
        CheckCase{"the_first_folder_that_holds_the_file",
                  {{"In2/ShapeData/Y/a.osd", "Y"}, {"In2/ShapeData/Z/a.osd", "Z"}},
                  {{Outfit::second, "a.osd", {"X", "Y", "Z"}}},
                  {{Outfit::second, "In2/ShapeData/Y/a.osd", "Out/ShapeData/Merged/Sub/a.osd",
                    State::missing}},
                  {}},
        CheckCase{"a_file_that_its_own_project_did_not_find_is_left_out",
                  {{"In1/ShapeData/One/other.osd", ""}},
                  {{Outfit::first, "a.osd", {"One"}}, {Outfit::second, "a.osd", {"Two"}}},
                  {},
                  {}},
        CheckCase{"two_files_of_one_name_clash",
                  {{"In1/ShapeData/One/Body.osd", "one"},
                   {"In2/ShapeData/Two/body.osd", "two"},
                   {"Out/ShapeData/Merged/Sub/Body.osd", "one"}},
                  {{Outfit::first, "Body.osd", {"One"}}, {Outfit::second, "body.osd", {"Two"}}},
                  {},
                  {"In1/ShapeData/One/Body.osd In2/ShapeData/Two/body.osd "
                   "Out/ShapeData/Merged/Sub/Body.osd"}},
        // Names that differ in case alone are one file on Windows, where the
        // merged folder does not hold it yet as much as where it does.
        CheckCase{"two_names_of_other_cases_clash_where_neither_is_there",
                  {{"In1/ShapeData/One/Body.osd", "one"}, {"In2/ShapeData/Two/body.osd", "two"}},
                  {{Outfit::first, "Body.osd", {"One"}}, {Outfit::second, "body.osd", {"Two"}}},
                  {},
                  {"In1/ShapeData/One/Body.osd In2/ShapeData/Two/body.osd "
                   "Out/ShapeData/Merged/Sub/body.osd"}},
        CheckCase{"two_files_of_one_name_and_the_same_bytes_are_one",
                  {{"In1/ShapeData/One/Body.osd", "same"}, {"In2/ShapeData/Two/Body.osd", "same"}},
                  {{Outfit::first, "Body.osd", {"One"}}, {Outfit::second, "Body.osd", {"Two"}}},
                  {{Outfit::first, "In1/ShapeData/One/Body.osd",
                    "Out/ShapeData/Merged/Sub/Body.osd", State::missing}},
                  {}}),
    label_of);

struct OutsideCase {
    const char* label;
    // Also the index of the input that the test sets to null: 0 for the first outfit, 1 for the
    // second.
    int outside;  // the outfit whose input is outside a layout
    Copy copy;    // the other outfit's
};

void PrintTo(const OutsideCase& value, std::ostream* out) { *out << value.label; }

class InputOutsideALayoutTest : public ::testing::TestWithParam<OutsideCase> {};

// Each file stands in both inputs and in the working folder, so that an input
// outside a layout taken for any of them finds it.
TEST_P(InputOutsideALayoutTest, IsLeftOutAndTheOtherChecked) {
    const OutsideCase& test = GetParam();
    TableView::Files files;
    // The empty prefix puts the files at ShapeData/Both in the working folder, where an input
    // wrongly read as an empty path would find them.
    for (const char* folder : {"In1/", "In2/", ""}) {
        for (const char* file : {"a.osd", "b.osd"}) {
            files[std::string(folder) + "ShapeData/Both/" + file] = "data";
        }
    }
    const TableView view(files);
    const std::string* one_outside[2] = {&input_1, &input_2};
    // Null, not an empty string: an empty path is the working folder and would be searched.
    one_outside[test.outside] = nullptr;
    DataFileCheck check;
    FileFault fault;
    // Each outfit needs a file of another name, so that the copy that remains shows whose need was
    // dropped.
    ASSERT_TRUE(
        check_data_files({{Outfit::first, "a.osd", {"Both"}}, {Outfit::second, "b.osd", {"Both"}}},
                         one_outside, "Out", "M", view, nullptr, check, fault))
        << fault.path;
    // One of the two needs is left out without failing the check.
    ASSERT_EQ(check.copies.size(), 1U);
    EXPECT_EQ(number_of(check.copies[0].outfit), number_of(test.copy.outfit));
    EXPECT_EQ(check.copies[0].source, test.copy.source);
    EXPECT_EQ(check.copies[0].target, test.copy.target);
    EXPECT_EQ(check.copies[0].state, test.copy.state);
    EXPECT_TRUE(check.clashes.empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputOutsideALayoutTest,
                         ::testing::Values(OutsideCase{"the_first",
                                                       0,
                                                       {Outfit::second, "In2/ShapeData/Both/b.osd",
                                                        "Out/ShapeData/M/b.osd", State::missing}},
                                           OutsideCase{"the_second",
                                                       1,
                                                       {Outfit::first, "In1/ShapeData/Both/a.osd",
                                                        "Out/ShapeData/M/a.osd", State::missing}}),
                         label_of);

TEST(CheckDataFilesTest, SaysWhichFileCannotBeRead) {
    // Both files are one byte long, so their sizes cannot settle the comparison and the target has
    // to be read.
    TableView view(
        TableView::Files{{"In1/ShapeData/One/a.osd", "A"}, {"Out/ShapeData/M/a.osd", "B"}});
    view.unreadable = "Out/ShapeData/M/a.osd";
    // The only need is of outfit 1, so the other input can be left out.
    const std::string* const input_1_alone[2] = {&input_1, nullptr};
    DataFileCheck check;
    FileFault fault;
    EXPECT_FALSE(check_data_files({{Outfit::first, "a.osd", {"One"}}}, input_1_alone, "Out", "M",
                                  view, nullptr, check, fault));
    // The fault names the file that could not be read, here the target and not its source.
    EXPECT_EQ(fault.path, "Out/ShapeData/M/a.osd");
    EXPECT_EQ(fault.reason.words, "refused");
}

TEST(CheckDataFilesTest, ListsEachFolderOnce) {
    // Out/ShapeData/M holds a.osd already, so that the target's folders are there to be listed
    // too.
    const TableView view(TableView::Files{{"In1/ShapeData/One/a.osd", "A"},
                                          {"In1/ShapeData/One/b.osd", "B"},
                                          {"In1/ShapeData/Two/c.osd", "C"},
                                          {"In2/ShapeData/One/d.osd", "D"},
                                          {"Out/ShapeData/M/a.osd", "A"}});
    DataFileCheck check;
    FileFault fault;
    // The needs lead to the same folders again and again: b.osd looks in Two before One, c.osd the
    // other way round, and gone.osd looks in a folder that d.osd has already used. A check that
    // listed folders anew for each need would repeat them.
    ASSERT_TRUE(check_data_files({{Outfit::first, "a.osd", {"One"}},
                                  {Outfit::first, "b.osd", {"Two", "One"}},
                                  {Outfit::first, "c.osd", {"One", "Two"}},
                                  {Outfit::second, "d.osd", {"One"}},
                                  {Outfit::second, "gone.osd", {"One"}}},
                                 inputs, "Out", "M", view, nullptr, check, fault))
        << fault.path;
    // Five needs give four copies, as gone.osd is nowhere. a.osd counts although its bytes are
    // already in place.
    ASSERT_EQ(check.copies.size(), 4U);
    std::vector<std::string> listed = view.listed;
    // Sorting leaves the order of the listings open but keeps repeats, so a folder listed twice
    // still fails the comparison.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"In1", "In1/ShapeData", "In1/ShapeData/One",
                                                "In1/ShapeData/Two", "In2", "In2/ShapeData",
                                                "In2/ShapeData/One", "Out", "Out/ShapeData",
                                                "Out/ShapeData/M"}));
}

TEST(CheckDataFilesTest, ReadsBytesOnlyWhereTheSizesAgree) {
    // The pairs of same.osd and other.osd agree in size, four and two bytes. Those of longer.osd,
    // 5 against 11 bytes, and of clash.osd, 3 against 4, do not, so their sizes alone show that
    // they differ.
    TableView view(TableView::Files{{"In1/ShapeData/One/same.osd", "same"},
                                    {"In1/ShapeData/One/other.osd", "ab"},
                                    {"In1/ShapeData/One/longer.osd", "short"},
                                    {"In1/ShapeData/One/clash.osd", "one"},
                                    {"In2/ShapeData/Two/clash.osd", "two!"},
                                    {"Out/ShapeData/M/same.osd", "same"},
                                    {"Out/ShapeData/M/other.osd", "cd"},
                                    {"Out/ShapeData/M/longer.osd", "much longer"}});
    // A read of a file of another size would fail the check.
    view.unreadable = "Out/ShapeData/M/longer.osd";
    DataFileCheck check;
    FileFault fault;
    ASSERT_TRUE(check_data_files({{Outfit::first, "same.osd", {"One"}},
                                  {Outfit::first, "other.osd", {"One"}},
                                  {Outfit::first, "longer.osd", {"One"}},
                                  {Outfit::first, "clash.osd", {"One"}},
                                  {Outfit::second, "clash.osd", {"Two"}}},
                                 inputs, "Out", "M", view, nullptr, check, fault))
        << fault.path;
    // The two needs for clash.osd end as one clash, which leaves three copies for the five needs.
    ASSERT_EQ(check.copies.size(), 3U);
    EXPECT_EQ(check.copies[0].state, State::same_bytes);
    EXPECT_EQ(check.copies[1].state, State::other_bytes);
    // Found from the sizes alone.
    EXPECT_EQ(check.copies[2].state, State::other_bytes);
    EXPECT_EQ(check.clashes.size(), 1U);
    // Not sorted, so this also fixes the order: the source before its target, pair after pair.
    // Neither longer.osd nor clash.osd may appear.
    EXPECT_EQ(view.reads, (std::vector<std::string>{
                              "In1/ShapeData/One/same.osd", "Out/ShapeData/M/same.osd",
                              "In1/ShapeData/One/other.osd", "Out/ShapeData/M/other.osd"}));
}

TEST(FilesNotInPlaceTest, OneGroupForEachOutfitAndFolderInTheOrderTheyCome) {
    DataFileCheck check;
    // The fields are outfit, source, source folder, target and state. The last copy belongs with
    // the first although others stand between them, and both outfits use folder A.
    check.copies = {
        {Outfit::first, "In/ShapeData/A/a.osd", "In/ShapeData/A", "Out/a.osd", State::missing},
        {Outfit::first, "In/ShapeData/B/b.osd", "In/ShapeData/B", "Out/b.osd", State::same_bytes},
        {Outfit::second, "In/ShapeData/A/c.osd", "In/ShapeData/A", "Out/c.osd", State::other_bytes},
        {Outfit::second, "In/ShapeData/A/d.osd", "In/ShapeData/A", "Out/d.osd", State::missing},
        {Outfit::first, "In/ShapeData/A/Sub/E.osd", "In/ShapeData/A", "Out/Sub/e.osd",
         State::missing}};
    const std::vector<FilesNotInPlace> groups = files_not_in_place(check);
    // Folder A gives a group for each outfit, and B gives none, as its one file is in place
    // already.
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].outfit, Outfit::first);
    EXPECT_EQ(groups[0].source_folder, "In/ShapeData/A");
    // Named as they are spelt in the folder they are in.
    EXPECT_EQ(groups[0].files, (std::vector<std::string>{"a.osd", "Sub/E.osd"}));
    // Both files of this group are missing from the target, which is not the same as being there
    // with other bytes.
    EXPECT_TRUE(groups[0].of_other_bytes.empty());
    EXPECT_EQ(groups[1].outfit, Outfit::second);
    // Lists missing files and those with other bytes alike, in the order of the copies.
    EXPECT_EQ(groups[1].files, (std::vector<std::string>{"c.osd", "d.osd"}));
    // A subset of the files above: d.osd is missing, so only c.osd stands here.
    EXPECT_EQ(groups[1].of_other_bytes, std::vector<std::string>{"c.osd"});
}

// The name of the merged folder is joined to ShapeData, so it has to be a relative path of plain
// names.
TEST(StaysInShapeDataTest, RefusesRootsAndParentFolders) {
    EXPECT_TRUE(stays_in_shape_data("Merged"));
    EXPECT_TRUE(stays_in_shape_data("Mod\\Merged/Sub"));
    EXPECT_FALSE(stays_in_shape_data("..\\Other"));
    // A dot part is refused as well, although it would not lead out of the folder.
    EXPECT_FALSE(stays_in_shape_data("Merged/./x"));
    EXPECT_FALSE(stays_in_shape_data("/etc"));
    // No slash follows the drive, yet on Windows this is a path on drive C and not a folder below
    // ShapeData.
    EXPECT_FALSE(stays_in_shape_data("C:Merged"));
}

}  // namespace
