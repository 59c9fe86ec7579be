// Merges of project files written by modders and their tools, checked for
// what the merged outfit must hold rather than against stored output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/reports.h"
#include "project/output_project.h"
#include "project/project_document.h"
#include "support/bodyslide_loader.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::bodyslide_builds_weights;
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

// A slider's settings as BodySlide's loader takes them: its values from
// `small` and `big` in a weighted outfit and from `default`, for both, in one
// built without weights; every other attribute as it stands.
struct SliderSettings {
    std::string other_attributes;
    float small = 0;
    float big = 0;

    bool operator==(const SliderSettings& other) const {
        return other_attributes == other.other_attributes && small == other.small &&
               big == other.big;
    }
};

std::ostream& operator<<(std::ostream& out, const SliderSettings& settings) {
    return out << settings.other_attributes << " small " << settings.small << " big "
               << settings.big;
}

SliderSettings settings_of(const tinyxml2::XMLElement& slider, bool weighted) {
    SliderSettings settings;
    for (const tinyxml2::XMLAttribute* attribute = slider.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        std::string name = attribute->Name();
        if (name != "small" && name != "big") {
            settings.other_attributes += " " + name + "=" + attribute->Value();
        }
    }
    settings.small = slider.FloatAttribute(weighted ? "small" : "default");
    settings.big = slider.FloatAttribute(weighted ? "big" : "default");
    return settings;
}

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

// The first slider of a name, which gives the merged slider its settings.
struct FirstSlider {
    std::string start_tag;
    SliderSettings settings;
    bool weighted;  // its outfit's rule
};

// What a merged outfit must hold of its sources: every shape, one slider per
// name with the settings of the first of that name, and every Data entry of
// every slider of that name, in source order; and GenWeights "false" only
// when neither outfit is weighted.
struct Expected {
    bool weighted = false;
    std::vector<std::string> shapes;
    std::vector<std::string> slider_names;
    std::map<std::string, FirstSlider> first_sliders;
    std::map<std::string, std::vector<std::string>> slider_data;
};

void add_source(const tinyxml2::XMLElement& source_set, Expected& expected) {
    const bool weighted = bodyslide_builds_weights(source_set);
    expected.weighted = expected.weighted || weighted;
    // Each shape goes in front of those already merged: each outfit's in
    // reverse, the second outfit's first.
    for (const std::string& shape : printed_children(source_set, "Shape")) {
        expected.shapes.insert(expected.shapes.begin(), shape);
    }
    for (const tinyxml2::XMLElement* slider = source_set.FirstChildElement("Slider");
         slider != nullptr; slider = slider->NextSiblingElement("Slider")) {
        std::string name = name_of(*slider);
        FirstSlider first{start_tag(*slider), settings_of(*slider, weighted), weighted};
        if (expected.first_sliders.emplace(name, first).second) {
            expected.slider_names.push_back(name);
        }
        for (const std::string& data : printed_children(*slider, "Data")) {
            expected.slider_data[name].push_back(data);
        }
    }
}

// The names of the outfits in `file`, in document order: none for a file
// without a SliderSetInfo root.
std::vector<std::string> outfit_names(const fs::path& file) {
    tinyxml2::XMLDocument project(true, tinyxml2::PRESERVE_WHITESPACE);
    std::vector<std::string> names;
    EXPECT_EQ(project.LoadFile(file.string().c_str()), tinyxml2::XML_SUCCESS) << file;
    const tinyxml2::XMLElement* root = project.FirstChildElement("SliderSetInfo");
    for (const tinyxml2::XMLElement* set = root == nullptr ? nullptr
                                                           : root->FirstChildElement("SliderSet");
         set != nullptr; set = set->NextSiblingElement("SliderSet")) {
        names.emplace_back(set->Attribute("name"));
    }
    return names;
}

