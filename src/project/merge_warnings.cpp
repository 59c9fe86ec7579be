// Where BodySlide builds a merged outfit otherwise than it built the two
// outfits it came from, seen in the two project documents alone.
//
// BodySlide's loader keeps one shape per name, and in the merged file the
// first outfit's Shape elements come after the second's, so their settings
// win. It builds a slider's shape from the slider's first Data entry for the
// shape's target. And it keeps one diff per data name across the outfit.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "name_table.h"
#include "project.h"

namespace {

using tinyxml2::XMLElement;

// Texts and attribute values as TinyXML-2 gives them: null where absent,
// which is a value of its own.
bool same_text(const char* a, const char* b) {
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

// ---- Shapes ---------------------------------------------------------------

// A shape's settings as BodySlide reads them.
struct ShapeSettings {
    const char* target;
    const char* data_folder;
    bool smooth_seam_normals;
    float smooth_seam_normals_angle;
    bool lock_normals;
};

ShapeSettings settings_of(const XMLElement& shape) {
    return ShapeSettings{shape.Attribute("target"), shape.Attribute("DataFolder"),
                         shape.BoolAttribute("SmoothSeamNormals", true),
                         shape.FloatAttribute("SmoothSeamNormalsAngle", 60.0F),
                         shape.BoolAttribute("LockNormals", false)};
}

bool same_angle(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same_settings(const ShapeSettings& a, const ShapeSettings& b) {
    return same_text(a.target, b.target) && same_text(a.data_folder, b.data_folder) &&
           a.smooth_seam_normals == b.smooth_seam_normals &&
           same_angle(a.smooth_seam_normals_angle, b.smooth_seam_normals_angle) &&
           a.lock_normals == b.lock_normals;
}

// The last Shape of each name (its text) among the children of `set`.
std::unordered_map<std::string_view, const XMLElement*> last_shape_of_each_name(
    const XMLElement& set) {
    std::unordered_map<std::string_view, const XMLElement*> last;
    for (const XMLElement* shape = set.FirstChildElement("Shape"); shape != nullptr;
         shape = shape->NextSiblingElement("Shape")) {
        if (const char* name = shape->GetText()) {
            last[name] = shape;
        }
    }
    return last;
}

void warn_of_shapes(const XMLElement& set_1, const XMLElement& set_2,
                    std::vector<std::string>& warnings) {
    const auto last_1 = last_shape_of_each_name(set_1);
    const auto last_2 = last_shape_of_each_name(set_2);
    std::unordered_set<std::string_view> told;
    for (const XMLElement* shape = set_1.FirstChildElement("Shape"); shape != nullptr;
         shape = shape->NextSiblingElement("Shape")) {
        const char* name = shape->GetText();
        if (name == nullptr || !told.insert(name).second) {
            continue;
        }
        auto other = last_2.find(name);
        if (other != last_2.end() &&
            !same_settings(settings_of(*last_1.at(name)), settings_of(*other->second))) {
            warnings.push_back("warning: shape " + quoted(name) +
                               " is in both outfits with different settings; BodySlide uses "
                               "those of outfit 1");
        }
    }
}

// ---- Sliders and their data -------------------------------------------------

constexpr std::size_t none = static_cast<std::size_t>(-1);

// A Data entry as BodySlide reads it, taken from the document once.
struct Entry {
    const char* data_name;  // its `name`, else its slider's; null where neither has one
    const char* target;
    const char* text;
    bool local;  // `local` begins with "true", in any case
};

// A Slider child of a set, its entries a range of the outfit's.
struct Slider {
    const char* name;
    std::size_t first_entry;
    std::size_t end_entry;
    std::size_t next_of_name;  // the next slider of this name, or none
    bool first_of_name;
    // For the first slider of a name: the first slider of that name in the
    // other outfit, or none.
    std::size_t partner;
};

// The first and the last slider of a name.
struct SlidersNamed {
    std::size_t first;
    // cppcheck-suppress unusedStructMember ; read through a pointer it misses
    std::size_t last;
};

// The sliders and entries of one outfit, in document order.
struct Outfit {
    std::vector<Slider> sliders;
    std::vector<Entry> entries;
    NameTable<SlidersNamed> sliders_named;
};

// BodySlide compares the first four characters with "true", in any case.
bool reads_as_local(const char* local) {
    if (local == nullptr) {
        return false;
    }
    for (int at = 0; at < 4; ++at) {
        if (std::tolower(static_cast<unsigned char>(local[at])) != "true"[at]) {
            return false;
        }
    }
    return true;
}

Entry entry_of(const XMLElement& data, const char* slider_name) {
    Entry entry{slider_name, nullptr, data.GetText(), false};
    const char* local = nullptr;
    for (const tinyxml2::XMLAttribute* attribute = data.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        if (std::strcmp(name, "name") == 0) {
            entry.data_name = attribute->Value();
        } else if (std::strcmp(name, "target") == 0) {
            entry.target = attribute->Value();
        } else if (std::strcmp(name, "local") == 0) {
            local = attribute->Value();
        }
    }
    entry.local = reads_as_local(local);
    return entry;
}

Outfit outfit_of(const XMLElement& set) {
    const std::size_t sliders = count_sliders(set);
    Outfit outfit{{}, {}, NameTable<SlidersNamed>(sliders)};
    outfit.sliders.reserve(sliders);
    for (const XMLElement* element = set.FirstChildElement("Slider"); element != nullptr;
         element = element->NextSiblingElement("Slider")) {
        const char* name = element->Attribute("name");
        Slider slider{name, outfit.entries.size(), 0, none, name != nullptr, none};
        for (const XMLElement* data = element->FirstChildElement("Data"); data != nullptr;
             data = data->NextSiblingElement("Data")) {
            outfit.entries.push_back(entry_of(*data, name));
        }
        slider.end_entry = outfit.entries.size();
        const std::size_t index = outfit.sliders.size();
        if (name != nullptr) {
            auto [named, added] = outfit.sliders_named.emplace(name, SlidersNamed{index, index});
            if (!added) {
                outfit.sliders[named->last].next_of_name = index;
                named->last = index;
                slider.first_of_name = false;
            }
        }
        outfit.sliders.push_back(slider);
    }
    return outfit;
}

// Pairs the first slider of each name with the other outfit's of that name.
void pair_sliders(Outfit& outfit_1, Outfit& outfit_2) {
    for (std::size_t index = 0; index < outfit_1.sliders.size(); ++index) {
        Slider& slider = outfit_1.sliders[index];
        if (!slider.first_of_name) {
            continue;
        }
        if (const SlidersNamed* named = outfit_2.sliders_named.find(slider.name)) {
            slider.partner = named->first;
            outfit_2.sliders[named->first].partner = index;
        }
    }
}

// Calls `visit(entry, index)` for the entries of the slider `first` and of
// every later slider of its name, in order; `index` is the entry's place in
// the outfit's entries.
template <typename Visit>
void for_each_entry_of_name(const Outfit& outfit, std::size_t first, Visit visit) {
    for (std::size_t at = first; at != none; at = outfit.sliders[at].next_of_name) {
        const Slider& slider = outfit.sliders[at];
        for (std::size_t entry = slider.first_entry; entry < slider.end_entry; ++entry) {
            visit(outfit.entries[entry], entry);
        }
    }
}

// What BodySlide builds a target with: compared by data name, text and local.
bool builds_alike(const Entry& a, const Entry& b) {
    return same_text(a.data_name, b.data_name) && same_text(a.text, b.text) && a.local == b.local;
}

// A merged slider gets the name of a slider of outfit 1 only where outfit 1
// has one of that name, and then its entries are outfit 1's, then outfit 2's:
// for each target, outfit 1's first entry now builds it where outfit 2's
// first entry did.
void warn_of_slider_targets(const Outfit& outfit_1, const Outfit& outfit_2,
                            std::vector<std::string>& warnings) {
    // Each target's first entries in the slider at hand; those marked with
    // another slider count as none. Targets are few, the shapes' own: the
    // table stays small and is not emptied between sliders.
    struct FirstEntries {
        std::size_t slider = none;
        const Entry* of_outfit_1 = nullptr;
        bool seen_in_outfit_2 = false;
    };
    std::unordered_map<std::string_view, FirstEntries> by_target;
    for (std::size_t index = 0; index < outfit_1.sliders.size(); ++index) {
        const Slider& slider = outfit_1.sliders[index];
        if (!slider.first_of_name || slider.partner == none) {
            continue;
        }
        for_each_entry_of_name(outfit_1, index, [&](const Entry& entry, std::size_t) {
            if (entry.target == nullptr) {
                return;
            }
            FirstEntries& first = by_target[entry.target];
            if (first.slider != index) {
                first = FirstEntries{index, &entry, false};
            }
        });
        for_each_entry_of_name(outfit_2, slider.partner, [&](const Entry& entry, std::size_t) {
            if (entry.target == nullptr) {
                return;
            }
            FirstEntries& first = by_target[entry.target];
            if (first.slider != index) {
                first = FirstEntries{index, nullptr, false};
            }
            if (first.seen_in_outfit_2) {
                return;
            }
            first.seen_in_outfit_2 = true;
            if (first.of_outfit_1 != nullptr && !builds_alike(*first.of_outfit_1, entry)) {
                warnings.push_back("warning: slider " + quoted(slider.name) +
                                   " has data of both outfits for target " + quoted(entry.target) +
                                   "; BodySlide builds it with outfit 1's");
            }
        });
    }
}

// What a data name stands for in one outfit: the target and text of its
// entries, where they all have the same; else `several`.
struct Meaning {
    const char* target;
    const char* text;
    bool present;
    bool several;
};

bool same_meaning(const Meaning& a, const Meaning& b) {
    return same_text(a.target, b.target) && same_text(a.text, b.text);
}

void add_entry(Meaning& meaning, const Entry& entry) {
    const Meaning of_entry{entry.target, entry.text, true, false};
    if (!meaning.present) {
        meaning = of_entry;
    } else if (!same_meaning(meaning, of_entry)) {
        meaning.several = true;
    }
}

// A data name of outfit 1: what it stands for in each outfit, and whether its
// first place in the merged outfit has been seen.
struct DataName {
    Meaning in_outfit[2];
    bool told;
};

// The data names of outfit 1, and for each entry of either outfit its name
// (null for an entry without one, or one whose name outfit 1 lacks: that name
// stands for one outfit's data alone). The names stay where they are put.
struct DataNames {
    NameTable<DataName> of_outfit_1;
    std::vector<DataName*> of_entry[2];
};

DataNames data_names_of(const Outfit& outfit_1, const Outfit& outfit_2) {
    DataNames names{NameTable<DataName>(outfit_1.entries.size()), {}};
    names.of_entry[0].reserve(outfit_1.entries.size());
    for (const Entry& entry : outfit_1.entries) {
        DataName* name = nullptr;
        if (entry.data_name != nullptr) {
            name = names.of_outfit_1.emplace(entry.data_name, DataName{}).first;
            add_entry(name->in_outfit[0], entry);
        }
        names.of_entry[0].push_back(name);
    }
    names.of_entry[1].reserve(outfit_2.entries.size());
    for (const Entry& entry : outfit_2.entries) {
        DataName* name =
            entry.data_name == nullptr ? nullptr : names.of_outfit_1.find(entry.data_name);
        if (name != nullptr) {
            add_entry(name->in_outfit[1], entry);
        }
        names.of_entry[1].push_back(name);
    }
    return names;
}

// Calls `visit(entry, name)` for every entry of the merged outfit, in the
// order of the merged file: each merged slider where its first slider stands,
// a named one holding the entries of every slider of its name, outfit 1's
// first.
template <typename Visit>
void for_each_merged_entry(const Outfit& outfit_1, const Outfit& outfit_2, DataNames& names,
                           Visit visit) {
    auto visit_1 = [&](const Entry& entry, std::size_t at) { visit(entry, names.of_entry[0][at]); };
    auto visit_2 = [&](const Entry& entry, std::size_t at) { visit(entry, names.of_entry[1][at]); };
    for (std::size_t index = 0; index < outfit_1.sliders.size(); ++index) {
        const Slider& slider = outfit_1.sliders[index];
        if (slider.name == nullptr || slider.first_of_name) {
            for_each_entry_of_name(outfit_1, index, visit_1);
        }
        if (slider.first_of_name && slider.partner != none) {
            for_each_entry_of_name(outfit_2, slider.partner, visit_2);
        }
    }
    for (std::size_t index = 0; index < outfit_2.sliders.size(); ++index) {
        const Slider& slider = outfit_2.sliders[index];
        if (slider.name == nullptr || (slider.first_of_name && slider.partner == none)) {
            for_each_entry_of_name(outfit_2, index, visit_2);
        }
    }
}

// A data name that each outfit uses for one thing, but not the same thing:
// BodySlide keeps one diff of that name for both.
void warn_of_data_names(const Outfit& outfit_1, const Outfit& outfit_2,
                        std::vector<std::string>& warnings) {
    DataNames names = data_names_of(outfit_1, outfit_2);
    for_each_merged_entry(outfit_1, outfit_2, names, [&](const Entry& entry, DataName* name) {
        if (name == nullptr || name->told) {
            return;
        }
        name->told = true;
        const Meaning& in_1 = name->in_outfit[0];
        const Meaning& in_2 = name->in_outfit[1];
        if (in_2.present && !in_1.several && !in_2.several && !same_meaning(in_1, in_2)) {
            warnings.push_back("warning: data name " + quoted(entry.data_name) +
                               " stands for different data in the two outfits; BodySlide keeps "
                               "one of them");
        }
    });
}

}  // namespace

std::vector<std::string> merge_warnings(const XMLElement& source_set_1,
                                        const XMLElement& source_set_2) {
    std::vector<std::string> warnings;
    warn_of_shapes(source_set_1, source_set_2, warnings);
    Outfit outfit_1 = outfit_of(source_set_1);
    Outfit outfit_2 = outfit_of(source_set_2);
    pair_sliders(outfit_1, outfit_2);
    warn_of_slider_targets(outfit_1, outfit_2, warnings);
    warn_of_data_names(outfit_1, outfit_2, warnings);
    return warnings;
}
