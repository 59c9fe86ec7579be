// Merging two outfits into the plan of the merged outfit, each source set
// read once.
#include "merge.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "project/bodyslide_flag.h"
#include "project/name_table.h"
#include "project/path_parts.h"

namespace {

// Whether `name` is `expected`, compared in place: the names of the format
// that each element's children and attributes are matched against are short.
bool is_named(const char* name, const char* expected) {
    for (; *expected != '\0'; ++name, ++expected) {
        if (*name != *expected) {
            return false;
        }
    }
    return *name == '\0';
}

// The first element named `name` of `element` and the siblings after it, or
// null.
const tinyxml2::XMLElement* element_named(const tinyxml2::XMLElement* element, const char* name) {
    while (element != nullptr && !is_named(element->Value(), name)) {
        element = element->NextSiblingElement();
    }
    return element;
}

// ---- Shapes ---------------------------------------------------------------

ShapeEntry read_shape_entry(const tinyxml2::XMLElement& shape, Outfit outfit) {
    const char* name = shape.GetText();
    return ShapeEntry{&shape,
                      name != nullptr && *name != '\0' ? name : nullptr,
                      shape.Attribute("target"),
                      shape.Attribute("DataFolder"),
                      shape.FloatAttribute("SmoothSeamNormalsAngle", 60.0F),
                      shape.BoolAttribute("SmoothSeamNormals", true),
                      shape.BoolAttribute("LockNormals", false),
                      outfit};
}

// The folders of a DataFolder attribute (GetShapeDataFolders).
std::vector<std::string> data_folders_of(std::string_view attribute) {
    std::vector<std::string> folders;
    for (;;) {
        const std::size_t end = std::min(attribute.find(';'), attribute.size());
        std::string folder = normal_path(attribute.substr(0, end));
        if (!folder.empty()) {
            folders.push_back(std::move(folder));
        }
        if (end == attribute.size()) {
            return folders;
        }
        attribute.remove_prefix(end + 1);
    }
}

// Reads `entry` into `shape`, over what the earlier entries of its name set.
void load_shape_entry(const ShapeEntry& entry, LoadedShape& shape) {
    if (entry.data_folder != nullptr) {
        shape.data_folders = data_folders_of(entry.data_folder);
    }
    if (entry.target != nullptr) {
        shape.target = entry.target;
    } else if (shape.target == nullptr || *shape.target == '\0') {
        shape.target = entry.name;
    }
    shape.smooth_seam_normals = entry.smooth_seam_normals;
    shape.smooth_seam_normals_angle = entry.smooth_seam_normals_angle;
    shape.lock_normals = entry.lock_normals;
}

// The shape names of `entries` (each outfit's in document order, outfit 1's
// first), each loaded as its own outfit loads it and as the merged set,
// whose entries `merged_order` holds, loads it.
std::vector<PlannedShape> plan_shapes(const std::vector<ShapeEntry>& entries,
                                      const std::vector<ShapeEntry>& merged_order) {
    std::vector<PlannedShape> shapes;
    NameTable<std::uint32_t> by_name(entries.size());
    for (const ShapeEntry& entry : entries) {
        if (entry.name == nullptr) {
            continue;
        }
        const auto [place, added] =
            by_name.emplace(entry.name, static_cast<std::uint32_t>(shapes.size()));
        if (added) {
            shapes.push_back(PlannedShape{entry.name, {false, false}, {}, {}});
        }
        PlannedShape& shape = shapes[*place];
        shape.in[index_of(entry.outfit)] = true;
        load_shape_entry(entry, shape.in_outfit[index_of(entry.outfit)]);
    }
    for (const ShapeEntry& entry : merged_order) {
        if (entry.name != nullptr) {
            load_shape_entry(entry, shapes[*by_name.find(entry.name)].merged);
        }
    }
    return shapes;
}

// ---- Sliders --------------------------------------------------------------

// The reading of the first slider of a name in the merge, where the sliders
// of that name after it are folded.
struct FirstOfName {
    Outfit outfit = Outfit::first;
    std::uint32_t index = 0;
};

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
        const Setting* setting = std::find_if(
            std::begin(settings), std::end(settings),
            [&](const Setting& known) { return is_named(attribute_name, known.name); });
        if (setting == std::end(settings)) {
            continue;
        }
        if (setting->value != nullptr) {
            *setting->value = attribute->Value();
        } else if (reads_as_true(attribute->Value())) {
            values.flags |= setting->flag;
        }
    }
    return values;
}

