// Where BodySlide builds a merged outfit otherwise than it built the two
// outfits it came from, worked out from what the merge read of the two
// outfits in its own pass (merge_reading.h).
//
// How BodySlide's loader reads a set (LoadSliderSet, LoadSliderData):
// - The Shape children with a text are read in document order, those of one
//   text being one shape: each sets SmoothSeamNormals (default true),
//   SmoothSeamNormalsAngle (default 60) and LockNormals (default false) over
//   what an earlier one set, the target only where it has a `target`, and
//   the data folder only where it has a `DataFolder` (slashes of either kind
//   alike; an empty one is none). A shape with no folder uses its outfit's.
// - A Slider without Data is not loaded; of the loaded sliders of one name,
//   the first one's settings count, and later ones add their Data to it.
// - A slider's settings: invert, uv, hidden, zap and clamp, true where the
//   value begins with "true" in any case; where zap is, zaptoggles as
//   wxStringTokenizer splits it at ';'; and two values, `small` and `big` in
//   a weighted outfit, `default` for both in one that is not.
// - A shape is built with the first Data entry of a slider for its target,
//   and one diff is kept per data name across the outfit.
//
// The merged outfit as the merge writes it: outfit 2's Shape entries in
// reverse order, then outfit 1's in reverse order; one slider per name, the
// first slider of that name (outfit 1's where it has one) with the Data of
// every slider of the name.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "merge_reading.h"
#include "name_table.h"
#include "project_document.h"

