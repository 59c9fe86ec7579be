// Fuzz target: each input is two project files and two outfit names, run
// through load, lookup, merge and save as the tool runs them.
//
// Input layout:
//   outfit_1 LF outfit_2 LF osp_1 bytes [LF %% LF osp_2 bytes]
// Without the separator line both inputs are the same file.
//
// Invariants, checked on every input: no crash and no sanitizer report, and
// when both outfits are found the save succeeds, and the written file loads
// again, holds the merged outfit under its display name, begins with the four
// header elements, holds as many shapes as both source sets together and is
// weighted unless neither source set is; and an outfit merged with itself
// gives no warning.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"
#include "support/bodyslide_loader.h"

namespace {

namespace fs = std::filesystem;
using test_support::bodyslide_builds_weights;

const char* const display_name = "Fuzzed & \"merged\" <set>";

struct Scratch {
    fs::path folder;
    std::string osp_1, osp_2, output;
};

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

void check_written_project(int expected_shapes, bool expected_weighted) {
    const char* output = scratch().output.c_str();
    tinyxml2::XMLDocument reloaded(true, tinyxml2::PRESERVE_WHITESPACE);
    check(load_project(reloaded, output, 1));
    const tinyxml2::XMLElement* merged = find_outfit(reloaded, display_name, output, 1);
    check(merged != nullptr);
    const char* header[] = {"DataFolder", "SourceFile", "OutputPath", "OutputFile"};
    const tinyxml2::XMLElement* child = merged->FirstChildElement();
    for (const char* name : header) {
        check(child != nullptr && std::string_view(child->Name()) == name);
        child = child->NextSiblingElement();
    }
    check(count_children(*merged, "Shape") == expected_shapes);
    check(bodyslide_builds_weights(*merged) == expected_weighted);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The routines report on standard output; the fuzzer speaks on stderr.
#ifdef _WIN32
    const char* const nowhere = "NUL";
#else
    const char* const nowhere = "/dev/null";
#endif
    if (std::freopen(nowhere, "w", stdout) == nullptr) {
        std::abort();
    }
    scratch();
    std::atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string outfit_1 = take_line(input);
    std::string outfit_2 = take_line(input);
    std::string_view osp_1 = input;
    std::string_view osp_2 = input;
    const std::string_view separator = "\n%%\n";
    std::size_t split = input.find(separator);
    if (split != std::string_view::npos) {
        osp_1 = input.substr(0, split);
        osp_2 = input.substr(split + separator.size());
    }
    const Scratch& paths = scratch();
    write_whole(paths.osp_1, osp_1);
    write_whole(paths.osp_2, osp_2);
    std::remove(paths.output.c_str());

    RunSettings settings{paths.osp_1.c_str(), outfit_1.c_str(), paths.osp_2.c_str(),
                         outfit_2.c_str(),    "mesh.nif",       paths.output.c_str(),
                         "data & folder",     "meshes\\out",    "out",
                         display_name};
    SourceOutfits sources;
    if (!load_source_outfits(sources, settings)) {
        return 0;
    }
    // An outfit merged with itself builds as it did alone.
    const std::vector<std::string> warnings = merge_warnings(*sources.set_1, *sources.set_2);
    check(!(osp_1 == osp_2 && outfit_1 == outfit_2) || warnings.empty());
    check(build_output_project(*sources.set_1, *sources.set_2, settings));
    check_written_project(
        count_children(*sources.set_1, "Shape") + count_children(*sources.set_2, "Shape"),
        bodyslide_builds_weights(*sources.set_1) || bodyslide_builds_weights(*sources.set_2));
    return 0;
}
