#include "bodyslide_loader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace test_support {

namespace {

using tinyxml2::XMLElement;

// BodySlide's own reading of a flag: the first four characters are "true",
// in any case.
bool flag(const XMLElement& element, const char* name) {
    const char* value = element.Attribute(name);
    if (value == nullptr || std::strlen(value) < 4) {
        return false;
    }
    std::string first(value, 4);
    std::transform(first.begin(), first.end(), first.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return first == "true";
}

// wxStringTokenizer with ";" as BodySlide uses it for zaptoggles.
std::vector<std::string> tokens(const char* value) {
    std::vector<std::string> pieces;
    std::string text = value == nullptr ? "" : value;
    if (text.empty()) {
        return pieces;
    }
    while (!text.empty() && text[text.size() - 1] == ';') {
        text.erase(text.size() - 1);
    }
    std::string piece;
    for (char c : text) {
        if (c == ';') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.push_back(piece);
    return pieces;
}

bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool operator==(const LoadedShape& a, const LoadedShape& b) {
    return a.target == b.target && a.folder == b.folder &&
           a.smooth_seam_normals == b.smooth_seam_normals &&
           same(a.smooth_seam_normals_angle, b.smooth_seam_normals_angle) &&
           a.lock_normals == b.lock_normals;
}

bool operator==(const LoadedSlider& a, const LoadedSlider& b) {
    return a.invert == b.invert && a.uv == b.uv && a.hidden == b.hidden && a.zap == b.zap &&
           a.clamp == b.clamp && a.zap_toggles == b.zap_toggles && same(a.small, b.small) &&
           same(a.big, b.big);
}

bool has_data(const XMLElement& slider) { return slider.FirstChildElement("Data") != nullptr; }

LoadedSlider slider_of(const XMLElement& slider, bool weighted) {
    LoadedSlider loaded;
    loaded.invert = flag(slider, "invert");
    loaded.uv = flag(slider, "uv");
    loaded.hidden = flag(slider, "hidden");
    loaded.zap = flag(slider, "zap");
    loaded.clamp = flag(slider, "clamp");
    if (loaded.zap) {
        loaded.zap_toggles = tokens(slider.Attribute("zaptoggles"));
    }
    loaded.small = slider.FloatAttribute(weighted ? "small" : "default");
    loaded.big = slider.FloatAttribute(weighted ? "big" : "default");
    return loaded;
}

std::string escaped(const std::string& name) {
    std::string text;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            const char digits[] = "0123456789abcdef";
            text += "\\x";
            text += digits[c / 16];
            text += digits[c % 16];
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// The line for one name whose effect in the merge is `merged`, and in the
// outfits `in_1` and `in_2` where they have one; "" where none is due.
template <typename Effect>
std::string line_for(const std::string& subject, const char* differing, const Effect& merged,
                     const Effect* in_1, const Effect* in_2) {
    const bool like_1 = in_1 != nullptr && *in_1 == merged;
    const bool like_2 = in_2 != nullptr && *in_2 == merged;
    if ((in_1 == nullptr || like_1) && (in_2 == nullptr || like_2)) {
        return "";
    }
    if (like_1 || like_2) {
        return "warning: " + subject + differing + "; BodySlide uses those of outfit " +
               (like_1 ? "1" : "2");
    }
    return "warning: " + subject +
           " gets settings in the merged outfit that neither outfit gave it";
}

template <typename Value>
const Value* find(const std::map<std::string, Value>& map, const std::string& key) {
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

bool bodyslide_builds_weights(const XMLElement& set) {
    const XMLElement* output_file = set.FirstChildElement("OutputFile");
    bool weighted = true;
    if (output_file != nullptr) {
        (void)output_file->QueryBoolAttribute("GenWeights", &weighted);
    }
    return weighted;
}

LoadedSet load_like_bodyslide(const XMLElement& set) {
    LoadedSet loaded;
    loaded.weighted = bodyslide_builds_weights(set);
    for (const XMLElement* shape = set.FirstChildElement("Shape"); shape != nullptr;
         shape = shape->NextSiblingElement("Shape")) {
        if (shape->GetText() == nullptr) {
            continue;
        }
        const std::string name = shape->GetText();
        if (loaded.shapes.count(name) == 0) {
            loaded.shape_names.push_back(name);
        }
        LoadedShape& entry = loaded.shapes[name];
        // An entry without a target leaves an earlier entry's target, or, where
        // none gave a target that is not empty, the shape's own name.
        if (shape->Attribute("target") != nullptr) {
            entry.target = shape->Attribute("target");
        } else if (entry.target.empty()) {
            entry.target = name;
        }
        if (const char* folder = shape->Attribute("DataFolder")) {
            std::string slashed = folder;
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            entry.folder = slashed.empty() ? std::nullopt : std::optional<std::string>(slashed);
        }
        entry.smooth_seam_normals = shape->BoolAttribute("SmoothSeamNormals", true);
        entry.smooth_seam_normals_angle = shape->FloatAttribute("SmoothSeamNormalsAngle", 60);
        entry.lock_normals = shape->BoolAttribute("LockNormals", false);
    }
    for (const XMLElement* slider = set.FirstChildElement("Slider"); slider != nullptr;
         slider = slider->NextSiblingElement("Slider")) {
        if (slider->Attribute("name") == nullptr) {
            continue;
        }
        const std::string name = slider->Attribute("name");
        if (std::find(loaded.slider_names.begin(), loaded.slider_names.end(), name) ==
            loaded.slider_names.end()) {
            loaded.slider_names.push_back(name);
        }
        if (has_data(*slider) && loaded.sliders.count(name) == 0) {
            loaded.sliders.emplace(name, slider_of(*slider, loaded.weighted));
        }
    }
    return loaded;
}

std::vector<std::string> expected_settings_lines(const XMLElement& set_1, const XMLElement& set_2,
                                                 const XMLElement& merged) {
    const LoadedSet outfit_1 = load_like_bodyslide(set_1);
    const LoadedSet outfit_2 = load_like_bodyslide(set_2);
    const LoadedSet merge = load_like_bodyslide(merged);
    std::vector<std::string> lines;
    auto add = [&](const std::string& line) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    };
    std::vector<std::string> shape_names = outfit_1.shape_names;
    for (const std::string& name : outfit_2.shape_names) {
        if (outfit_1.shapes.count(name) == 0) {
            shape_names.push_back(name);
        }
    }
    for (const std::string& name : shape_names) {
        // A name that the merge cannot write (a reference to the character 0
        // makes it empty) is no shape of the merged outfit.
        if (merge.shapes.count(name) == 0) {
            continue;
        }
        add(line_for("shape \"" + escaped(name) + "\"",
                     " is in both outfits with different settings", merge.shapes.at(name),
                     find(outfit_1.shapes, name), find(outfit_2.shapes, name)));
    }
    for (const std::string& name : merge.slider_names) {
        const LoadedSlider* in_merge = find(merge.sliders, name);
        const LoadedSlider* in_1 = find(outfit_1.sliders, name);
        const LoadedSlider* in_2 = find(outfit_2.sliders, name);
        if (in_merge == nullptr) {
            if (in_1 != nullptr || in_2 != nullptr) {
                lines.push_back("the merge lost the data of slider " + name);
            }
            continue;
        }
        add(line_for("slider \"" + escaped(name) + "\"",
                     " has different settings in the two outfits", *in_merge, in_1, in_2));
    }
    return lines;
}

std::vector<std::string> settings_lines_of(const std::vector<std::string>& warnings) {
    std::vector<std::string> lines;
    for (const std::string& line : warnings) {
        const bool of_a_shape = line.rfind("warning: shape ", 0) == 0;
        const bool of_settings =
            line.find(" has different settings in the two outfits;") != std::string::npos ||
            line.find(" gets settings in the merged outfit") != std::string::npos;
        if (of_a_shape || (line.rfind("warning: slider ", 0) == 0 && of_settings)) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace test_support
