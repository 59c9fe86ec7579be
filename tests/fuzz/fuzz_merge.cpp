// Fuzz target: each input is two project files, two outfit names and, where
// given, the output file as it was before, run through load, lookup, merge
// and save as the tool runs them.
//
// Input layout:
//   outfit_1 LF outfit_2 LF osp_1 bytes [LF %% LF osp_2 bytes [LF %% LF output bytes]]
// Without the separator line both inputs are the same file; without the
// second one the output file does not exist yet.
//
// Invariants, checked on every input: no crash and no sanitizer report; when
// both outfits are found and the save succeeds, the written file loads
// again, its last outfit of the display name begins with the four header
// elements, holds as many shapes as both source sets together and is
// weighted unless neither source set is, every outfit that the output file
// held before is still there, in its order, but the one that the merged
// outfit replaced, and the shape and slider settings lines of the warnings
// that the save gave, which a run prints, are those that a model of
// BodySlide's loader (tests/support/bodyslide_loader.h) gives for the two
// outfits and the written merge; where the save refuses, the output file is
// as it was, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/reports.h"
#include "project/merge.h"
#include "project/merge_warnings.h"
#include "project/output_project.h"
#include "project/project_document.h"
#include "support/bodyslide_loader.h"

namespace {

namespace fs = std::filesystem;
using test_support::bodyslide_builds_weights;

const char* const display_name = "Fuzzed & \"merged\" <set>";

struct Scratch {
    fs::path folder;
    std::string osp_1, osp_2, output;
};

// The SliderSet children of the first SliderSetInfo of `document`.
std::vector<const tinyxml2::XMLElement*> sets_of(const tinyxml2::XMLDocument& document) {
    std::vector<const tinyxml2::XMLElement*> sets;
    const tinyxml2::XMLElement* root = document.FirstChildElement("SliderSetInfo");
    for (const tinyxml2::XMLElement* set = root == nullptr ? nullptr
                                                           : root->FirstChildElement("SliderSet");
         set != nullptr; set = set->NextSiblingElement("SliderSet")) {
        sets.push_back(set);
    }
    return sets;
}

std::vector<std::string> printed(const std::vector<const tinyxml2::XMLElement*>& sets) {
    std::vector<std::string> texts;
    for (const tinyxml2::XMLElement* set : sets) {
        tinyxml2::XMLPrinter printer(nullptr, true);
        set->Accept(&printer);
        texts.emplace_back(printer.CStr());
    }
    return texts;
}

// The place of the last of `sets` named `name`, or sets.size().
std::size_t last_named(const std::vector<const tinyxml2::XMLElement*>& sets, const char* name) {
    std::size_t found = sets.size();
    for (std::size_t at = 0; at < sets.size(); ++at) {
        const char* set_name = sets[at]->Attribute("name");
        if (set_name != nullptr && std::string_view(set_name) == name) {
            found = at;
        }
    }
    return found;
}

const Scratch& scratch() {
    static const Scratch paths = [] {
        fs::path folder =
            fs::temp_directory_path() / ("quorvel-fuzz-" + std::to_string(std::random_device()()));
        fs::create_directories(folder);
        return Scratch{folder, (folder / "1.osp").string(), (folder / "2.osp").string(),
                       (folder / "merged.osp").string()};
    }();
    return paths;
}

// Registered once the scratch paths exist, so that it runs before they are
// destroyed at exit.
void remove_scratch() {
    std::error_code ignored;
    fs::remove_all(scratch().folder, ignored);
}

void write_whole(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::abort();
    }
}

