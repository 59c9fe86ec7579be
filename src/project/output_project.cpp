// Assembling the merged project and writing it to disk.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "project.h"
#include "replace_file.h"
#include "save_document.h"

namespace {

// The project document that the merged outfit goes into.
struct OutputProject {
    tinyxml2::XMLDocument document{true, tinyxml2::PRESERVE_WHITESPACE};
    tinyxml2::XMLElement* root = nullptr;
    // The set whose place the merged outfit takes; null: it goes last.
    tinyxml2::XMLElement* replaced_set = nullptr;
};

// The last SliderSet child of `root` named `name`: BodySlide shows the last of
// two sets of one name, so that is the outfit the user knows by it.
tinyxml2::XMLElement* last_set_named(tinyxml2::XMLElement& root, const char* name) {
    tinyxml2::XMLElement* found = nullptr;
    for (tinyxml2::XMLElement* set = root.FirstChildElement("SliderSet"); set != nullptr;
         set = set->NextSiblingElement("SliderSet")) {
        const char* set_name = set->Attribute("name");
        if (set_name != nullptr && std::strcmp(set_name, name) == 0) {
            found = set;
        }
    }
    return found;
}

// Makes `output` the project that `path` already holds, as BodySlide's own
// save writes an outfit into a project file: an existing regular file (links
// followed) that loads as a project, its SliderSetInfo root and the set named
// `display_name` that the merged outfit replaces. Anything else (a new file,
// a device or pipe, a file that does not load or has no SliderSetInfo root)
// gets a new project of version 1, which replaces it whole.
// @return false, after printing the message, when the existing project has
// no version or one other than "1": it is of a format this tool does not know.
bool open_output_project(OutputProject& output, const char* path, const char* display_name) {
    std::error_code error;
    if (std::filesystem::is_regular_file(native_path(path), error) &&
        output.document.LoadFile(path) == tinyxml2::XML_SUCCESS) {
        output.root = output.document.FirstChildElement("SliderSetInfo");
    }
    if (output.root == nullptr) {
        output.document.Clear();
        output.document.SetBOM(false);
        output.root = output.document.NewElement("SliderSetInfo");
        output.root->SetAttribute("version", "1");
        output.document.InsertFirstChild(output.root);
        return true;
    }
    const char* version = output.root->Attribute("version");
    if (version == nullptr) {
        std::printf("output_file has no SliderSetInfo version\n");
        return false;
    }
    if (std::strcmp(version, "1") != 0) {
        std::printf("output_file has unsupported SliderSetInfo version (version is %s)\n", version);
        return false;
    }
    output.replaced_set = last_set_named(*output.root, display_name);
    return true;
}

// Makes a header element of the output set: one text child, which may be empty.
tinyxml2::XMLElement* new_text_element(tinyxml2::XMLDocument& document, const char* name,
                                       const char* text) {
    tinyxml2::XMLElement* element = document.NewElement(name);
    element->SetText(text);
    return element;
}

}  // namespace

bool build_output_project(const tinyxml2::XMLElement& source_set_1,
                          const tinyxml2::XMLElement& source_set_2, const RunSettings& settings) {
    OutputProject output;
    if (!open_output_project(output, settings.output_file, settings.display_name)) {
        return false;
    }
    tinyxml2::XMLDocument& document = output.document;
    tinyxml2::XMLElement* output_set = document.NewElement("SliderSet");
    output_set->SetAttribute("name", settings.display_name);

    // BodySlide reads a slider's values from `default` in an outfit built
    // without weights and from `small` and `big` in a weighted one: the output
    // is built without weights only when both outfits were, and otherwise the
    // merge gives the sliders of a non-weighted outfit `small` and `big`.
    const bool weighted = generates_weights(source_set_1) || generates_weights(source_set_2);
    merge_slider_set(source_set_1, document, *output_set, weighted);
    merge_slider_set(source_set_2, document, *output_set, weighted);

    // Each goes in front of the last, so the set begins DataFolder,
    // SourceFile, OutputPath, OutputFile.
    tinyxml2::XMLElement* output_file =
        new_text_element(document, "OutputFile", settings.output_name);
    output_file->SetAttribute("GenWeights", weighted ? "true" : "false");
    output_set->InsertFirstChild(output_file);
    output_set->InsertFirstChild(new_text_element(document, "OutputPath", settings.output_path));
    output_set->InsertFirstChild(new_text_element(document, "SourceFile", settings.source_file));
    output_set->InsertFirstChild(new_text_element(document, "DataFolder", settings.data_folder));

    if (output.replaced_set != nullptr) {
        output.root->InsertAfterChild(output.replaced_set, output_set);
        output.root->DeleteChild(output.replaced_set);
    } else {
        output.root->InsertEndChild(output_set);
    }

    if (!save_document(document, settings.output_file)) {
        std::printf("Error writing file\n");
        return false;
    }
    std::printf("Success\n");
    return true;
}