// Enters the Data children of `slider`, of the name `name`, in `source`,
// their attributes read once.
void read_data_entries(const tinyxml2::XMLElement& slider, const char* name, SourceOutfit& source) {
    const char* text = nullptr;
    for (const tinyxml2::XMLElement* data = element_named(slider.FirstChildElement(), "Data");
         data != nullptr; data = element_named(data->NextSiblingElement(), "Data")) {
        if (const char* own_text = data->GetText()) {
            text = own_text;
        }
        DataEntry entry{name, nullptr, text, false};
        const char* local = nullptr;
        for (const tinyxml2::XMLAttribute* attribute = data->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const char* attribute_name = attribute->Name();
            if (is_named(attribute_name, "name")) {
                entry.data_name = attribute->Value();
            } else if (is_named(attribute_name, "target")) {
                entry.target = attribute->Value();
            } else if (is_named(attribute_name, "local")) {
                local = attribute->Value();
            }
        }
        entry.local = reads_as_true(local);
        source.entries.push_back(entry);
    }
}

// Enters `slider` of `source` under `first`, the slider that first had its
// name in the merge (null: none had), every slider before it in the merge
// having been entered: as the next of its name in its outfit, or the first
// of its name in outfit 2, the partner of outfit 1's.
void enter_under(SourceOutfit& source, SourceSlider& slider, SourceSlider* first) {
    if (first != nullptr && first->outfit != slider.outfit) {
        if (first->partner == no_index) {
            first->partner = slider.index;
            slider.partner = first->index;
            first = nullptr;
        } else {
            first = &source.sliders[first->partner];
        }
    }
    const bool has_data = slider.end_entry > slider.first_entry;
    if (first == nullptr) {
        slider.last_of_name = slider.index;
        slider.first_with_data = has_data ? slider.index : no_index;
        return;
    }
    slider.first_of_name = false;
    source.sliders[first->last_of_name].next_of_name = slider.index;
    first->last_of_name = slider.index;
    if (first->first_with_data == no_index && has_data) {
        first->first_with_data = slider.index;
    }
}

void read_slider(const tinyxml2::XMLElement& element, SourceOutfit& source) {
    const char* name = nullptr;
    const SliderValues values = values_of(element, name);
    const auto at = static_cast<std::uint32_t>(source.sliders.size());
    source.sliders.push_back(SourceSlider{&element, name, values, source.outfit, at,
                                          static_cast<std::uint32_t>(source.entries.size())});
    read_data_entries(element, name, source);
    source.sliders.back().end_entry = static_cast<std::uint32_t>(source.entries.size());
}

// Reads `set`, outfit `outfit`, into `source`, its shape entries onto
// `shapes`. Comments and text between children are passed over, not taken
// as the end of the set: whatever follows them is merged like the rest.
void read_set(const tinyxml2::XMLElement& set, Outfit outfit, SourceOutfit& source,
              std::vector<ShapeEntry>& shapes) {
    source.set = &set;
    source.outfit = outfit;
    source.weighted = generates_weights(set);
    const tinyxml2::XMLElement* folder = set.FirstChildElement("DataFolder");
    source.data_folder = folder != nullptr ? folder->GetText() : nullptr;
    const tinyxml2::XMLElement* mesh = set.FirstChildElement("SourceFile");
    source.source_file = mesh != nullptr ? mesh->GetText() : nullptr;
    for (const tinyxml2::XMLElement* child = set.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* element_name = child->Value();
        if (is_named(element_name, "Shape")) {
            shapes.push_back(read_shape_entry(*child, outfit));
        } else if (is_named(element_name, "Slider")) {
            read_slider(*child, source);
        }
    }
}