namespace {

using tinyxml2::XMLElement;

constexpr std::uint32_t none = no_index;
using Entry = EntryReading;
using Slider = SliderReading;
using Outfit = OutfitReading;

// Texts and attribute values as TinyXML-2 gives them: null where absent,
// which is a value of its own.
bool same_text(const char* a, const char* b) {
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

bool same_float(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A value read as TinyXML-2's FloatAttribute reads it: 0 where it is absent
// or does not read as a number.
float float_of(const char* value) {
    float number = 0;
    if (value == nullptr || !tinyxml2::XMLUtil::ToFloat(value, &number)) {
        return 0;
    }
    return number;
}

// The lines, as they are written.
enum class Verdict { alike, outfit_1, outfit_2, neither };

// Of an effect in the merged outfit and those in the outfits that have one.
template <typename Effect, typename Same>
Verdict verdict_on(const Effect& merged, const Effect* in_1, const Effect* in_2, Same same) {
    const bool like_1 = in_1 != nullptr && same(merged, *in_1);
    const bool like_2 = in_2 != nullptr && same(merged, *in_2);
    if ((in_1 == nullptr || like_1) && (in_2 == nullptr || like_2)) {
        return Verdict::alike;
    }
    if (like_1) {
        return Verdict::outfit_1;
    }
    return like_2 ? Verdict::outfit_2 : Verdict::neither;
}

// "BodySlide uses those of outfit N", or the line for settings that neither
// outfit gave, of the `kind` ("shape ", "slider ") of the name.
void add_settings_line(std::vector<std::string>& warnings, Verdict verdict, const char* kind,
                       const char* name, const char* differing) {
    if (verdict == Verdict::alike) {
        return;
    }
    const std::string subject = kind + quoted(name);
    if (verdict == Verdict::neither) {
        warnings.push_back("warning: " + subject +
                           " gets settings in the merged outfit that neither outfit gave it");
        return;
    }
    warnings.push_back("warning: " + subject + differing + "; BodySlide uses those of outfit " +
                       (verdict == Verdict::outfit_1 ? "1" : "2"));
}

// ---- Shapes ---------------------------------------------------------------

struct ShapeEffect {
    const char* target = "";
    std::string data_folder;  // empty: the outfit's own
    bool smooth_seam_normals = true;
    float smooth_seam_normals_angle = 60;
    bool lock_normals = false;
};

bool same_shape_effect(const ShapeEffect& a, const ShapeEffect& b) {
    return std::strcmp(a.target, b.target) == 0 && a.data_folder == b.data_folder &&
           a.smooth_seam_normals == b.smooth_seam_normals &&
           same_float(a.smooth_seam_normals_angle, b.smooth_seam_normals_angle) &&
           a.lock_normals == b.lock_normals;
}

// One Shape entry read over what the earlier ones of its name set.
void read_shape_entry(const XMLElement& shape, ShapeEffect& effect) {
    if (const char* target = shape.Attribute("target")) {
        effect.target = target;
    }
    if (const char* folder = shape.Attribute("DataFolder")) {
        effect.data_folder = folder;
        std::replace(effect.data_folder.begin(), effect.data_folder.end(), '\\', '/');
    }
    effect.smooth_seam_normals = shape.BoolAttribute("SmoothSeamNormals", true);
    effect.smooth_seam_normals_angle = shape.FloatAttribute("SmoothSeamNormalsAngle", 60.0F);
    effect.lock_normals = shape.BoolAttribute("LockNormals", false);
}

// A shape name: its effect in each outfit that has it, and in the merge.
struct ShapeName {
    const char* name;
    ShapeEffect in_outfit[2];
    bool in[2];
    ShapeEffect merged;
};

void warn_of_shapes(const std::vector<const XMLElement*>& shapes_1,
                    const std::vector<const XMLElement*>& shapes_2,
                    std::vector<std::string>& warnings) {
    NameTable<std::uint32_t> by_name(shapes_1.size() + shapes_2.size());
    std::vector<ShapeName> names;
    const std::vector<const XMLElement*>* outfits[2] = {&shapes_1, &shapes_2};
    for (int outfit = 0; outfit < 2; ++outfit) {
        for (const XMLElement* shape : *outfits[outfit]) {
            const char* name = shape->GetText();
            auto [index, added] = by_name.emplace(name, static_cast<std::uint32_t>(names.size()));
            if (added) {
                names.push_back(ShapeName{name, {}, {false, false}, {}});
            }
            ShapeName& entry = names[*index];
            entry.in[outfit] = true;
            read_shape_entry(*shape, entry.in_outfit[outfit]);
        }
    }
    // The merge writes outfit 2's entries in reverse, then outfit 1's.
    for (int outfit = 1; outfit >= 0; --outfit) {
        for (auto shape = outfits[outfit]->rbegin(); shape != outfits[outfit]->rend(); ++shape) {
            read_shape_entry(**shape, names[*by_name.find((*shape)->GetText())].merged);
        }
    }
    for (const ShapeName& name : names) {
        const Verdict verdict =
            verdict_on(name.merged, name.in[0] ? &name.in_outfit[0] : nullptr,
                       name.in[1] ? &name.in_outfit[1] : nullptr, same_shape_effect);
        add_settings_line(warnings, verdict, "shape ", name.name,
                          " is in both outfits with different settings");
    }
}

// ---- Sliders and their data ------------------------------------------------

// Calls `visit(entry)` for the place in `outfit.entries` of each entry of
// the slider `first` and of every later slider of its name, in order.
template <typename Visit>
void for_each_entry_of_name(const Outfit& outfit, std::uint32_t first, Visit visit) {
    for (std::uint32_t at = first; at != none; at = outfit.sliders[at].next_of_name) {
        const Slider& slider = outfit.sliders[at];
        for (std::uint32_t entry = slider.first_entry; entry < slider.end_entry; ++entry) {
            visit(entry);
        }
    }
}

// A slider's settings as its outfit reads them: its values from small and
// big in a weighted outfit, else from default.
struct SliderSettings {
    SliderValues values;
    bool weighted = true;
};

// zaptoggles as wxStringTokenizer splits it: every ';' at its end taken off,
// the rest split at ';' with empty pieces kept; ';' alone, however many, is
// one empty piece; an absent or empty value is none.
std::vector<std::string_view> zap_toggles_of(const char* value) {
    std::vector<std::string_view> pieces;
    if (value == nullptr || *value == '\0') {
        return pieces;
    }
    std::string_view rest(value);
    while (!rest.empty() && rest.back() == ';') {
        rest.remove_suffix(1);
    }
    for (std::size_t end = rest.find(';');; end = rest.find(';')) {
        pieces.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) {
            return pieces;
        }
        rest.remove_prefix(end + 1);
    }
}

// A value as read: where both are the same text it is the same number, and
// nothing is parsed.
bool same_value(const char* a, const char* b) {
    return same_text(a, b) || same_float(float_of(a), float_of(b));
}

bool same_slider_settings(const SliderSettings& a, const SliderSettings& b) {
    if (a.values.flags != b.values.flags) {
        return false;
    }
    if ((a.values.flags & SliderValues::zap) != 0 &&
        !same_text(a.values.zap_toggles, b.values.zap_toggles) &&
        zap_toggles_of(a.values.zap_toggles) != zap_toggles_of(b.values.zap_toggles)) {
        return false;
    }
    const char* small_a = a.weighted ? a.values.small : a.values.default_value;
    const char* big_a = a.weighted ? a.values.big : a.values.default_value;
    const char* small_b = b.weighted ? b.values.small : b.values.default_value;
    const char* big_b = b.weighted ? b.values.big : b.values.default_value;
    return same_value(small_a, small_b) && same_value(big_a, big_b);
}

// The merged slider of a name: the first slider of the name, outfit 1's
// where it has one, read with the merged outfit's weights; copied from an
// outfit without weights into a weighted one, it got small and big of its
// default value.
SliderSettings merged_settings(const Slider& first, bool first_weighted, bool merged_weighted) {
    SliderSettings settings{first.values, merged_weighted};
    if (merged_weighted && !first_weighted && settings.values.default_value != nullptr) {
        settings.values.small = settings.values.default_value;
        settings.values.big = settings.values.default_value;
    }
    return settings;
}

// The settings line of a merged slider, for the first sliders of its name
// in the outfits (none where an outfit lacks it).
void warn_of_slider_settings(const Outfit (&outfits)[2], bool merged_weighted,
                             const Slider* first_1, const Slider* first_2,
                             std::vector<std::string>& warnings) {
    const Slider* firsts[2] = {first_1, first_2};
    const Slider* merged = first_1 != nullptr ? first_1 : first_2;
    const int merged_outfit = first_1 != nullptr ? 0 : 1;
    bool has_data = false;
    for (const Slider* first : firsts) {
        has_data = has_data || (first != nullptr && first->first_with_data != none);
    }
    if (!has_data) {
        return;  // not loaded: no settings to tell of
    }
    const SliderSettings in_merge =
        merged_settings(*merged, outfits[merged_outfit].weighted, merged_weighted);
    SliderSettings loaded[2];
    const SliderSettings* in_outfit[2] = {nullptr, nullptr};
    for (int outfit = 0; outfit < 2; ++outfit) {
        if (firsts[outfit] == nullptr || firsts[outfit]->first_with_data == none) {
            continue;
        }
        const Slider& first_loaded = outfits[outfit].sliders[firsts[outfit]->first_with_data];
        // Most often the merged slider is read as its outfit read it.
        if (&first_loaded == merged && outfits[outfit].weighted == merged_weighted) {
            in_outfit[outfit] = &in_merge;
            continue;
        }
        loaded[outfit] = SliderSettings{first_loaded.values, outfits[outfit].weighted};
        in_outfit[outfit] = &loaded[outfit];
    }
    add_settings_line(warnings,
                      verdict_on(in_merge, in_outfit[0], in_outfit[1], same_slider_settings),
                      "slider ", merged->name, " has different settings in the two outfits");
}

// What BodySlide builds a target with: compared by data name, text and local.
bool builds_alike(const Entry& a, const Entry& b) {
    return same_text(a.data_name, b.data_name) && same_text(a.text, b.text) && a.local == b.local;
}

// A merged slider gets the entries of outfit 1's sliders of its name, then
// outfit 2's: for each target, outfit 1's first entry now builds it where
// outfit 2's first entry did.
void warn_of_target(const Slider& slider, const Entry& of_outfit_1, const Entry& of_outfit_2,
                    std::vector<std::string>& warnings) {
    if (!builds_alike(of_outfit_1, of_outfit_2)) {
        warnings.push_back("warning: slider " + quoted(slider.name) +
                           " has data of both outfits for target " + quoted(of_outfit_2.target) +
                           "; BodySlide builds it with outfit 1's");
    }
}

// The entries of a slider's name in one outfit, in order, that have a target.
void entries_with_a_target(const Outfit& outfit, std::uint32_t first,
                           std::vector<const Entry*>& entries) {
    entries.clear();
    for_each_entry_of_name(outfit, first, [&](std::uint32_t at) {
        if (outfit.entries[at].target != nullptr) {
            entries.push_back(&outfit.entries[at]);
        }
    });
}

// For each target of outfit 2's entries, its first entry against outfit 1's
// first entry of the target: `entries`, few, compared one with another.
void warn_of_few_targets(const Slider& slider, const std::vector<const Entry*> (&entries)[2],
                         std::vector<std::string>& warnings) {
    for (std::size_t at = 0; at < entries[1].size(); ++at) {
        const char* target = entries[1][at]->target;
        bool seen = false;
        for (std::size_t before = 0; before < at && !seen; ++before) {
            seen = std::strcmp(entries[1][before]->target, target) == 0;
        }
        for (std::size_t first = 0; !seen && first < entries[0].size(); ++first) {
            if (std::strcmp(entries[0][first]->target, target) == 0) {
                warn_of_target(slider, *entries[0][first], *entries[1][at], warnings);
                seen = true;
            }
        }
    }
}

// The same for many entries, through a table of their targets.
void warn_of_many_targets(const Slider& slider, const std::vector<const Entry*> (&entries)[2],
                          std::vector<std::string>& warnings) {
    struct FirstEntries {
        const Entry* of_outfit_1 = nullptr;
        bool seen_in_outfit_2 = false;
    };
    NameTable<FirstEntries> targets(entries[0].size() + entries[1].size());
    for (const Entry* entry : entries[0]) {
        targets.emplace(entry->target, FirstEntries{entry, false});  // keeps the first
    }
    for (const Entry* entry : entries[1]) {
        FirstEntries& first = *targets.emplace(entry->target, FirstEntries{}).first;
        if (!first.seen_in_outfit_2) {
            first.seen_in_outfit_2 = true;
            if (first.of_outfit_1 != nullptr) {
                warn_of_target(slider, *first.of_outfit_1, *entry, warnings);
            }
        }
    }
}

void warn_of_slider_targets(const Outfit (&outfits)[2], std::uint32_t index_1,
                            std::vector<const Entry*> (&entries)[2],
                            std::vector<std::string>& warnings) {
    const Slider& slider = outfits[0].sliders[index_1];
    entries_with_a_target(outfits[0], index_1, entries[0]);
    entries_with_a_target(outfits[1], slider.partner, entries[1]);
    // A slider's entries are few, one or two for each shape: compared one
    // with another, their targets need no table.
    constexpr std::size_t few = 16;
    if (entries[0].size() <= few && entries[1].size() <= few) {
        warn_of_few_targets(slider, entries, warnings);
    } else {
        warn_of_many_targets(slider, entries, warnings);
    }
}

// What a data name stands for in one outfit: the target and text of its
// entries, where they all have the same; else `several`.
struct Meaning {
    const char* target = nullptr;
    const char* text = nullptr;
    bool present = false;
    bool several = false;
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

// A data name of both outfits: what it stands for in each, and whether its
// first place in the merged outfit has been seen.
struct DataName {
    Meaning in_outfit[2];
    bool told = false;
};

// The data names that both outfits use: `names`, with what each stands for
// in each outfit, and for each entry of each outfit the place in `names` of
// its data name, or none. A name of one outfit alone stands for that
// outfit's data alone, and is passed over.
void find_data_names_of_both(const Outfit (&outfits)[2], std::vector<DataName>& names,
                             std::vector<std::uint32_t> (&places)[2]) {
    // Outfit 2's data names, each with its place in `names` once outfit 1
    // uses it too.
    NameTable<std::uint32_t> of_outfit_2(outfits[1].entries.size());
    for (const Entry& entry : outfits[1].entries) {
        if (entry.data_name != nullptr) {
            of_outfit_2.emplace(entry.data_name, none);
        }
    }
    for (int outfit = 0; outfit < 2; ++outfit) {
        const std::vector<Entry>& entries = outfits[outfit].entries;
        places[outfit].assign(entries.size(), none);
        for (std::size_t at = 0; at < entries.size(); ++at) {
            std::uint32_t* place = entries[at].data_name == nullptr
                                       ? nullptr
                                       : of_outfit_2.find(entries[at].data_name);
            if (place == nullptr || (outfit == 1 && *place == none)) {
                continue;
            }
            if (*place == none) {
                *place = static_cast<std::uint32_t>(names.size());
                names.emplace_back();
            }
            places[outfit][at] = *place;
            add_entry(names[*place].in_outfit[outfit], entries[at]);
        }
        if (names.empty()) {
            return;
        }
    }
}

// A data name that each outfit uses for one thing, but not the same thing:
// BodySlide keeps one diff of that name for both. Told where the name first
// stands in the merged outfit: each merged slider where its first slider
// stands, a named one holding the entries of every slider of its name,
// outfit 1's first.
void warn_of_data_names(const Outfit (&outfits)[2], std::vector<std::string>& warnings) {
    std::vector<DataName> names;
    std::vector<std::uint32_t> places[2];
    find_data_names_of_both(outfits, names, places);
    if (names.empty()) {
        return;
    }
    auto teller = [&](int outfit) {
        return [&, outfit](std::uint32_t at) {
            const std::uint32_t place = places[outfit][at];
            if (place == none || names[place].told) {
                return;
            }
            DataName& name = names[place];
            name.told = true;
            const Meaning& in_1 = name.in_outfit[0];
            const Meaning& in_2 = name.in_outfit[1];
            if (in_1.present && in_2.present && !in_1.several && !in_2.several &&
                !same_meaning(in_1, in_2)) {
                warnings.push_back("warning: data name " +
                                   quoted(outfits[outfit].entries[at].data_name) +
                                   " stands for different data in the two outfits; BodySlide "
                                   "keeps one of them");
            }
        };
    };
    const auto tell_1 = teller(0);
    const auto tell_2 = teller(1);
    for (std::uint32_t index = 0; index < outfits[0].sliders.size(); ++index) {
        const Slider& slider = outfits[0].sliders[index];
        if (slider.name == nullptr || slider.first_of_name) {
            for_each_entry_of_name(outfits[0], index, tell_1);
        }
        if (slider.first_of_name && slider.partner != none) {
            for_each_entry_of_name(outfits[1], slider.partner, tell_2);
        }
    }
    for (std::uint32_t index = 0; index < outfits[1].sliders.size(); ++index) {
        const Slider& slider = outfits[1].sliders[index];
        if (slider.name == nullptr || (slider.first_of_name && slider.partner == none)) {
            for_each_entry_of_name(outfits[1], index, tell_2);
        }
    }
}

}  // namespace

std::vector<std::string> warnings_of_readings(const MergeReadings& readings, bool weighted) {
    std::vector<std::string> warnings;
    const Outfit(&outfits)[2] = readings.outfits;
    warn_of_shapes(outfits[0].shapes, outfits[1].shapes, warnings);

    std::vector<const Entry*> entries[2];
    // The merged sliders in their order: outfit 1's names, then those that
    // outfit 2 alone has.
    for (std::uint32_t index = 0; index < outfits[0].sliders.size(); ++index) {
        const Slider& slider = outfits[0].sliders[index];
        if (slider.name == nullptr || !slider.first_of_name) {
            continue;
        }
        const Slider* partner =
            slider.partner == none ? nullptr : &outfits[1].sliders[slider.partner];
        warn_of_slider_settings(outfits, weighted, &slider, partner, warnings);
        if (partner != nullptr) {
            warn_of_slider_targets(outfits, index, entries, warnings);
        }
    }
    for (const Slider& slider : outfits[1].sliders) {
        if (slider.name != nullptr && slider.first_of_name && slider.partner == none) {
            warn_of_slider_settings(outfits, weighted, nullptr, &slider, warnings);
        }
    }
    warn_of_data_names(outfits, warnings);
    return warnings;
}
