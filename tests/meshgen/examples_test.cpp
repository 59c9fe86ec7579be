// The examples' layout (examples/BodySlide/): its meshes and data files are
// the generator's bytes, so that they stay made from numbers, and the
// example projects name them as BodySlide finds them: each outfit's
// SourceFile and data files in its DataFolder, each shape in the mesh, each
// Data entry a data of the file it names.
#include "meshgen/examples.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/block_layout.h"
#include "mesh/nif_bytes.h"
#include "mesh/nif_file.h"
#include "meshgen/osd_reader.h"
#include "shapedata/data_files.h"
#include "support/test_support.h"

namespace {

// Compares the example files on disk with what the generator makes now, then checks that the
// example projects agree with those files. The first test takes paths and bytes from
// example_files(); the second parses a project's XML and follows its names to the mesh and to the
// slider data. Both start from this folder, and the generator's paths are relative to it.
const std::filesystem::path layout = std::filesystem::path(QUORVEL_EXAMPLES_DIR) / "BodySlide";

// Compares both ways: each generated file must be on disk with the same bytes, and each file under
// ShapeData must be one that is generated, so a leftover file fails too.
TEST(ExampleFiles, AreTheGeneratorsBytes) {
    std::set<std::string> generated;
    for (const ExampleFile& file : example_files()) {
        generated.insert(file.path);
        const std::filesystem::path path = layout / file.path;
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        // Compared inside EXPECT_TRUE so that a mismatch prints the message and not two binary
        // files.
        EXPECT_TRUE(test_support::read_file(path) == file.bytes)
            << path << " is not what the generator makes: write the examples again with "
            << "quorvel_make_mesh --examples examples/BodySlide";
    }
    std::set<std::string> there;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(layout / "ShapeData")) {
        if (entry.is_regular_file()) {
            // generic_string() writes forward slashes on every platform, which is the form the
            // generator's paths must have for the sets to match.
            there.insert(entry.path().lexically_relative(layout).generic_string());
        }
    }
    EXPECT_EQ(there, generated);
}

// GetText() is null for an element without text, so a missing element and an empty one both give
// an empty string.
std::string text_of(const tinyxml2::XMLElement* element) {
    return element != nullptr && element->GetText() != nullptr ? element->GetText() : "";
}

// The names of the shapes of the mesh `bytes`.
std::set<std::string> shape_names(const std::string& bytes) {
    NifFile file;
    MeshFailure failure;
    std::set<std::string> names;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(read_nif(bytes, file, failure));
    std::vector<BlockLayout> layouts;
    EXPECT_TRUE(walk_blocks(file, &layouts, failure));
    for (std::uint32_t block = 0; block < layouts.size(); ++block) {
        if (layouts[block].kind == BlockKind::shape) {
            // The layout holds the offset of the name in the block; the four bytes there are an
            // index into the header's strings.
            names.insert(
                file.header.strings[u32_at(file.blocks[block].bytes(), layouts[block].name)]);
        }
    }
    return names;
}

class ExampleProjectTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleProjectTest, NamesTheMeshAndDataOfItsFolder) {
    tinyxml2::XMLDocument document;
    const std::string path = (layout / "SliderSets" / GetParam()).string();
    ASSERT_EQ(document.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS) << path;
    // Only the first SliderSet of a project is looked at.
    const tinyxml2::XMLElement* set =
        document.FirstChildElement("SliderSetInfo")->FirstChildElement("SliderSet");
    ASSERT_NE(set, nullptr);
    const std::filesystem::path folder =
        layout / "ShapeData" / text_of(set->FirstChildElement("DataFolder"));
    const std::set<std::string> shapes = shape_names(
        test_support::read_file(folder / text_of(set->FirstChildElement("SourceFile"))));
    std::set<std::string> targets;
    for (const tinyxml2::XMLElement* shape = set->FirstChildElement("Shape"); shape != nullptr;
         shape = shape->NextSiblingElement("Shape")) {
        // A Shape's text is the name in the mesh, while its target attribute is the name that Data
        // entries use.
        EXPECT_EQ(shapes.count(text_of(shape)), 1U) << text_of(shape);
        targets.insert(shape->Attribute("target"));
    }
    // Targets are a set, so two Shape elements that share one target in a mesh of two shapes count
    // 1 and fail.
    EXPECT_EQ(targets.size(), shapes.size());
    std::map<std::string, std::set<std::string>> data_of_file;
    std::size_t entries = 0;
    for (const tinyxml2::XMLElement* slider = set->FirstChildElement("Slider"); slider != nullptr;
         slider = slider->NextSiblingElement("Slider")) {
        for (const tinyxml2::XMLElement* data = slider->FirstChildElement("Data"); data != nullptr;
             data = data->NextSiblingElement("Data")) {
            const std::string text = text_of(data);
            const std::optional<std::string> file = data_file_of(text.c_str());
            ASSERT_TRUE(file.has_value()) << text;
            // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text
            // is compared.
            EXPECT_EQ(text.substr(text.find_last_of("/\\") + 1), data->Attribute("name"));
            EXPECT_EQ(targets.count(data->Attribute("target")), 1U) << text;
            data_of_file[*file].insert(data->Attribute("name"));
            ++entries;
        }
    }
    // Without an entry the loops below would check nothing and the test would still pass.
    EXPECT_GT(entries, 0U);
    for (const auto& [file, names] : data_of_file) {
        std::vector<osd_reader::Data> read;
        ASSERT_TRUE(osd_reader::read(test_support::read_file(folder / file), read)) << file;
        std::set<std::string> in_file;
        for (const osd_reader::Data& data : read) {
            in_file.insert(data.name);
            EXPECT_FALSE(data.offsets.empty()) << data.name;
        }
        // Equal sets mean that no slider names a missing data and that no data in the file goes
        // unused.
        EXPECT_EQ(in_file, names) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleProjectTest,
                         ::testing::Values("ExampleBody.osp", "ExampleCloak.osp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows no dot in a test's name, so the four characters
                             // of the extension go: "ExampleBody.osp" becomes "ExampleBody".
                             const std::string file = info.param;
                             return file.substr(0, file.size() - 4);
                         });

}  // namespace