class RealProjectsTest : public test_support::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        files = real_project_files();
        if (files.empty()) {
            GTEST_SKIP() << "no real project files in " << QUORVEL_REAL_OSP_DIR
                         << ": they are kept beside the repository, not in it";
        }
    }

    // Merges the first outfit of each file; a file without outfits (a
    // template whose root is a bare SliderSet) is refused with its message.
    void merge_first_outfits(const fs::path& file_1, const fs::path& file_2) {
        std::vector<std::string> names_1 = outfit_names(file_1);
        std::vector<std::string> names_2 = outfit_names(file_2);
        if (names_1.empty() || names_2.empty()) {
            expect_refused(names_1.empty() ? file_1 : file_2);
            return;
        }
        merge_and_check(file_1, names_1.front(), file_2, names_2.front());
    }

    // Merges the two outfits as a run does and checks the reloaded output.
    void merge_and_check(const fs::path& file_1, const std::string& outfit_1,
                         const fs::path& file_2, const std::string& outfit_2) {
        SCOPED_TRACE(file_1.filename().string() + " (" + outfit_1 + ") + " +
                     file_2.filename().string() + " (" + outfit_2 + ")");
        std::string path_1 = file_1.string();
        std::string path_2 = file_2.string();
        std::string output = path_of("merged.osp");
        RunSettings settings{
            path_1.c_str(), outfit_1.c_str(),      path_2.c_str(), outfit_2.c_str(),
            "Merged.nif",   output.c_str(),        "Merged",       "meshes\\merged",
            "merged",       "Merged & Co. – Ärmel"};
        SourceOutfits sources;
        Failure failure;
        ASSERT_TRUE(load_source_outfits(sources, settings, failure))
            << static_cast<int>(failure.kind) << " " << reason_text(failure.reason);
        save_and_check(*sources.set_1, *sources.set_2);
    }

    // Saves the merge of the two outfits as a run does and checks the
    // reloaded output: what it holds, and the shape and slider settings
    // lines, as BodySlide reads the originals and the merge.
    void save_and_check(const tinyxml2::XMLElement& set_1, const tinyxml2::XMLElement& set_2) {
        std::string output = path_of("merged.osp");
        std::remove(output.c_str());
        RunSettings settings{"",           "",
                             "",           "",
                             "Merged.nif", output.c_str(),
                             "Merged",     "meshes\\merged",
                             "merged",     "Merged & Co. – Ärmel"};
        Failure failure;
        ASSERT_TRUE(build_output_project(merge_outfits(set_1, set_2), settings, {}, failure))
            << reason_text(failure.reason);

        Expected expected;
        add_source(set_1, expected);
        add_source(set_2, expected);
        RunSettings reload = settings;
        reload.osp_1 = reload.osp_2 = output.c_str();
        reload.outfit_1 = reload.outfit_2 = settings.display_name;
        SourceOutfits merged;
        ASSERT_TRUE(load_source_outfits(merged, reload, failure)) << reason_text(failure.reason);
        check_merged(*merged.set_1, expected);
        EXPECT_EQ(test_support::settings_lines_of(test_support::merge_warnings(set_1, set_2)),
                  test_support::expected_settings_lines(set_1, set_2, *merged.set_1));
    }

    // A file without a SliderSetInfo root is refused, as the first input.
    void expect_refused(const fs::path& file) {
        std::string path = file.string();
        std::string output = path_of("merged.osp");
        RunSettings settings{path.c_str(),   "",       path.c_str(), "",       "Merged.nif",
                             output.c_str(), "Merged", "meshes",     "merged", "Merged"};
        SourceOutfits sources;
        Failure failure;
        EXPECT_FALSE(load_source_outfits(sources, settings, failure));
        EXPECT_EQ(failure.kind, Failure::Kind::no_root);
        EXPECT_EQ(failure.file, ProjectFile::osp_1);
    }

    static void check_merged(const tinyxml2::XMLElement& merged, const Expected& expected) {
        const char* header[] = {"DataFolder", "SourceFile", "OutputPath", "OutputFile"};
        const tinyxml2::XMLElement* child = merged.FirstChildElement();
        for (const char* name : header) {
            ASSERT_NE(child, nullptr);
            EXPECT_STREQ(child->Name(), name);
            child = child->NextSiblingElement();
        }
        EXPECT_STREQ(merged.FirstChildElement("OutputFile")->Attribute("GenWeights"),
                     expected.weighted ? "true" : "false");
        EXPECT_EQ(printed_children(merged, "Shape"), expected.shapes);

        std::vector<std::string> names;
        for (const tinyxml2::XMLElement* slider = merged.FirstChildElement("Slider");
             slider != nullptr; slider = slider->NextSiblingElement("Slider")) {
            std::string name = name_of(*slider);
            names.push_back(name);
            const FirstSlider& first = expected.first_sliders.at(name);
            EXPECT_EQ(settings_of(*slider, expected.weighted), first.settings) << "slider " << name;
            if (first.weighted == expected.weighted) {
                EXPECT_EQ(start_tag(*slider), first.start_tag);
            }
            auto data = expected.slider_data.find(name);
            EXPECT_EQ(printed_children(*slider, "Data"), data == expected.slider_data.end()
                                                             ? std::vector<std::string>{}
                                                             : data->second)
                << "slider " << name;
        }
        EXPECT_EQ(names, expected.slider_names);
    }

    fs::path file_named(const char* name) const {
        for (const fs::path& file : files) {
            if (file.filename() == name) {
                return file;
            }
        }
        ADD_FAILURE() << "no " << name << " in " << QUORVEL_REAL_OSP_DIR;
        return {};
    }

    std::vector<fs::path> files;
};

TEST_F(RealProjectsTest, EachFileMergedWithTheNextHoldsWhatBothHeld) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        merge_first_outfits(files[i], files[(i + 1) % files.size()]);
    }
}

