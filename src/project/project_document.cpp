// Loading project files and finding an outfit in them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "project.h"
#include "replace/replace_file.h"

namespace {

// What TinyXML-2 found wrong, in the words of someone who edits the file by
// hand; the line number goes in front.
const char* parse_error_words(tinyxml2::XMLError error) {
    switch (error) {
        case tinyxml2::XML_ERROR_EMPTY_DOCUMENT:
            return "the file holds no XML: it is empty, or white space alone";
        case tinyxml2::XML_ERROR_MISMATCHED_ELEMENT:
            return "the element that starts here has no end tag, or one of another name";
        case tinyxml2::XML_ERROR_PARSING_ELEMENT:
            return "an element is not closed, or its tag is not well formed";
        case tinyxml2::XML_ERROR_PARSING_ATTRIBUTE:
            return "an attribute is not well formed, or written twice in one tag";
        case tinyxml2::XML_ERROR_PARSING_TEXT:
            return "text that no markup follows, or text that is not well formed";
        case tinyxml2::XML_ERROR_PARSING_CDATA:
            return "a CDATA section is not closed";
        case tinyxml2::XML_ERROR_PARSING_COMMENT:
            return "a comment is not closed";
        case tinyxml2::XML_ERROR_PARSING_DECLARATION:
            return "a declaration (<?...?>) is not closed, or stands after other content";
        case tinyxml2::XML_ERROR_PARSING_UNKNOWN:
            return "a <!...> tag is not closed";
        case tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED:
            return "elements are nested too deeply: 99 levels or more";
        case tinyxml2::XML_ERROR_PARSING:
        default:
            return "the markup that starts here is not closed, or the file ends inside it";
    }
}

}  // namespace

bool load_document(tinyxml2::XMLDocument& document, std::FILE* file, std::string& reason) {
    errno = 0;
    const tinyxml2::XMLError result = document.LoadFile(file);
    if (result == tinyxml2::XML_SUCCESS) {
        return true;
    }
    if (result == tinyxml2::XML_ERROR_FILE_READ_ERROR) {
        reason = error_text(errno != 0 ? errno : EIO);
    } else if (result == tinyxml2::XML_ERROR_EMPTY_DOCUMENT) {
        reason = parse_error_words(result);
    } else {
        reason =
            "line " + std::to_string(document.ErrorLineNum()) + ": " + parse_error_words(result);
    }
    return false;
}

bool load_project(tinyxml2::XMLDocument& document, const char* path, int input_number) {
    std::string reason;
    if (std::FILE* file = open_for_reading(path)) {
        const bool loaded = load_document(document, file, reason);
        (void)std::fclose(file);
        if (loaded) {
            return true;
        }
    } else {
        reason = error_text(errno);
    }
    std::printf("Error loading osp_%d (%s)\n  %s\n", input_number, path, reason.c_str());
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
