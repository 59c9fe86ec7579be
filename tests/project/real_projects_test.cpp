// Merges of project files written by modders and their tools, checked for
// what the merged outfit must hold rather than against stored output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "project/project.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::print_compact;

std::vector<fs::path> real_project_files() {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(QUORVEL_REAL_OSP_DIR, error)) {
        if (entry.path().extension() == ".osp") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> printed_children(const tinyxml2::XMLElement& parent, const char* name) {
    std::vector<std::string> printed;
    for (const tinyxml2::XMLElement* child = parent.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name)) {
        printed.push_back(print_compact(*child));
    }
    return printed;
}

// What a merged outfit must hold of its sources: every shape, one slider per
// name with the attributes of the first of that name, and every Data entry
// of every slider of that name, in source order.
struct Expected {
    std::vector<std::string> shapes;
    std::vector<std::string> slider_names;
    std::map<std::string, std::string> slider_start_tags;
    std::map<std::string, std::vector<std::string>> slider_data;
};

std::string name_of(const tinyxml2::XMLElement& slider) {
    const char* name = slider.Attribute("name");
    EXPECT_NE(name, nullptr) << "these files name every slider";
    return name == nullptr ? std::string() : name;
}

std::string start_tag(const tinyxml2::XMLElement& element) {
    std::string tag = element.Name();
    for (const tinyxml2::XMLAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        tag += std::string(" ") + attribute->Name() + "=" + attribute->Value();
    }
    return tag;
}

void add_source(const tinyxml2::XMLElement& source_set, Expected& expected) {
    for (const std::string& shape : printed_children(source_set, "Shape")) {
        expected.shapes.push_back(shape);
    }
    for (const tinyxml2::XMLElement* slider = source_set.FirstChildElement("Slider");
         slider != nullptr; slider = slider->NextSiblingElement("Slider")) {
        std::string name = name_of(*slider);
        if (expected.slider_start_tags.emplace(name, start_tag(*slider)).second) {
            expected.slider_names.push_back(name);
        }
        for (const std::string& data : printed_children(*slider, "Data")) {
            expected.slider_data[name].push_back(data);
        }
    }
}

class RealProjectsTest : public test_support::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        files = real_project_files();
        if (files.empty()) {
            GTEST_SKIP() << "no real project files in " << QUORVEL_REAL_OSP_DIR;
        }
    }

    // Merges the first outfit of each file and checks the reloaded output.
    void merge_and_check(const fs::path& file_1, const fs::path& file_2) {
        SCOPED_TRACE(file_1.filename().string() + " + " + file_2.filename().string());
        tinyxml2::XMLDocument project_1(true, tinyxml2::PRESERVE_WHITESPACE);
        tinyxml2::XMLDocument project_2(true, tinyxml2::PRESERVE_WHITESPACE);
        ASSERT_TRUE(load_project(project_1, file_1.string().c_str(), 1));
        ASSERT_TRUE(load_project(project_2, file_2.string().c_str(), 2));
        const tinyxml2::XMLElement* set_1 = first_outfit(project_1, file_1);
        const tinyxml2::XMLElement* set_2 = first_outfit(project_2, file_2);
        if (set_1 == nullptr || set_2 == nullptr) {
            return;
        }
        std::string output = path_of("merged.osp");
        RunSettings settings{
            "1.osp",        "1",      "2.osp",          "2",      "Merged.nif",
            output.c_str(), "Merged", "meshes\\merged", "merged", "Merged & Co. – Ärmel"};
        ::testing::internal::CaptureStdout();
        bool saved = build_output_project(*set_1, *set_2, settings);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Success\n");
        ASSERT_TRUE(saved);

        Expected expected;
        add_source(*set_1, expected);
        add_source(*set_2, expected);
        tinyxml2::XMLDocument reloaded(true, tinyxml2::PRESERVE_WHITESPACE);
        ASSERT_TRUE(load_project(reloaded, output.c_str(), 1));
        const tinyxml2::XMLElement* merged =
            find_outfit(reloaded, settings.display_name, output.c_str(), 1);
        ASSERT_NE(merged, nullptr);
        check_merged(*merged, expected);
    }

    const tinyxml2::XMLElement* first_outfit(const tinyxml2::XMLDocument& project,
                                             const fs::path& file) {
        const tinyxml2::XMLElement* root = project.FirstChildElement("SliderSetInfo");
        if (root == nullptr) {
            // A template whose root is a bare SliderSet.
            ::testing::internal::CaptureStdout();
            EXPECT_EQ(find_outfit(project, "", file.string().c_str(), 1), nullptr);
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No SliderSetInfo tag in osp_1\n");
            return nullptr;
        }
        const char* name = root->FirstChildElement("SliderSet")->Attribute("name");
        const tinyxml2::XMLElement* set = find_outfit(project, name, file.string().c_str(), 1);
        EXPECT_EQ(set, root->FirstChildElement("SliderSet"));
        return set;
    }

    static void check_merged(const tinyxml2::XMLElement& merged, const Expected& expected) {
        const char* header[] = {"DataFolder", "SourceFile", "OutputPath", "OutputFile"};
        const tinyxml2::XMLElement* child = merged.FirstChildElement();
        for (const char* name : header) {
            ASSERT_NE(child, nullptr);
            EXPECT_STREQ(child->Name(), name);
            child = child->NextSiblingElement();
        }
        std::vector<std::string> shapes = printed_children(merged, "Shape");
        std::vector<std::string> expected_shapes = expected.shapes;
        std::sort(shapes.begin(), shapes.end());
        std::sort(expected_shapes.begin(), expected_shapes.end());
        EXPECT_EQ(shapes, expected_shapes);

        std::vector<std::string> names;
        for (const tinyxml2::XMLElement* slider = merged.FirstChildElement("Slider");
             slider != nullptr; slider = slider->NextSiblingElement("Slider")) {
            std::string name = name_of(*slider);
            names.push_back(name);
            EXPECT_EQ(start_tag(*slider), expected.slider_start_tags.at(name));
            auto data = expected.slider_data.find(name);
            EXPECT_EQ(printed_children(*slider, "Data"), data == expected.slider_data.end()
                                                             ? std::vector<std::string>{}
                                                             : data->second)
                << "slider " << name;
        }
        EXPECT_EQ(names, expected.slider_names);
    }

    std::vector<fs::path> files;
};

TEST_F(RealProjectsTest, EachFileMergedWithTheNextHoldsWhatBothHeld) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        merge_and_check(files[i], files[(i + 1) % files.size()]);
    }
}

TEST_F(RealProjectsTest, EachFileMergedWithItselfFoldsEverySlider) {
    for (const fs::path& file : files) {
        merge_and_check(file, file);
    }
}

}  // namespace
