// Assembling the merged project and writing it to disk.
#include <cstdio>

#include "project.h"
#include "save_document.h"

namespace {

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
    tinyxml2::XMLDocument output_document(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* root = output_document.NewElement("SliderSetInfo");
    root->SetAttribute("version", "1");
    output_document.InsertFirstChild(root);
    tinyxml2::XMLElement* output_set = output_document.NewElement("SliderSet");
    output_set->SetAttribute("name", settings.display_name);
    root->InsertEndChild(output_set);

    // BodySlide reads a slider's values from `default` in an outfit built
    // without weights and from `small` and `big` in a weighted one: the output
    // is built without weights only when both outfits were, and otherwise the
    // merge gives the sliders of a non-weighted outfit `small` and `big`.
    const bool weighted = generates_weights(source_set_1) || generates_weights(source_set_2);
    merge_slider_set(source_set_1, output_document, *output_set, weighted);
    merge_slider_set(source_set_2, output_document, *output_set, weighted);

    // Each goes in front of the last, so the set begins DataFolder,
    // SourceFile, OutputPath, OutputFile.
    tinyxml2::XMLElement* output_file =
        new_text_element(output_document, "OutputFile", settings.output_name);
    output_file->SetAttribute("GenWeights", weighted ? "true" : "false");
    output_set->InsertFirstChild(output_file);
    output_set->InsertFirstChild(
        new_text_element(output_document, "OutputPath", settings.output_path));
    output_set->InsertFirstChild(
        new_text_element(output_document, "SourceFile", settings.source_file));
    output_set->InsertFirstChild(
        new_text_element(output_document, "DataFolder", settings.data_folder));

    if (!save_document(output_document, settings.output_file)) {
        std::printf("Error writing file\n");
        return false;
    }
    std::printf("Success\n");
    return true;
}
