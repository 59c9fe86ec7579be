// Merging the shapes and sliders of one outfit into the outfit being built.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "name_table.h"
#include "project.h"

namespace {

// The first output slider of each name, by names that the documents hold,
// which stay put while the merge runs.
using SliderIndex = NameTable<tinyxml2::XMLElement*>;

// Indexes the output set's sliders, with room for all that `source_set` may
// add.
SliderIndex index_output_sliders(tinyxml2::XMLElement& output_set,
                                 const tinyxml2::XMLElement& source_set) {
    SliderIndex index(count_sliders(output_set) + count_sliders(source_set));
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

// BodySlide reads a slider's values from `default` in an outfit built without
// weights, and only from `small` and `big` in a weighted one. Saving a slider
// for a weighted outfit, its own writer gives it small and big; so does this,
// both of the `default` value, which stays.
void give_weighted_values(const tinyxml2::XMLElement& source_slider, tinyxml2::XMLElement& copy) {
    if (const char* value = source_slider.Attribute("default")) {
        copy.SetAttribute("small", value);
        copy.SetAttribute("big", value);
    }
}

void fold_slider(const tinyxml2::XMLElement& source_slider, tinyxml2::XMLDocument& output_document,
                 tinyxml2::XMLElement& output_set, SliderIndex& index, bool convert_to_weighted) {
    tinyxml2::XMLElement** first_of_name = nullptr;
    if (const char* name = source_slider.Attribute("name")) {
        auto [slider, added] = index.emplace(name, nullptr);
        if (!added) {
            append_data_entries(source_slider, output_document, **slider);
            return;
        }
        first_of_name = slider;
    }
    auto* copy = static_cast<tinyxml2::XMLElement*>(source_slider.DeepClone(&output_document));
    if (convert_to_weighted) {
        give_weighted_values(source_slider, *copy);
    }
    output_set.InsertEndChild(copy);
    if (first_of_name != nullptr) {
        *first_of_name = copy;
    }
}

}  // namespace

void merge_slider_set(const tinyxml2::XMLElement& source_set,
                      tinyxml2::XMLDocument& output_document, tinyxml2::XMLElement& output_set,
                      bool output_generates_weights) {
    // The library refuses to attach a node of another document, so a copy
    // made here could otherwise vanish without a trace.
    if (output_set.GetDocument() != &output_document) {
        std::printf("fatal error\n");
        std::exit(1);
    }
    SliderIndex index = index_output_sliders(output_set, source_set);
    const bool convert_to_weighted = output_generates_weights && !generates_weights(source_set);
    // Comments and text between children are passed over, not taken as the
    // end of the set: whatever follows them is merged like the rest.
    for (const tinyxml2::XMLElement* child = source_set.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* element_name = child->Value();
        if (std::strcmp(element_name, "Shape") == 0) {
            output_set.InsertFirstChild(child->DeepClone(&output_document));
        } else if (std::strcmp(element_name, "Slider") == 0) {
            fold_slider(*child, output_document, output_set, index, convert_to_weighted);
        }
    }
}
