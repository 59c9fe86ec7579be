// Loading project files and finding an outfit in them.
#include <cstdio>
#include <cstring>

#include "project.h"

bool load_project(tinyxml2::XMLDocument& document, const char* path, int input_number) {
    if (document.LoadFile(path) == tinyxml2::XML_SUCCESS) {
        return true;
    }
    // Every kind of failure, from a missing file to a nesting limit, is one
    // message: the library's own error text is not shown.
    std::printf("Error loading osp_%d (%s)\n", input_number, path);
    return false;
}

const tinyxml2::XMLElement* find_outfit(const tinyxml2::XMLDocument& document,
                                        const char* outfit_name, const char* path,
                                        int input_number) {
    const tinyxml2::XMLElement* root = document.FirstChildElement("SliderSetInfo");
    if (root == nullptr) {
        std::printf("No SliderSetInfo tag in osp_%d\n", input_number);
        return nullptr;
    }
    const char* version = root->Attribute("version");
    if (version == nullptr) {
        std::printf("osp_%d has no SliderSetInfo version\n", input_number);
        return nullptr;
    }
    // Compared as a string: "1.0", "01" and " 1" are other versions.
    if (std::strcmp(version, "1") != 0) {
        std::printf("osp_%d has unsupported SliderSetInfo version (version is %s)\n", input_number,
                    version);
        return nullptr;
    }
    for (const tinyxml2::XMLElement* candidate = root->FirstChildElement("SliderSet");
         candidate != nullptr; candidate = candidate->NextSiblingElement()) {
        if (std::strcmp(candidate->Name(), "SliderSet") != 0) {
            continue;
        }
        // A set without a name matches no outfit name, not even the empty one.
        const char* name = candidate->Attribute("name");
        if (name != nullptr && std::strcmp(name, outfit_name) == 0) {
            return candidate;
        }
    }
    std::printf("outfit_%d (%s) not found in osp_%d (%s)\n", input_number, outfit_name,
                input_number, path);
    return nullptr;
}

bool load_source_outfits(SourceOutfits& outfits, const RunSettings& settings) {
    if (!load_project(outfits.project_1, settings.osp_1, 1) ||
        !load_project(outfits.project_2, settings.osp_2, 2)) {
        return false;
    }
    outfits.set_1 = find_outfit(outfits.project_1, settings.outfit_1, settings.osp_1, 1);
    if (outfits.set_1 == nullptr) {
        return false;
    }
    outfits.set_2 = find_outfit(outfits.project_2, settings.outfit_2, settings.osp_2, 2);
    return outfits.set_2 != nullptr;
}

std::size_t count_sliders(const tinyxml2::XMLElement& set) {
    std::size_t count = 0;
    for (const tinyxml2::XMLElement* slider = set.FirstChildElement("Slider"); slider != nullptr;
         slider = slider->NextSiblingElement("Slider")) {
        ++count;
    }
    return count;
}

bool generates_weights(const tinyxml2::XMLElement& set) {
    const tinyxml2::XMLElement* output_file = set.FirstChildElement("OutputFile");
    return output_file == nullptr || output_file->BoolAttribute("GenWeights", true);
}
