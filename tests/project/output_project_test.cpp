/*
 * Runs the merge and the save together and checks the bytes that reach the disk. The fixture's
 * build() parses two source sets from text, merges them and hands the result to
 * build_output_project with the current settings; a test changes the settings before that call and
 * reads the output file or `failure` after it. Further tests load the output again, merge into it
 * a second time, aim it at paths that cannot be written, and put a file that is not a usable
 * project in its place beforehand.
 */
#include "project/output_project.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/reports.h"
#include "project/project_document.h"
#include "replace/replace_file.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::in_text_mode;
using test_support::parse_project;
using test_support::read_file;

// A set without children, for tests where the settings or the path alone matter. It stands at the
// top level of the parsed text, since build() takes the first element of the document as the set.
const char* const empty_set = "<SliderSet name=\"in\"/>";

class BuildOutputProjectTest : public test_support::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        output_path = path_of("merged.osp");
        // The initialiser goes by position, so the order of the values matters: mesh.nif ends up
        // as SourceFile, CBBE as DataFolder, meshes\out as OutputPath, out as OutputFile and
        // Merged as the name of the set. The output path points into a member string, which must
        // not change while the settings are in use.
        settings =
            RunSettings{"a.osp", "A",           "b.osp", "B",     "mesh.nif", output_path.c_str(),
                        "CBBE",  "meshes\\out", "out",   "Merged"};
    }

    // Builds and saves the output of the two source sets, as given in XML.
    bool build(const char* source_set_1, const char* source_set_2) {
        // Both documents live until the function returns, so the elements given to merge_outfits
        // still exist while the output is saved.
        auto source_1 = parse_project(source_set_1);
        auto source_2 = parse_project(source_set_2);
        // A test may build twice; a failure left by the first build would otherwise pass for one
        // of the second.
        failure = Failure{};
        return build_output_project(
            merge_outfits(*source_1->FirstChildElement(), *source_2->FirstChildElement()), settings,
            {}, failure);
    }

    // What the scratch folder holds, links included, by name.
    [[nodiscard]] std::set<std::string> folder_listing() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Builds into `output_file` and checks that the save failed, said why
    // in the words of `error` (errno), and touched nothing in the scratch
    // folder.
    void expect_failed_save(const std::string& output_file, int error) {
        // Taken before the build, so that a temporary file left behind by a failed save shows up
        // as an extra name.
        std::set<std::string> before = folder_listing();
        settings.output_file = output_file.c_str();
        EXPECT_FALSE(build(empty_set, empty_set));
        EXPECT_EQ(failure.kind, Failure::Kind::unwritable);
        EXPECT_EQ(reason_text(failure.reason), error_text(error));
        EXPECT_EQ(folder_listing(), before);
    }

    std::string output_path;
    RunSettings settings{};
    Failure failure;
};

// The shapes A and B of the first set and C of the second come out as C, B, A, ahead of the
// sliders even though a slider stood between A and B. Slider X is in both sets: it keeps the
// invert of the first and takes the data of both, d1 before d2. DataFolder and OutputFile of the
// sources give way to the settings, and the attribute extra is dropped.
TEST_F(BuildOutputProjectTest, WritesHeaderShapesThenSlidersIndented) {
    ASSERT_TRUE(
        build("<SliderSet name=\"A\" extra=\"x\"><DataFolder>old</DataFolder><Shape target=\"A\"/>"
              "<Slider name=\"X\" invert=\"false\"><Data name=\"d1\">A.osd\\d1</Data></Slider>"
              "<Shape target=\"B\">B</Shape></SliderSet>",
              "<SliderSet name=\"B\"><OutputFile GenWeights=\"false\">old</OutputFile>"
              "<Shape target=\"C\"/><Slider name=\"X\"><Data name=\"d2\"/></Slider>"
              "<Slider name=\"Z\"/></SliderSet>"));
    EXPECT_EQ(failure.kind, Failure::Kind::none);
    EXPECT_EQ(read_file(output_path),
              in_text_mode("<SliderSetInfo version=\"1\">\n"
                           "    <SliderSet name=\"Merged\">\n"
                           "        <DataFolder>CBBE</DataFolder>\n"
                           "        <SourceFile>mesh.nif</SourceFile>\n"
                           "        <OutputPath>meshes\\out</OutputPath>\n"
                           "        <OutputFile GenWeights=\"true\">out</OutputFile>\n"
                           "        <Shape target=\"C\"/>\n"
                           "        <Shape target=\"B\">B</Shape>\n"
                           "        <Shape target=\"A\"/>\n"
                           "        <Slider name=\"X\" invert=\"false\">\n"
                           "            <Data name=\"d1\">A.osd\\d1</Data>\n"
                           "            <Data name=\"d2\"/>\n"
                           "        </Slider>\n"
                           "        <Slider name=\"Z\"/>\n"
                           "    </SliderSet>\n"
                           "</SliderSetInfo>\n"));
}

