// Merging the shapes and sliders of one outfit into the outfit being built.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "project.h"

namespace {

// The first output slider of each name. The keys view the `name` values held
// by the output document, which stay put while the document lives.
using SliderIndex = std::unordered_map<std::string_view, tinyxml2::XMLElement*>;

SliderIndex index_output_sliders(tinyxml2::XMLElement& output_set) {
    SliderIndex index;
    for (tinyxml2::XMLElement* slider = output_set.FirstChildElement("Slider"); slider != nullptr;
         slider = slider->NextSiblingElement("Slider")) {
        if (const char* name = slider->Attribute("name")) {
            index.emplace(name, slider);  // keeps the first of a name
        }
    }
    return index;
}

void append_data_entries(const tinyxml2::XMLElement& source_slider,
                         tinyxml2::XMLDocument& output_document,
                         tinyxml2::XMLElement& output_slider) {
    for (const tinyxml2::XMLElement* data = source_slider.FirstChildElement("Data");
         data != nullptr; data = data->NextSiblingElement("Data")) {
        output_slider.InsertEndChild(data->DeepClone(&output_document));
    }
}

void fold_slider(const tinyxml2::XMLElement& source_slider, tinyxml2::XMLDocument& output_document,
                 tinyxml2::XMLElement& output_set, SliderIndex& index) {
    const char* name = source_slider.Attribute("name");
    if (name != nullptr) {
        auto found = index.find(name);
        if (found != index.end()) {
            append_data_entries(source_slider, output_document, *found->second);
            return;
        }
    }
    auto* copy = static_cast<tinyxml2::XMLElement*>(source_slider.DeepClone(&output_document));
    output_set.InsertEndChild(copy);
    if (name != nullptr) {
        index.emplace(copy->Attribute("name"), copy);
    }
}

}  // namespace

void merge_slider_set(const tinyxml2::XMLElement& source_set,
                      tinyxml2::XMLDocument& output_document, tinyxml2::XMLElement& output_set) {
    // The library refuses to attach a node of another document, so a copy
    // made here could otherwise vanish without a trace.
    if (output_set.GetDocument() != &output_document) {
        std::printf("fatal error\n");
        std::exit(1);
    }
    SliderIndex index = index_output_sliders(output_set);
    // Comments and text between children are passed over, not taken as the
    // end of the set: whatever follows them is merged like the rest.
    for (const tinyxml2::XMLElement* child = source_set.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* element_name = child->Value();
        if (std::strcmp(element_name, "Shape") == 0) {
            output_set.InsertFirstChild(child->DeepClone(&output_document));
        } else if (std::strcmp(element_name, "Slider") == 0) {
            fold_slider(*child, output_document, output_set, index);
        }
    }
}