// Enters every slider of `sources`, outfit 1's and then outfit 2's, under
// the slider that first had its name in the merge. The sliders were read
// before, so that the lookups of their names, which miss the caches once
// the outfits are large, run in one walk of their own and overlap.
void fold_sliders_by_name(SourceOutfit (&sources)[2]) {
    const std::size_t count_1 = sources[0].sliders.size();
    NameTable<FirstOfName> first_of_name(count_1 + sources[1].sliders.size());
    const auto slider_at = [&](std::size_t at) -> SourceSlider& {
        return at < count_1 ? sources[0].sliders[at] : sources[1].sliders[at - count_1];
    };
    for_each_name_prefetched(
        first_of_name, count_1 + sources[1].sliders.size(),
        [&](std::size_t at) { return slider_at(at).name; },
        [&](std::size_t at, std::size_t hash) {
            SourceSlider& slider = slider_at(at);
            SourceSlider* first = nullptr;
            if (slider.name != nullptr) {
                auto [of_name, added] = first_of_name.emplace(
                    slider.name, hash, FirstOfName{slider.outfit, slider.index});
                if (!added) {
                    first = &sources[index_of(of_name->outfit)].sliders[of_name->index];
                }
            }
            enter_under(sources[index_of(slider.outfit)], slider, first);
        });
}

// ---- The printer's walk ----------------------------------------------------

// Hands `visitor` the Data children of the sliders of `outfit` from `first`
// on, along their chain of one name.
void accept_chain(const SourceOutfit& outfit, std::uint32_t first, tinyxml2::XMLVisitor& visitor) {
    for (std::uint32_t at = first; at != no_index; at = outfit.sliders[at].next_of_name) {
        for (const tinyxml2::XMLElement* data =
                 element_named(outfit.sliders[at].element->FirstChildElement(), "Data");
             data != nullptr; data = element_named(data->NextSiblingElement(), "Data")) {
            data->Accept(&visitor);
        }
    }
}

}  // namespace

bool generates_weights(const tinyxml2::XMLElement& set) {
    const tinyxml2::XMLElement* output_file = set.FirstChildElement("OutputFile");
    return output_file == nullptr || output_file->BoolAttribute("GenWeights", true);
}

void MergedOutfit::accept_children(tinyxml2::XMLVisitor& visitor) const {
    for (const ShapeEntry& shape : shape_entries_) {
        shape.element->Accept(&visitor);
    }
    // Holds the start tag of one converted slider at a time.
    tinyxml2::XMLDocument scratch(true, tinyxml2::PRESERVE_WHITESPACE);
    for_each_merged_slider([&](const SourceSlider& slider) {
        // BodySlide reads a slider's values from `default` in an outfit built
        // without weights, and only from `small` and `big` in a weighted
        // one; its own writer gives a slider saved for a weighted outfit
        // small and big.
        const tinyxml2::XMLElement& source = *slider.element;
        tinyxml2::XMLElement* converted = nullptr;
        if (weighted_ && !sources_[index_of(slider.outfit)].weighted &&
            slider.values.default_value != nullptr) {
            converted = static_cast<tinyxml2::XMLElement*>(source.ShallowClone(&scratch));
            converted->SetAttribute("small", slider.values.default_value);
            converted->SetAttribute("big", slider.values.default_value);
        }
        const tinyxml2::XMLElement& opened = converted != nullptr ? *converted : source;
        if (visitor.VisitEnter(opened, opened.FirstAttribute())) {
            for (const tinyxml2::XMLNode* child = source.FirstChild(); child != nullptr;
                 child = child->NextSibling()) {
                if (!child->Accept(&visitor)) {
                    break;
                }
            }
            accept_chain(sources_[index_of(slider.outfit)], slider.next_of_name, visitor);
            if (slider.outfit == Outfit::first && slider.partner != no_index) {
                accept_chain(sources_[1], slider.partner, visitor);
            }
        }
        visitor.VisitExit(opened);
        if (converted != nullptr) {
            scratch.DeleteNode(converted);
        }
    });
}

MergedOutfit merge_outfits(const tinyxml2::XMLElement& source_set_1,
                           const tinyxml2::XMLElement& source_set_2) {
    MergedOutfit merged;
    std::vector<ShapeEntry> in_document_order;
    read_set(source_set_1, Outfit::first, merged.sources_[0], in_document_order);
    read_set(source_set_2, Outfit::second, merged.sources_[1], in_document_order);
    fold_sliders_by_name(merged.sources_);
    merged.shape_entries_.assign(in_document_order.rbegin(), in_document_order.rend());
    merged.shapes_ = plan_shapes(in_document_order, merged.shape_entries_);
    // BodySlide reads a slider's values from `default` in an outfit built
    // without weights and from `small` and `big` in a weighted one: the
    // merged outfit is built without weights only when both outfits were.
    merged.weighted_ = merged.sources_[0].weighted || merged.sources_[1].weighted;
    return merged;
}