// The eight lines are two start tags, four header elements and two end tags. The comment and the
// SourceFile in the sources leave no trace. An empty setting is written as a start tag and an end
// tag, unlike an empty Shape or Slider, which is closed in one tag.
TEST_F(BuildOutputProjectTest, EmptyOutfitsAndEmptySettingsGiveEightLines) {
    settings = RunSettings{"a.osp", "A", "b.osp", "B", "", output_path.c_str(), "", "", "", ""};
    ASSERT_TRUE(build("<SliderSet name=\"A\"><!-- nothing --></SliderSet>",
                      "<SliderSet name=\"B\"><SourceFile>x.nif</SourceFile></SliderSet>"));
    EXPECT_EQ(read_file(output_path),
              in_text_mode("<SliderSetInfo version=\"1\">\n"
                           "    <SliderSet name=\"\">\n"
                           "        <DataFolder></DataFolder>\n"
                           "        <SourceFile></SourceFile>\n"
                           "        <OutputPath></OutputPath>\n"
                           "        <OutputFile GenWeights=\"true\"></OutputFile>\n"
                           "    </SliderSet>\n"
                           "</SliderSetInfo>\n"));
}

// In the attribute, quotes and apostrophes are escaped along with ampersands and angle brackets;
// in element text those two stay as they are. Letters beyond ASCII pass through byte for byte.
TEST_F(BuildOutputProjectTest, EscapesMarkupInSettingsAndKeepsOtherBytes) {
    settings.data_folder = "a&b<c>d\"e'f";
    settings.display_name = "R&D \"Set\" 'x' <1>";
    settings.output_name = "Ärmel_鎧";
    ASSERT_TRUE(build(empty_set, empty_set));
    std::string written = read_file(output_path);
    EXPECT_NE(written.find("<SliderSet name=\"R&amp;D &quot;Set&quot; &apos;x&apos; &lt;1&gt;\">"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("<DataFolder>a&amp;b&lt;c&gt;d\"e'f</DataFolder>"), std::string::npos)
        << written;
    EXPECT_NE(written.find("<OutputFile GenWeights=\"true\">Ärmel_鎧</OutputFile>"),
              std::string::npos)
        << written;
}

// The printer buffers what it writes; a single piece of text longer than its
// buffer, and a file of many buffers, must come out whole and in order.
TEST_F(BuildOutputProjectTest, WritesTextLongerThanThePrintBufferWhole) {
    std::string long_text(200000, 'a');
    long_text[0] = 'B';
    long_text.back() = 'E';
    std::string source = "<SliderSet><Shape target=\"Long\">" + long_text + "</Shape>";
    for (int slider = 0; slider < 3000; ++slider) {
        source += "<Slider name=\"S" + std::to_string(slider) + "\"><Data n=\"d\"/></Slider>";
    }
    source += "</SliderSet>";
    ASSERT_TRUE(build(source.c_str(), empty_set));
    std::string written = read_file(output_path);
    EXPECT_NE(
        written.find(in_text_mode("        <Shape target=\"Long\">" + long_text + "</Shape>\n")),
        std::string::npos);
    EXPECT_NE(
        written.find(in_text_mode("        <Slider name=\"S2999\">\n            <Data n=\"d\"/>\n"
                                  "        </Slider>\n    </SliderSet>\n</SliderSetInfo>\n")),
        std::string::npos);
    tinyxml2::XMLDocument reloaded(true, tinyxml2::PRESERVE_WHITESPACE);
    Reason reason;
    ASSERT_TRUE(load_project(reloaded, output_path.c_str(), reason)) << reason_text(reason);
    const tinyxml2::XMLElement* set = find_outfit(reloaded, "Merged", failure);
    ASSERT_NE(set, nullptr);
    // The texts searched above prove the start and the end; the count proves that no slider
    // between them was lost.
    int sliders = 0;
    for (const tinyxml2::XMLElement* slider = set->FirstChildElement("Slider"); slider != nullptr;
         slider = slider->NextSiblingElement("Slider")) {
        ++sliders;
    }
    EXPECT_EQ(sliders, 3000);
}

// A project that holds only the outfit of the display name is what an
// earlier run wrote: merging again gives the same bytes as into a new file.
TEST_F(BuildOutputProjectTest, MergingAgainIntoTheOutputGivesTheSameBytes) {
    const char* source_set_1 =
        "<SliderSet><Shape target=\"A\">A</Shape><Slider name=\"X\"><Data/></Slider></SliderSet>";
    const char* source_set_2 = "<SliderSet><Slider name=\"X\"><Data n=\"2\"/></Slider></SliderSet>";
    ASSERT_TRUE(build(source_set_1, source_set_2));
    const std::string first = read_file(output_path);
    ASSERT_TRUE(build(source_set_1, source_set_2));
    EXPECT_EQ(read_file(output_path), first);
    // The space at the end of the searched text keeps SliderSetInfo from matching; a second hit
    // would mean that the new set was added beside the old one.
    EXPECT_EQ(first.find("<SliderSet ", first.find("<SliderSet ") + 1), std::string::npos);
}

TEST_F(BuildOutputProjectTest, OutputLoadsAgainUnderTheDisplayName) {
    settings.display_name = "Merged & more";
    ASSERT_TRUE(build("<SliderSet><Shape/></SliderSet>", empty_set));
    // The ampersand of the name is escaped in the file, so the lookup below can match only because
    // this document resolves entities, which its first argument asks for.
    tinyxml2::XMLDocument reloaded(true, tinyxml2::PRESERVE_WHITESPACE);
    Reason reason;
    ASSERT_TRUE(load_project(reloaded, output_path.c_str(), reason)) << reason_text(reason);
    const tinyxml2::XMLElement* set = find_outfit(reloaded, "Merged & more", failure);
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->FirstChildElement("Shape"), nullptr);
}