// Takes the text up to the next line feed off the front of `input`.
std::string take_line(std::string_view& input) {
    std::size_t end = input.find('\n');
    std::string line(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

int count_children(const tinyxml2::XMLElement& parent, const char* name) {
    int count = 0;
    for (const tinyxml2::XMLElement* child = parent.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name)) {
        ++count;
    }
    return count;
}

void check(bool invariant) {
    if (!invariant) {
        std::abort();
    }
}

// `before` is the output file as it was, where it was a project; `warnings`
// are the run's.
void check_written_project(const tinyxml2::XMLElement& set_1, const tinyxml2::XMLElement& set_2,
                           const tinyxml2::XMLDocument* before,
                           const std::vector<std::string>& warnings) {
    const char* output = scratch().output.c_str();
    tinyxml2::XMLDocument reloaded(true, tinyxml2::PRESERVE_WHITESPACE);
    Reason reason;
    check(load_project(reloaded, output, reason));
    const std::vector<const tinyxml2::XMLElement*> sets = sets_of(reloaded);
    const std::size_t merged_at = last_named(sets, display_name);
    check(merged_at < sets.size());
    const tinyxml2::XMLElement* merged = sets[merged_at];
    if (before != nullptr) {
        std::vector<const tinyxml2::XMLElement*> kept = sets_of(*before);
        const std::size_t replaced = last_named(kept, display_name);
        if (replaced < kept.size()) {
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(replaced));
        }
        std::vector<const tinyxml2::XMLElement*> others = sets;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(merged_at));
        check(printed(others) == printed(kept));
    }
    const char* header[] = {"DataFolder", "SourceFile", "OutputPath", "OutputFile"};
    const tinyxml2::XMLElement* child = merged->FirstChildElement();
    for (const char* name : header) {
        check(child != nullptr && std::string_view(child->Name()) == name);
        child = child->NextSiblingElement();
    }
    check(count_children(*merged, "Shape") ==
          count_children(set_1, "Shape") + count_children(set_2, "Shape"));
    check(bodyslide_builds_weights(*merged) ==
          (bodyslide_builds_weights(set_1) || bodyslide_builds_weights(set_2)));
    check(test_support::settings_lines_of(warnings) ==
          test_support::expected_settings_lines(set_1, set_2, *merged));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    scratch();
    std::atexit(remove_scratch);
    return 0;
}

namespace {

// Takes the bytes up to the next separator line off the front of `input`,
// or all of them.
std::string_view take_part(std::string_view& input, bool& found) {
    const std::string_view separator = "\n%%\n";
    const std::size_t split = input.find(separator);
    found = split != std::string_view::npos;
    std::string_view part = input.substr(0, split);
    input.remove_prefix(found ? split + separator.size() : input.size());
    return part;
}

std::string read_whole(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.append(buffer, read);
        }
        (void)std::fclose(file);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string outfit_1 = take_line(input);
    std::string outfit_2 = take_line(input);
    bool second = false;
    bool third = false;
    std::string_view osp_1 = take_part(input, second);
    std::string_view osp_2 = second ? take_part(input, third) : osp_1;
    const Scratch& paths = scratch();
    write_whole(paths.osp_1, osp_1);
    write_whole(paths.osp_2, osp_2);
    std::remove(paths.output.c_str());
    // The output as it was, and the project it held, where it was one.
    std::unique_ptr<tinyxml2::XMLDocument> before;
    if (third) {
        write_whole(paths.output, input);
        before = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
        if (before->Parse(input.data(), input.size()) != tinyxml2::XML_SUCCESS) {
            before.reset();
        }
    }

    RunSettings settings{paths.osp_1.c_str(), outfit_1.c_str(), paths.osp_2.c_str(),
                         outfit_2.c_str(),    "mesh.nif",       paths.output.c_str(),
                         "data & folder",     "meshes\\out",    "out",
                         display_name};
    SourceOutfits sources;
    Failure failure;
    if (!load_source_outfits(sources, settings, failure)) {
        check(failure.kind != Failure::Kind::none);
        return 0;
    }
    // The run's own warnings, which it prints.
    const MergedOutfit merged = merge_outfits(*sources.set_1, *sources.set_2);
    const std::vector<std::string> warnings = warning_lines(merge_warnings(merged));
    if (!build_output_project(merged, settings, {}, failure)) {
        // Only an output that is there and not a project of version 1 is
        // refused, and it is left as it was.
        check(third && failure.kind != Failure::Kind::unwritable &&
              read_whole(paths.output) == input);
        return 0;
    }
    check_written_project(*sources.set_1, *sources.set_2, before.get(), warnings);
    return 0;
}
