// Loading project files and finding an outfit in them.
#include <algorithm>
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

// Why `document` did not load, the library having said `result`; `error`
// is the errno of a read that failed.
std::string why_not_loaded(const tinyxml2::XMLDocument& document, tinyxml2::XMLError result,
                           int error) {
    if (result == tinyxml2::XML_ERROR_FILE_READ_ERROR) {
        return error_text(error != 0 ? error : EIO);
    }
    if (result == tinyxml2::XML_ERROR_EMPTY_DOCUMENT) {
        return parse_error_words(result);
    }
    return "line " + std::to_string(document.ErrorLineNum()) + ": " + parse_error_words(result);
}

// Appended to a file's text, and found again as the document's last node
// only where the library read the text to its end.
const char* const end_mark = "quorvel: the end of the file";

}  // namespace

bool load_document(tinyxml2::XMLDocument& document, std::FILE* file, std::string& reason) {
    errno = 0;
    const tinyxml2::XMLError result = document.LoadFile(file);
    if (result == tinyxml2::XML_SUCCESS) {
        return true;
    }
    reason = why_not_loaded(document, result, errno);
    return false;
}

bool load_whole_document(tinyxml2::XMLDocument& document, std::FILE* file, std::string& reason) {
    std::string text;
    char buffer[1 << 16];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, read);
    }
    if (std::ferror(file) != 0) {
        reason = error_text(errno != 0 ? errno : EIO);
        return false;
    }
    // The mark after the file's own text: the last node of the document
    // where the library read that text to its end.
    const std::size_t length = text.size();
    text += "\n<!--";
    text += end_mark;
    text += "-->";
    if (document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS) {
        const tinyxml2::XMLNode* last = document.LastChild();
        if (last != nullptr && last->ToComment() != nullptr &&
            std::strcmp(last->Value(), end_mark) == 0) {
            const tinyxml2::XMLNode* before = last->PreviousSibling();
            if (before == nullptr || before->ToText() == nullptr) {
                document.DeleteNode(document.LastChild());
                return true;
            }
            // The file's text ends in text, which only the mark follows.
            reason = "line " + std::to_string(before->GetLineNum()) + ": " +
                     parse_error_words(tinyxml2::XML_ERROR_PARSING_TEXT);
            return false;
        }
    }
    // Read again without the mark, which may have closed what the file left
    // open, for the reason as the library gives it; where it reads the file
    // without an error, it stopped early.
    const tinyxml2::XMLError result = document.Parse(text.data(), length);
    if (result != tinyxml2::XML_SUCCESS) {
        reason = why_not_loaded(document, result, 0);
        return false;
    }
    const std::size_t nul = text.find('\0');
    if (nul < length) {
        const auto line =
            1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
        reason = "line " + std::to_string(line) +
                 ": a NUL byte, after which the XML library reads nothing: the rest of the file "
                 "would be lost";
    } else {
        reason =
            "an end tag at the top level that closes no element, after which the XML "
            "library reads nothing: the rest of the file would be lost";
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
                    printable(version).c_str());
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

std::string printable(const char* text) {
    std::string printed;
    for (const char* at = text; *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x20 || byte == 0x7f) {
            printed += "\\x";
            printed += "0123456789abcdef"[byte >> 4U];
            printed += "0123456789abcdef"[byte & 0xFU];
        } else {
            printed += *at;
        }
    }
    return printed;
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
