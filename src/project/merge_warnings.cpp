// Where BodySlide builds a merged outfit otherwise than it built the two
// outfits it came from: the plan's shapes and sliders as each outfit's own
// project loads them, against the merged project.
#include "merge_warnings.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "project/name_table.h"

namespace {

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

// Of an effect in the merged outfit and those in the outfits that have one.
enum class Verdict { alike, outfit_1, outfit_2, neither };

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

// The warning of `verdict` on the settings of `name`, of the kinds
// `of_one` and `of_neither`.
void add_settings_warning(std::vector<MergeWarning>& warnings, Verdict verdict,
                          MergeWarning::Kind of_one, MergeWarning::Kind of_neither,
                          const char* name) {
    if (verdict == Verdict::alike) {
        return;
    }
    if (verdict == Verdict::neither) {
        warnings.push_back(MergeWarning{of_neither, name});
        return;
    }
    warnings.push_back(MergeWarning{of_one, name, nullptr,
                                    verdict == Verdict::outfit_1 ? Outfit::first : Outfit::second});
}

// ---- Shapes ---------------------------------------------------------------

bool same_shape(const LoadedShape& a, const LoadedShape& b) {
    return std::strcmp(a.target, b.target) == 0 && a.data_folders == b.data_folders &&
           a.smooth_seam_normals == b.smooth_seam_normals &&
           same_float(a.smooth_seam_normals_angle, b.smooth_seam_normals_angle) &&
           a.lock_normals == b.lock_normals;
}

void warn_of_shapes(const MergedOutfit& merged, std::vector<MergeWarning>& warnings) {
    for (const PlannedShape& shape : merged.shapes()) {
        const Verdict verdict =
            verdict_on(shape.merged, shape.in[0] ? &shape.in_outfit[0] : nullptr,
                       shape.in[1] ? &shape.in_outfit[1] : nullptr, same_shape);
        add_settings_warning(warnings, verdict, MergeWarning::Kind::shape_settings,
                             MergeWarning::Kind::shape_settings_of_neither, shape.name);
    }
}

// ---- Sliders and their data ------------------------------------------------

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

// The merged slider `first`, read with the merged outfit's weights; copied
// from an outfit without weights into a weighted one, it got small and big
// of its default value.
SliderSettings merged_settings(const MergedOutfit& merged, const SourceSlider& first) {
    SliderSettings settings{first.values, merged.weighted()};
    if (merged.weighted() && !merged.source(first.outfit).weighted &&
        settings.values.default_value != nullptr) {
        settings.values.small = settings.values.default_value;
        settings.values.big = settings.values.default_value;
    }
    return settings;
}

// The settings warning of the merged slider `first`, whose name each outfit
// has where its first slider of the name is in `firsts`.
void warn_of_slider_settings(const MergedOutfit& merged, const SourceSlider& first,
                             const SourceSlider* const (&firsts)[2],
                             std::vector<MergeWarning>& warnings) {
    bool has_data = false;
    for (const SourceSlider* slider : firsts) {
        has_data = has_data || (slider != nullptr && slider->first_with_data != no_index);
    }
    if (!has_data) {
        return;  // not loaded: no settings to tell of
    }
    const SliderSettings in_merge = merged_settings(merged, first);
    SliderSettings loaded[2];
    const SliderSettings* in_outfit[2] = {nullptr, nullptr};
    for (std::size_t outfit = 0; outfit < 2; ++outfit) {
        if (firsts[outfit] == nullptr || firsts[outfit]->first_with_data == no_index) {
            continue;
        }
        const SourceOutfit& source = merged.source(outfit_at(outfit));
        const SourceSlider& first_loaded = source.sliders[firsts[outfit]->first_with_data];
        // Most often the merged slider is read as its outfit read it.
        if (&first_loaded == &first && source.weighted == merged.weighted()) {
            in_outfit[outfit] = &in_merge;
            continue;
        }
        loaded[outfit] = SliderSettings{first_loaded.values, source.weighted};
        in_outfit[outfit] = &loaded[outfit];
    }
    add_settings_warning(warnings,
                         verdict_on(in_merge, in_outfit[0], in_outfit[1], same_slider_settings),
                         MergeWarning::Kind::slider_settings,
                         MergeWarning::Kind::slider_settings_of_neither, first.name);
}

// What BodySlide builds a target with: compared by data name, file and local.
bool builds_alike(const DataEntry& a, const DataEntry& b) {
    return same_text(a.data_name, b.data_name) && same_text(a.text, b.text) && a.local == b.local;
}

// A merged slider gets the entries of outfit 1's sliders of its name, then
// outfit 2's: for each target, outfit 1's first entry now builds it where
// outfit 2's first entry did.
void warn_of_target(const SourceSlider& slider, const DataEntry& of_outfit_1,
                    const DataEntry& of_outfit_2, std::vector<MergeWarning>& warnings) {
    if (!builds_alike(of_outfit_1, of_outfit_2)) {
        warnings.push_back(
            MergeWarning{MergeWarning::Kind::target_of_both, slider.name, of_outfit_2.target});
    }
}

// The entries of the name of `first` in its outfit, in order, that have a
// target.
void entries_with_a_target(const MergedOutfit& merged, const SourceSlider& first,
                           std::vector<const DataEntry*>& entries) {
    entries.clear();
    merged.for_each_entry_of_name(first, [&](const DataEntry& entry) {
        if (entry.target != nullptr) {
            entries.push_back(&entry);
        }
    });
}

// For each target of outfit 2's entries, its first entry against outfit 1's
// first entry of the target: `entries`, few, compared one with another.
void warn_of_few_targets(const SourceSlider& slider,
                         const std::vector<const DataEntry*> (&entries)[2],
                         std::vector<MergeWarning>& warnings) {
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
void warn_of_many_targets(const SourceSlider& slider,
                          const std::vector<const DataEntry*> (&entries)[2],
                          std::vector<MergeWarning>& warnings) {
    struct FirstEntries {
        const DataEntry* of_outfit_1 = nullptr;
        bool seen_in_outfit_2 = false;
    };
    NameTable<FirstEntries> targets(entries[0].size() + entries[1].size());
    for (const DataEntry* entry : entries[0]) {
        targets.emplace(entry->target, FirstEntries{entry, false});  // keeps the first
    }
    for (const DataEntry* entry : entries[1]) {
        FirstEntries& first = *targets.emplace(entry->target, FirstEntries{}).first;
        if (!first.seen_in_outfit_2) {
            first.seen_in_outfit_2 = true;
            if (first.of_outfit_1 != nullptr) {
                warn_of_target(slider, *first.of_outfit_1, *entry, warnings);
            }
        }
    }
}

void warn_of_slider_targets(const MergedOutfit& merged, const SourceSlider& first_1,
                            const SourceSlider& first_2,
                            std::vector<const DataEntry*> (&entries)[2],
                            std::vector<MergeWarning>& warnings) {
    entries_with_a_target(merged, first_1, entries[0]);
    entries_with_a_target(merged, first_2, entries[1]);
    // A slider's entries are few, one or two for each shape: compared one
    // with another, their targets need no table.
    constexpr std::size_t few = 16;
    if (entries[0].size() <= few && entries[1].size() <= few) {
        warn_of_few_targets(first_1, entries, warnings);
    } else {
        warn_of_many_targets(first_1, entries, warnings);
    }
}

// What a data name stands for in one outfit: the target and file of its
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

void add_entry(Meaning& meaning, const DataEntry& entry) {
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
void find_data_names_of_both(const MergedOutfit& merged, std::vector<DataName>& names,
                             std::vector<std::uint32_t> (&places)[2]) {
    // Outfit 2's data names, each with its place in `names` once outfit 1
    // uses it too.
    const std::vector<DataEntry>& entries_2 = merged.source(Outfit::second).entries;
    NameTable<std::uint32_t> of_outfit_2(entries_2.size());
    for_each_name_prefetched(
        of_outfit_2, entries_2.size(), [&](std::size_t at) { return entries_2[at].data_name; },
        [&](std::size_t at, std::size_t hash) {
            if (entries_2[at].data_name != nullptr) {
                of_outfit_2.emplace(entries_2[at].data_name, hash, no_index);
            }
        });
    for (std::size_t outfit = 0; outfit < 2; ++outfit) {
        const std::vector<DataEntry>& entries = merged.source(outfit_at(outfit)).entries;
        places[outfit].assign(entries.size(), no_index);
        for_each_name_prefetched(
            of_outfit_2, entries.size(), [&](std::size_t at) { return entries[at].data_name; },
            [&](std::size_t at, std::size_t hash) {
                std::uint32_t* place = entries[at].data_name == nullptr
                                           ? nullptr
                                           : of_outfit_2.find(entries[at].data_name, hash);
                if (place == nullptr || (outfit == 1 && *place == no_index)) {
                    return;
                }
                if (*place == no_index) {
                    *place = static_cast<std::uint32_t>(names.size());
                    names.emplace_back();
                }
                places[outfit][at] = *place;
                add_entry(names[*place].in_outfit[outfit], entries[at]);
            });
        if (names.empty()) {
            return;
        }
    }
}

// A data name that each outfit uses for one thing, but not the same thing:
// BodySlide keeps one diff of that name for both. Told where the name first
// stands in the merged outfit.
void warn_of_data_names(const MergedOutfit& merged, std::vector<MergeWarning>& warnings) {
    std::vector<DataName> names;
    std::vector<std::uint32_t> places[2];
    find_data_names_of_both(merged, names, places);
    if (names.empty()) {
        return;
    }
    auto tell = [&](const DataEntry& entry, Outfit outfit) {
        const std::vector<DataEntry>& entries = merged.source(outfit).entries;
        const std::uint32_t place =
            places[index_of(outfit)][static_cast<std::size_t>(&entry - entries.data())];
        if (place == no_index || names[place].told) {
            return;
        }
        DataName& name = names[place];
        name.told = true;
        const Meaning& in_1 = name.in_outfit[0];
        const Meaning& in_2 = name.in_outfit[1];
        if (in_1.present && in_2.present && !in_1.several && !in_2.several &&
            !same_meaning(in_1, in_2)) {
            warnings.push_back(
                MergeWarning{MergeWarning::Kind::data_name_differs, entry.data_name});
        }
    };
    merged.for_each_merged_slider([&](const SourceSlider& first) {
        merged.for_each_entry_of_name(first,
                                      [&](const DataEntry& entry) { tell(entry, first.outfit); });
        if (first.outfit == Outfit::first && first.partner != no_index) {
            merged.for_each_entry_of_name(
                merged.source(Outfit::second).sliders[first.partner],
                [&](const DataEntry& entry) { tell(entry, Outfit::second); });
        }
    });
}

}  // namespace

std::vector<MergeWarning> merge_warnings(const MergedOutfit& merged) {
    std::vector<MergeWarning> warnings;
    warn_of_shapes(merged, warnings);
    std::vector<const DataEntry*> entries[2];
    merged.for_each_merged_slider([&](const SourceSlider& first) {
        if (first.name == nullptr) {
            return;
        }
        const SourceSlider* partner = first.partner == no_index
                                          ? nullptr
                                          : &merged.source(Outfit::second).sliders[first.partner];
        const bool of_outfit_1 = first.outfit == Outfit::first;
        const SourceSlider* const firsts[2] = {of_outfit_1 ? &first : nullptr,
                                               of_outfit_1 ? partner : &first};
        warn_of_slider_settings(merged, first, firsts, warnings);
        if (partner != nullptr) {
            warn_of_slider_targets(merged, first, *partner, entries, warnings);
        }
    });
    warn_of_data_names(merged, warnings);
    return warnings;
}
