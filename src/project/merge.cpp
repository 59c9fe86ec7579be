// Merging the shapes and sliders of two outfits into the outfit being built.
#include "merge.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "merge_reading.h"
#include "name_table.h"

namespace {

// The number of Slider children of `set`, named or not.
std::size_t count_sliders(const tinyxml2::XMLElement& set) {
    std::size_t count = 0;
    for (const tinyxml2::XMLElement* slider = set.FirstChildElement("Slider"); slider != nullptr;
         slider = slider->NextSiblingElement("Slider")) {
        ++count;
    }
    return count;
}

// The reading of the first slider of a name in the merge, where the sliders
// of that name after it are folded.
struct FirstOfName {
    std::uint32_t outfit = 0;
    std::uint32_t index = 0;
};

// The first sliders by name, by names that the source documents hold, which
// stay put while the merge runs.
using SliderIndex = NameTable<FirstOfName>;

// What the walk of each source set works on.
struct Merge {
    SliderIndex index;
    std::vector<const tinyxml2::XMLElement*>& shapes;
    MergeReadings& readings;
};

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

// Enters the Data children of `source_slider`, of the name `name`, in
// `reading`.
void read_data_entries(const tinyxml2::XMLElement& source_slider, const char* name,
                       OutfitReading& reading) {
    for (const tinyxml2::XMLElement* data = source_slider.FirstChildElement("Data");
         data != nullptr; data = data->NextSiblingElement("Data")) {
        reading.entries.push_back(entry_of(*data, name));
    }
}

// Enters `slider`, just read into `reading`, under `first`, the reading of
// the slider that first had its name in the merge (null: none had): as the
// next of its name in its outfit, or the first of its name in outfit 2, the
// partner of outfit 1's.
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

void fold_slider(const tinyxml2::XMLElement& source_slider, Merge& merge, OutfitReading& reading) {
    const char* name = nullptr;
    const SliderValues values = values_of(source_slider, name);
    const auto at = static_cast<std::uint32_t>(reading.sliders.size());
    reading.sliders.push_back(SliderReading{&source_slider, name, values, reading.outfit, at,
                                            static_cast<std::uint32_t>(reading.entries.size())});
    SliderReading& read = reading.sliders.back();
    SliderReading* first = nullptr;
    if (name != nullptr) {
        auto [of_name, added] = merge.index.emplace(name, FirstOfName{reading.outfit, at});
        if (!added) {
            first = &merge.readings.outfits[of_name->outfit].sliders[of_name->index];
        }
    }
    read_data_entries(source_slider, name, reading);
    read.end_entry = static_cast<std::uint32_t>(reading.entries.size());
    enter_under(reading, read, first);
}

// Merges `source_set`, outfit `outfit` (0 or 1) of `sliders` sliders, which
// generates weights where `weighted`.
void merge_set(const tinyxml2::XMLElement& source_set, std::uint32_t outfit, bool weighted,
               std::size_t sliders, Merge& merge) {
    OutfitReading& reading = merge.readings.outfits[outfit];
    reading.outfit = outfit;
    reading.weighted = weighted;
    reading.sliders.reserve(sliders);
    // Comments and text between children are passed over, not taken as the
    // end of the set: whatever follows them is merged like the rest.
    for (const tinyxml2::XMLElement* child = source_set.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* element_name = child->Value();
        if (std::strcmp(element_name, "Shape") == 0) {
            merge.shapes.push_back(child);
            // A text that a reference to the character 0 (&#0;) made empty
            // is written as none: the merged outfit does not have it.
            const char* text = child->GetText();
            if (text != nullptr && *text != '\0') {
                reading.shapes.push_back(child);
            }
        } else if (std::strcmp(element_name, "Slider") == 0) {
            fold_slider(*child, merge, reading);
        }
    }
}

// Hands `visitor` the Data children of `source_slider`, folded into a slider
// before it.
void accept_data_entries(const tinyxml2::XMLElement& source_slider, tinyxml2::XMLVisitor& visitor) {
    for (const tinyxml2::XMLElement* data = source_slider.FirstChildElement("Data");
         data != nullptr; data = data->NextSiblingElement("Data")) {
        data->Accept(&visitor);
    }
}

// Hands `visitor` the Data children of the sliders of `outfit` from `first`
// on, along their chain of one name.
void accept_chain(const OutfitReading& outfit, std::uint32_t first, tinyxml2::XMLVisitor& visitor) {
    for (std::uint32_t at = first; at != no_index; at = outfit.sliders[at].next_of_name) {
        accept_data_entries(*outfit.sliders[at].element, visitor);
    }
}

// Hands `visitor` the merged slider that `slider` begins: its own element
// whole, given small and big of its default in `scratch` where
// `convert_to_weighted`, then the Data of the sliders folded into it.
// BodySlide reads a slider's values from `default` in an outfit built
// without weights, and only from `small` and `big` in a weighted one; its
// own writer gives a slider saved for a weighted outfit small and big.
void accept_merged_slider(const MergeReadings& readings, const SliderReading& slider,
                          bool convert_to_weighted, tinyxml2::XMLDocument& scratch,
                          tinyxml2::XMLVisitor& visitor) {
    const tinyxml2::XMLElement& source = *slider.element;
    tinyxml2::XMLElement* converted = nullptr;
    if (convert_to_weighted) {
        if (const char* value = source.Attribute("default")) {
            converted = static_cast<tinyxml2::XMLElement*>(source.ShallowClone(&scratch));
            converted->SetAttribute("small", value);
            converted->SetAttribute("big", value);
        }
    }
    const tinyxml2::XMLElement& opened = converted != nullptr ? *converted : source;
    if (visitor.VisitEnter(opened, opened.FirstAttribute())) {
        for (const tinyxml2::XMLNode* child = source.FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            if (!child->Accept(&visitor)) {
                break;
            }
        }
        const OutfitReading& own = readings.outfits[slider.outfit];
        accept_chain(own, slider.next_of_name, visitor);
        if (slider.outfit == 0 && slider.partner != no_index) {
            accept_chain(readings.outfits[1], slider.partner, visitor);
        }
    }
    visitor.VisitExit(opened);
    if (converted != nullptr) {
        scratch.DeleteNode(converted);
    }
}

}  // namespace

