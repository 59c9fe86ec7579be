// Merging the shapes and sliders of one outfit into the outfit being built.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "merge_reading.h"
#include "name_table.h"
#include "project.h"

namespace {

// The first output slider of each name, by names that the documents hold,
// which stay put while the merge runs.
using SliderIndex = NameTable<tinyxml2::XMLElement*>;

// Indexes the output set's sliders, with room for the `more` that a source
// set may add.
SliderIndex index_output_sliders(tinyxml2::XMLElement& output_set, std::size_t more) {
    SliderIndex index(count_sliders(output_set) + more);
    for (tinyxml2::XMLElement* slider = output_set.FirstChildElement("Slider"); slider != nullptr;
         slider = slider->NextSiblingElement("Slider")) {
        if (const char* name = slider->Attribute("name")) {
            index.emplace(name, slider);  // keeps the first of a name
        }
    }
    return index;
}

// A Data entry as BodySlide reads it, its attributes read once.
EntryReading entry_of(const tinyxml2::XMLElement& data, const char* slider_name) {
    EntryReading entry{slider_name, nullptr, data.GetText(), false};
    const char* local = nullptr;
    for (const tinyxml2::XMLAttribute* attribute = data.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        if (name[0] == 'n' && std::strcmp(name, "name") == 0) {
            entry.data_name = attribute->Value();
        } else if (name[0] == 't' && std::strcmp(name, "target") == 0) {
            entry.target = attribute->Value();
        } else if (name[0] == 'l' && std::strcmp(name, "local") == 0) {
            local = attribute->Value();
        }
    }
    entry.local = reads_as_true(local);
    return entry;
}

// A slider's settings and its `name`, its attributes read once.
SliderValues values_of(const tinyxml2::XMLElement& slider, const char*& name) {
    struct Setting {
        const char* name;
        const char** value;
        std::uint8_t flag;
    };
    SliderValues values;
    name = nullptr;
    const Setting settings[] = {{"name", &name, 0},
                                {"invert", nullptr, SliderValues::invert},
                                {"uv", nullptr, SliderValues::uv},
                                {"hidden", nullptr, SliderValues::hidden},
                                {"zap", nullptr, SliderValues::zap},
                                {"clamp", nullptr, SliderValues::clamp},
                                {"zaptoggles", &values.zap_toggles, 0},
                                {"small", &values.small, 0},
                                {"big", &values.big, 0},
                                {"default", &values.default_value, 0}};
    for (const tinyxml2::XMLAttribute* attribute = slider.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const char* attribute_name = attribute->Name();
        for (const Setting& setting : settings) {
            if (setting.name[0] == attribute_name[0] &&
                std::strcmp(setting.name, attribute_name) == 0) {
                if (setting.value != nullptr) {
                    *setting.value = attribute->Value();
                } else if (reads_as_true(attribute->Value())) {
                    values.flags |= setting.flag;
                }
                break;
            }
        }
    }
    return values;
}

// Copies the Data children of `source_slider`, of the name `name`, to the
// end of `output_slider`, where one is given, and enters each in `reading`,
// where one is given.
void take_data_entries(const tinyxml2::XMLElement& source_slider, const char* name,
                       tinyxml2::XMLDocument& output_document, tinyxml2::XMLElement* output_slider,
                       OutfitReading* reading) {
    for (const tinyxml2::XMLElement* data = source_slider.FirstChildElement("Data");
         data != nullptr; data = data->NextSiblingElement("Data")) {
        if (output_slider != nullptr) {
            output_slider->InsertEndChild(data->DeepClone(&output_document));
        }
        if (reading != nullptr) {
            reading->entries.push_back(entry_of(*data, name));
        }
    }
}

// Enters `slider`, just read, under the slider that first had its name in
// the output, as `first` (null where that output slider came from
// elsewhere): the next of its name in its outfit, or the first of its name
// in outfit 2, the partner of outfit 1's.
void enter_under(OutfitReading& reading, SliderReading& slider, SliderReading* first) {
    if (first != nullptr && first->outfit != slider.outfit) {
        if (first->partner == no_index) {
            first->partner = slider.index;
            slider.partner = first->index;
            first = nullptr;
        } else {
            first = &reading.sliders[first->partner];
        }
    }
    const bool has_data = slider.end_entry > slider.first_entry;
    if (first == nullptr) {
        slider.last_of_name = slider.index;
        slider.first_with_data = has_data ? slider.index : no_index;
        return;
    }
    slider.first_of_name = false;
    reading.sliders[first->last_of_name].next_of_name = slider.index;
    first->last_of_name = slider.index;
    if (first->first_with_data == no_index && has_data) {
        first->first_with_data = slider.index;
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
                 tinyxml2::XMLElement& output_set, SliderIndex& index, bool convert_to_weighted,
                 OutfitReading* reading) {
    SliderReading* read = nullptr;
    const char* name = nullptr;
    if (reading != nullptr) {
        const SliderValues values = values_of(source_slider, name);
        const auto at = static_cast<std::uint32_t>(reading->sliders.size());
        reading->sliders.push_back(
            SliderReading{name, values, reading->outfit, at,
                          static_cast<std::uint32_t>(reading->entries.size())});
        read = &reading->sliders.back();
    } else {
        name = source_slider.Attribute("name");
    }
    tinyxml2::XMLElement** first_of_name = nullptr;
    if (name != nullptr) {
        auto [slider, added] = index.emplace(name, nullptr);
        if (!added) {
            take_data_entries(source_slider, name, output_document, *slider, reading);
            if (read != nullptr) {
                read->end_entry = static_cast<std::uint32_t>(reading->entries.size());
                enter_under(*reading, *read, static_cast<SliderReading*>((*slider)->GetUserData()));
                if ((*slider)->GetUserData() == nullptr) {
                    (*slider)->SetUserData(read);
                }
            }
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
    if (read != nullptr) {
        take_data_entries(source_slider, name, output_document, nullptr, reading);
        read->end_entry = static_cast<std::uint32_t>(reading->entries.size());
        enter_under(*reading, *read, nullptr);
        // The output slider knows the reading it came from, for the later
        // sliders of its name.
        copy->SetUserData(read);
    }
}

}  // namespace

void merge_slider_set(const tinyxml2::XMLElement& source_set,
                      tinyxml2::XMLDocument& output_document, tinyxml2::XMLElement& output_set,
                      bool output_generates_weights, OutfitReading* reading) {
    // The library refuses to attach a node of another document, so a copy
    // made here could otherwise vanish without a trace.
    if (output_set.GetDocument() != &output_document) {
        std::printf("fatal error\n");
        std::exit(1);
    }
    const std::size_t source_sliders = count_sliders(source_set);
    SliderIndex index = index_output_sliders(output_set, source_sliders);
    const bool source_generates_weights = generates_weights(source_set);
    const bool convert_to_weighted = output_generates_weights && !source_generates_weights;
    if (reading != nullptr) {
        reading->weighted = source_generates_weights;
        reading->sliders.reserve(reading->sliders.size() + source_sliders);
    }
    // Comments and text between children are passed over, not taken as the
    // end of the set: whatever follows them is merged like the rest.
    for (const tinyxml2::XMLElement* child = source_set.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* element_name = child->Value();
        if (std::strcmp(element_name, "Shape") == 0) {
            output_set.InsertFirstChild(child->DeepClone(&output_document));
            // A text that a reference to the character 0 (&#0;) made empty
            // is written as none: the merged outfit does not have it.
            const char* text = child->GetText();
            if (reading != nullptr && text != nullptr && *text != '\0') {
                reading->shapes.push_back(child);
            }
        } else if (std::strcmp(element_name, "Slider") == 0) {
            fold_slider(*child, output_document, output_set, index, convert_to_weighted, reading);
        }
    }
}