// Every pair of the files' first outfits, each file with itself too: the
// shape and slider settings lines are those of BodySlide's reading. Each
// file is loaded once.
TEST_F(RealProjectsTest, EveryPairWarnsWhereBodySlideReadsTheMergeOtherwise) {
    std::vector<std::unique_ptr<tinyxml2::XMLDocument>> projects;
    std::vector<const tinyxml2::XMLElement*> first_outfits;
    for (const fs::path& file : files) {
        projects.push_back(
            std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE));
        ASSERT_EQ(projects.back()->LoadFile(file.string().c_str()), tinyxml2::XML_SUCCESS);
        const tinyxml2::XMLElement* root = projects.back()->FirstChildElement("SliderSetInfo");
        if (const tinyxml2::XMLElement* set =
                root == nullptr ? nullptr : root->FirstChildElement("SliderSet")) {
            first_outfits.push_back(set);
        }
    }
    for (const tinyxml2::XMLElement* set_1 : first_outfits) {
        for (const tinyxml2::XMLElement* set_2 : first_outfits) {
            SCOPED_TRACE(std::string(set_1->Attribute("name")) + " + " + set_2->Attribute("name"));
            save_and_check(*set_1, *set_2);
        }
    }
}

// Every outfit of a collection with itself: a real outfit has no slider
// whose first of a name lacks Data, nor two Shape entries of one name that
// differ, so BodySlide reads it merged with itself as it read it.
TEST_F(RealProjectsTest, EveryOutfitMergedWithItselfGivesNoWarning) {
    for (const fs::path& file : files) {
        tinyxml2::XMLDocument project(true, tinyxml2::PRESERVE_WHITESPACE);
        ASSERT_EQ(project.LoadFile(file.string().c_str()), tinyxml2::XML_SUCCESS) << file;
        const tinyxml2::XMLElement* root = project.FirstChildElement("SliderSetInfo");
        for (const tinyxml2::XMLElement* set =
                 root == nullptr ? nullptr : root->FirstChildElement("SliderSet");
             set != nullptr; set = set->NextSiblingElement("SliderSet")) {
            EXPECT_EQ(test_support::merge_warnings(*set, *set), std::vector<std::string>{})
                << file.filename() << " (" << set->Attribute("name") << ")";
        }
    }
}

// The two Nova boots share every slider and shape name, but not every diff:
// the lines were worked out from the two files by the rules alone.
TEST_F(RealProjectsTest, TheTwoNovaBootsWarnOfEachTargetAndDataNameBuiltOtherwise) {
    const std::string pair =
        "Nova_[Thin_Socks_&_Short_Boots].osp+"
        "Nova_[Thin_Socks_&_Short_Boots_]_[III].osp";
    std::vector<std::string> expected;
    std::ifstream lines(std::string(QUORVEL_TEST_DATA_DIR) + "/expected/" + pair + ".warnings");
    ASSERT_TRUE(lines.good());
    for (std::string line; std::getline(lines, line);) {
        expected.push_back(line);
    }
    ASSERT_EQ(expected.size(), 64U);

    std::string path_1 = file_named("Nova_[Thin_Socks_&_Short_Boots].osp").string();
    std::string path_2 = file_named("Nova_[Thin_Socks_&_Short_Boots_]_[III].osp").string();
    RunSettings settings{path_1.c_str(),
                         "Nova [Thin Socks & Short Boots]",
                         path_2.c_str(),
                         "Nova [Thin Socks & Short Boots ] [III]",
                         "",
                         "",
                         "",
                         "",
                         "",
                         ""};
    SourceOutfits sources;
    Failure failure;
    ASSERT_TRUE(load_source_outfits(sources, settings, failure)) << reason_text(failure.reason);
    EXPECT_EQ(test_support::merge_warnings(*sources.set_1, *sources.set_2), expected);
}

// Apron Damaged is built without weights, its sliders valued by `default`;
// the Goma file holds one such set (1CBBE Goma Rings) among weighted ones.
TEST_F(RealProjectsTest, ANonWeightedOutfitMergedWithEveryOutfitOfAFileInBothOrders) {
    const fs::path apron = file_named("Apron Damaged.osp");
    const fs::path goma = file_named("1CBBE_Goma_BikiniSet.osp");
    std::vector<std::string> goma_outfits = outfit_names(goma);
    ASSERT_NE(std::find(goma_outfits.begin(), goma_outfits.end(), "1CBBE Goma Rings"),
              goma_outfits.end());
    for (const std::string& outfit : goma_outfits) {
        merge_and_check(apron, "Apron Damaged", goma, outfit);
        merge_and_check(goma, outfit, apron, "Apron Damaged");
    }
}

TEST_F(RealProjectsTest, TwoNonWeightedOutfitsStayNonWeightedWithTheirDefaults) {
    const fs::path apron = file_named("Apron Damaged.osp");
    merge_and_check(apron, "Apron Damaged", file_named("1CBBE_Goma_BikiniSet.osp"),
                    "1CBBE Goma Rings");
    const std::string written = test_support::read_file(path_of("merged.osp"));
    EXPECT_NE(written.find("<OutputFile GenWeights=\"false\">merged</OutputFile>"),
              std::string::npos);
    EXPECT_NE(written.find("<Slider name=\"Breasts\" invert=\"true\" default=\"100\">"),
              std::string::npos);
    EXPECT_EQ(written.find(" small="), std::string::npos);
}

}  // namespace