bool generates_weights(const tinyxml2::XMLElement& set) {
    const tinyxml2::XMLElement* output_file = set.FirstChildElement("OutputFile");
    return output_file == nullptr || output_file->BoolAttribute("GenWeights", true);
}

MergedOutfit::MergedOutfit(std::vector<const tinyxml2::XMLElement*> shapes, bool weighted,
                           std::unique_ptr<const MergeReadings> readings)
    : shapes_(std::move(shapes)), weighted_(weighted), readings_(std::move(readings)) {}
MergedOutfit::~MergedOutfit() = default;
MergedOutfit::MergedOutfit(MergedOutfit&& other) noexcept = default;
MergedOutfit& MergedOutfit::operator=(MergedOutfit&& other) noexcept = default;

void MergedOutfit::accept_children(tinyxml2::XMLVisitor& visitor) const {
    for (auto shape = shapes_.rbegin(); shape != shapes_.rend(); ++shape) {
        (*shape)->Accept(&visitor);
    }
    // Holds the start tag of one converted slider at a time.
    tinyxml2::XMLDocument scratch(true, tinyxml2::PRESERVE_WHITESPACE);
    // Outfit 1's sliders that begin a name, then outfit 2's that begin one
    // outfit 1 does not have.
    for (const OutfitReading& outfit : readings_->outfits) {
        const bool convert_to_weighted = weighted_ && !outfit.weighted;
        for (const SliderReading& slider : outfit.sliders) {
            if (slider.first_of_name && (outfit.outfit == 0 || slider.partner == no_index)) {
                accept_merged_slider(*readings_, slider, convert_to_weighted, scratch, visitor);
            }
        }
    }
}

std::vector<std::string> MergedOutfit::warnings() const {
    return warnings_of_readings(*readings_, weighted_);
}

MergedOutfit merge_outfits(const tinyxml2::XMLElement& source_set_1,
                           const tinyxml2::XMLElement& source_set_2) {
    const std::size_t sliders_1 = count_sliders(source_set_1);
    const std::size_t sliders_2 = count_sliders(source_set_2);
    auto readings = std::make_unique<MergeReadings>();
    // BodySlide reads a slider's values from `default` in an outfit built
    // without weights and from `small` and `big` in a weighted one: the
    // merged outfit is built without weights only when both outfits were,
    // and otherwise the sliders of a non-weighted outfit that carry
    // `default` get `small` and `big` of it.
    const bool weighted_1 = generates_weights(source_set_1);
    const bool weighted_2 = generates_weights(source_set_2);
    std::vector<const tinyxml2::XMLElement*> shapes;
    Merge merge{SliderIndex(sliders_1 + sliders_2), shapes, *readings};
    merge_set(source_set_1, 0, weighted_1, sliders_1, merge);
    merge_set(source_set_2, 1, weighted_2, sliders_2, merge);
    return {std::move(shapes), weighted_1 || weighted_2, std::move(readings)};
}
