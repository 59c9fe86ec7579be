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

// The Slider children of a set, those of each name in document order.
struct Sliders {
    std::vector<const XMLElement*> all;
    std::unordered_map<std::string_view, std::vector<const XMLElement*>> by_name;
};

Sliders sliders_of(const XMLElement& set) {
    Sliders sliders;
    for (const XMLElement* slider = set.FirstChildElement("Slider"); slider != nullptr;
         slider = slider->NextSiblingElement("Slider")) {
        sliders.all.push_back(slider);
        if (const char* name = slider->Attribute("name")) {
            sliders.by_name[name].push_back(slider);
        }
    }
    return sliders;
}

const std::vector<const XMLElement*>& named(const Sliders& sliders, std::string_view name) {
    static const std::vector<const XMLElement*> none;
    auto found = sliders.by_name.find(name);
    return found == sliders.by_name.end() ? none : found->second;
}

// The data name of an entry, as BodySlide reads it: its own `name`, else its
// slider's; null when neither has one.
const char* data_name(const XMLElement& data, const XMLElement& slider) {
    const char* name = data.Attribute("name");
    return name != nullptr ? name : slider.Attribute("name");
}

// BodySlide compares the first four characters with "true", in any case.
bool is_local(const XMLElement& data) {
    const char* local = data.Attribute("local");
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

bool builds_alike(const XMLElement& data_1, const XMLElement& data_2, const char* slider_name) {
    const char* name_1 = data_1.Attribute("name");
    const char* name_2 = data_2.Attribute("name");
    return same_text(name_1 != nullptr ? name_1 : slider_name,
                     name_2 != nullptr ? name_2 : slider_name) &&
           same_text(data_1.GetText(), data_2.GetText()) && is_local(data_1) == is_local(data_2);
}

// Calls `visit(data, slider)` for every Data child of `sliders`, in order.
template <typename Visit>
void for_each_data(const std::vector<const XMLElement*>& sliders, Visit visit) {
    for (const XMLElement* slider : sliders) {
        for (const XMLElement* data = slider->FirstChildElement("Data"); data != nullptr;
             data = data->NextSiblingElement("Data")) {
            visit(*data, *slider);
        }
    }
}

// A merged slider gets the name of a slider of outfit 1 only where outfit 1
// has one of that name, and then its entries are outfit 1's, then outfit 2's:
// for each target, outfit 1's first entry now builds it where outfit 2's
// first entry did.
void warn_of_slider_targets(const Sliders& sliders_1, const Sliders& sliders_2,
                            std::vector<std::string>& warnings) {
    std::unordered_set<std::string_view> merged;
    for (const XMLElement* slider : sliders_1.all) {
        const char* name = slider->Attribute("name");
        if (name == nullptr || !merged.insert(name).second) {
            continue;
        }
        const auto& of_outfit_2 = named(sliders_2, name);
        if (of_outfit_2.empty()) {
            continue;
        }
        std::unordered_map<std::string_view, const XMLElement*> first_of_outfit_1;
        for_each_data(named(sliders_1, name), [&](const XMLElement& data, const XMLElement&) {
            if (const char* target = data.Attribute("target")) {
                first_of_outfit_1.emplace(target, &data);
            }
        });
        std::unordered_set<std::string_view> seen_in_outfit_2;
        for_each_data(of_outfit_2, [&](const XMLElement& data, const XMLElement&) {
            const char* target = data.Attribute("target");
            if (target == nullptr || !seen_in_outfit_2.insert(target).second) {
                return;
            }
            auto first = first_of_outfit_1.find(target);
            if (first != first_of_outfit_1.end() && !builds_alike(*first->second, data, name)) {
                warnings.push_back("warning: slider " + quoted(name) +
                                   " has data of both outfits for target " + quoted(target) +
                                   "; BodySlide builds it with outfit 1's");
            }
        });
    }
}

// What a data name stands for: its entry's target and text.
struct Identity {
    const char* target;
    const char* text;
};

bool same_identity(const Identity& a, const Identity& b) {
    return same_text(a.target, b.target) && same_text(a.text, b.text);
}

// What a data name stands for in one outfit: the one identity it has, or
// more than one.
// (cppcheck does not see members read through a map's iterators.)
struct Meaning {
    // cppcheck-suppress unusedStructMember
    Identity identity;
    // cppcheck-suppress unusedStructMember
    bool several;
};

using DataNames = std::unordered_map<std::string_view, Meaning>;

DataNames data_names_of(const Sliders& sliders) {
    DataNames names;
    for_each_data(sliders.all, [&](const XMLElement& data, const XMLElement& slider) {
        const char* name = data_name(data, slider);
        if (name == nullptr) {
            return;
        }
        const Identity identity{data.Attribute("target"), data.GetText()};
        auto [meaning, added] = names.emplace(name, Meaning{identity, false});
        if (!added && !same_identity(meaning->second.identity, identity)) {
            meaning->second.several = true;
        }
    });
    return names;
}

// Whether each outfit gives `name` one meaning, and not the same one.
bool stands_for_different_data(const DataNames& names_1, const DataNames& names_2,
                               std::string_view name) {
    auto meaning_1 = names_1.find(name);
    auto meaning_2 = names_2.find(name);
    return meaning_1 != names_1.end() && meaning_2 != names_2.end() && !meaning_1->second.several &&
           !meaning_2->second.several &&
           !same_identity(meaning_1->second.identity, meaning_2->second.identity);
}

// Calls `visit(data, slider)` for every Data entry of the merged outfit, in
// the order of the merged file: each merged slider (a named one holding the
// entries of every slider of its name, outfit 1's first) where its first
// slider stands.
template <typename Visit>
void for_each_merged_data(const Sliders& sliders_1, const Sliders& sliders_2, Visit visit) {
    std::unordered_set<std::string_view> merged;
    for (const Sliders* sliders : {&sliders_1, &sliders_2}) {
        for (const XMLElement* slider : sliders->all) {
            const char* name = slider->Attribute("name");
            if (name == nullptr) {
                for_each_data({slider}, visit);
            } else if (merged.insert(name).second) {
                for_each_data(named(sliders_1, name), visit);
                for_each_data(named(sliders_2, name), visit);
            }
        }
    }
}

// A data name that each outfit uses for one thing, but not the same thing:
// BodySlide keeps one diff of that name for both.
void warn_of_data_names(const Sliders& sliders_1, const Sliders& sliders_2,
                        std::vector<std::string>& warnings) {
    const DataNames names_1 = data_names_of(sliders_1);
    const DataNames names_2 = data_names_of(sliders_2);
    std::unordered_set<std::string_view> told;
    for_each_merged_data(
        sliders_1, sliders_2, [&](const XMLElement& data, const XMLElement& slider) {
            const char* name = data_name(data, slider);
            if (name == nullptr || !told.insert(name).second) {
                return;
            }
            if (stands_for_different_data(names_1, names_2, name)) {
                warnings.push_back("warning: data name " + quoted(name) +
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
    const Sliders sliders_1 = sliders_of(source_set_1);
    const Sliders sliders_2 = sliders_of(source_set_2);
    warn_of_slider_targets(sliders_1, sliders_2, warnings);
    warn_of_data_names(sliders_1, sliders_2, warnings);
    return warnings;
}