TEST_F(BuildOutputProjectTest, FailsWithoutTouchingAnythingWhereNoFileCanBeWritten) {
    const std::vector<std::string> paths = test_support::unwritable_paths(folder);
    // Matches unwritable_paths by position: a path added there needs its error added here at the
    // same index.
    const int errors[] = {ENOENT, EISDIR, ENOTDIR, ENOENT};
    for (std::size_t at = 0; at < paths.size(); ++at) {
        SCOPED_TRACE("path '" + paths[at] + "'");
        expect_failed_save(paths[at], errors[at]);
    }
    // The listings compare names alone, so the contents of the file in the folder are checked
    // here.
    EXPECT_EQ(read_file(folder / "plain.txt"), "plain");
}

// An output file that is there but not a project of version 1 is refused
// with the fault of its root, as an input's is, and left as it was.
struct ExistingOutput {
    const char* label;
    const char* bytes;
    Failure::Kind failure;
    const char* detail;  // the version found, or why the file does not load
};

void PrintTo(const ExistingOutput& value, std::ostream* out) { *out << value.label; }

// BuildOutputProjectTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ExistingOutputTest : public BuildOutputProjectTest,
                           public ::testing::WithParamInterface<ExistingOutput> {};

TEST_P(ExistingOutputTest, IsRefusedWithTheFaultOfItsRoot) {
    test_support::write_file(output_path, GetParam().bytes);
    EXPECT_FALSE(build(empty_set, empty_set));
    EXPECT_EQ(failure.kind, GetParam().failure);
    EXPECT_EQ(failure.file, ProjectFile::output_file);
    // One column serves two fields. For the kinds other than unreadable it is compared with the
    // version, which must be empty where there is no root or no version attribute.
    EXPECT_EQ(
        failure.kind == Failure::Kind::unreadable ? reason_text(failure.reason) : failure.version,
        GetParam().detail);
    EXPECT_EQ(read_file(output_path), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Roots, ExistingOutputTest,
    ::testing::Values(
        ExistingOutput{"xml_of_another_kind", "<Other/>", Failure::Kind::no_root, ""},
        ExistingOutput{"no_version", "<SliderSetInfo/>", Failure::Kind::no_version, ""},
        ExistingOutput{"another_version", "<SliderSetInfo version=\"2\"/>",
                       Failure::Kind::unsupported_version, "2"},
        ExistingOutput{"not_well_formed", "<SliderSetInfo version=\"1\">",
                       Failure::Kind::unreadable,
                       "line 1: the element that starts here has no end tag, or one of another "
                       "name"}),
    [](const ::testing::TestParamInfo<ExistingOutput>& info) { return info.param.label; });

}  // namespace
