// The merge of two outfits, as one plan of the merged outfit that every
// later step walks: the printer, the warnings, the data check and the mesh.
// It copies nothing: it points into the two source sets, which must outlive
// it unchanged.
//
// How BodySlide's loader reads a set (SliderSet::LoadSliderSet,
// SliderData::LoadSliderData), which the plan holds as read once:
// - The Shape children with a text are read in document order, those of one
//   text being one shape: each sets SmoothSeamNormals (default true),
//   SmoothSeamNormalsAngle (default 60) and LockNormals (default false) over
//   what an earlier one set, the target only where it has a `target` (else
//   the shape's name, where no earlier one gave a target that is not empty),
//   and the data folders only where it has a `DataFolder`, split at ';'. A
//   shape with no folder uses its outfit's.
// - A Slider without Data is not loaded; of the loaded sliders of one name,
//   the first one's settings count, and later ones add their Data to it.
// - A slider's settings: invert, uv, hidden, zap and clamp, true where the
//   value begins with "true" in any case; zaptoggles; and two values, `small`
//   and `big` in a weighted outfit, `default` for both in one that is not.
// - A Data entry's data name is its `name`, else its slider's; its file is
//   its text, or where it has none the file of the entry before it in its
//   slider (the loader reads every entry into one value).
//
// The merged set: outfit 2's Shape entries in reverse order, then outfit 1's
// in reverse order; one slider per name, the first slider of that name
// (outfit 1's where it has one) with the Data of every slider of the name,
// outfit 1's first; a slider without a name always one of its own.
#ifndef QUORVEL_PROJECT_MERGE_H
#define QUORVEL_PROJECT_MERGE_H

#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "project/outfit.h"

// Whether BodySlide builds the outfit of `set` as a pair of meshes of two
// weights (_0 and _1): the GenWeights attribute of its OutputFile, read as
// BodySlide reads it, as a TinyXML-2 bool ("false", "False", "FALSE" and "0"
// are false); true for a set without OutputFile or GenWeights, or with a
// value that does not read as a bool.
bool generates_weights(const tinyxml2::XMLElement& set);

constexpr std::uint32_t no_index = static_cast<std::uint32_t>(-1);

// One Shape child of a source set, its attributes read once.
struct ShapeEntry {
    const tinyxml2::XMLElement* element;
    // Its text; null where it has none, or where a reference to the
    // character 0 (&#0;) made it empty, which the merge writes as none: such
    // an entry is no shape.
    const char* name;
    const char* target;       // null where it has none
    const char* data_folder;  // the DataFolder attribute; null where it has none
    float smooth_seam_normals_angle;
    bool smooth_seam_normals;
    bool lock_normals;
    Outfit outfit;
};

// A shape as BodySlide's loader makes it of the entries of its name, each
// read over what the earlier ones set (SliderSetShape).
struct LoadedShape {
    const char* target = nullptr;  // never null once an entry was read
    // The last DataFolder given, split at ';', each folder's parts joined by
    // '/', empty folders left out; empty: the set's own folder.
    std::vector<std::string> data_folders;
    float smooth_seam_normals_angle = 60;
    bool smooth_seam_normals = true;
    bool lock_normals = false;
};

// A shape name of the merged outfit, as each outfit's own project loads it
// and as the merged project does.
struct PlannedShape {
    const char* name;
    bool in[2];                // whether outfit 1, outfit 2 has entries of it
    LoadedShape in_outfit[2];  // as each has it, where it has it
    LoadedShape merged;
};

// A Data entry as BodySlide reads it.
struct DataEntry {
    const char* data_name;  // its `name`, else its slider's; null where neither has one
    const char* target;     // null where it has none
    const char* text;       // its text, else that of the entry before it in its slider
    bool local;             // `local` begins with "true", in any case
};

// A slider's settings: the values of its attributes (null where absent), and
// its flags as BodySlide reads them.
struct SliderValues {
    enum Flag : std::uint8_t { invert = 1, uv = 2, hidden = 4, zap = 8, clamp = 16 };
    const char* zap_toggles = nullptr;
    const char* small = nullptr;
    const char* big = nullptr;
    const char* default_value = nullptr;
    std::uint8_t flags = 0;  // those of the Flag values that read as true
};

// A Slider child of a source set; its entries a range of its outfit's.
struct SourceSlider {
    const tinyxml2::XMLElement* element;
    const char* name;  // null for a slider without a name
    SliderValues values;
    Outfit outfit;
    std::uint32_t index;  // its place in its outfit's sliders
    std::uint32_t first_entry;
    std::uint32_t end_entry = 0;
    std::uint32_t next_of_name = no_index;  // the next slider of its name in its outfit
    bool first_of_name = true;              // in its outfit
    // For the first slider of a name in an outfit: the last one of the name,
    // the first one with a Data entry, and the other outfit's first slider
    // of the name.
    std::uint32_t last_of_name = no_index;
    std::uint32_t first_with_data = no_index;
    std::uint32_t partner = no_index;
};

// One source set, read in document order.
struct SourceOutfit {
    const tinyxml2::XMLElement* set = nullptr;
    Outfit outfit = Outfit::first;
    bool weighted = true;               // its own GenWeights
    const char* data_folder = nullptr;  // the text of its DataFolder; null where none
    const char* source_file = nullptr;  // the text of its SourceFile, its mesh; null where none
    std::vector<SourceSlider> sliders;  // every Slider child
    std::vector<DataEntry> entries;     // their Data children, slider after slider
};

// The plan of the merged outfit.
class MergedOutfit {
public:
    // The Shape entries of the merged set, in its order.
    [[nodiscard]] const std::vector<ShapeEntry>& shape_entries() const { return shape_entries_; }

    // Its shape names, in the order of outfit 1's entries, then outfit 2's.
    [[nodiscard]] const std::vector<PlannedShape>& shapes() const { return shapes_; }

    [[nodiscard]] const SourceOutfit& source(Outfit outfit) const {
        return sources_[index_of(outfit)];
    }

    // Whether the merged outfit is to generate weights: unless neither
    // outfit does.
    [[nodiscard]] bool weighted() const { return weighted_; }

    // Calls `visit(slider)` for the first slider of each merged slider, in
    // the merged set's order: outfit 1's sliders that begin a name, then
    // outfit 2's that begin one outfit 1 lacks, each slider without a name
    // in its place among them.
    template <typename Visit>
    void for_each_merged_slider(Visit visit) const {
        for (const SourceSlider& slider : sources_[0].sliders) {
            if (slider.first_of_name) {
                visit(slider);
            }
        }
        for (const SourceSlider& slider : sources_[1].sliders) {
            if (slider.first_of_name && slider.partner == no_index) {
                visit(slider);
            }
        }
    }

    // Calls `visit(entry)` for each entry of `first`, the first slider of a
    // name in its outfit, and of every later slider of its name there.
    template <typename Visit>
    void for_each_entry_of_name(const SourceSlider& first, Visit visit) const {
        const SourceOutfit& outfit = source(first.outfit);
        for (std::uint32_t at = first.index; at != no_index; at = outfit.sliders[at].next_of_name) {
            const SourceSlider& slider = outfit.sliders[at];
            for (std::uint32_t entry = slider.first_entry; entry < slider.end_entry; ++entry) {
                visit(outfit.entries[entry]);
            }
        }
    }

    // Hands `visitor` the shapes and sliders of the merged set, in its
    // order, as the children of a SliderSet it has entered: the calls that
    // visiting a set holding copies of them would make. A merged slider
    // comes as its first slider's element whole, then the Data children of
    // the sliders folded into it. Where the merged outfit generates weights
    // and a source set does not, a slider of that set that carries `default`
    // comes with `small` and `big` of that value (in place of its own, else
    // after its attributes), as BodySlide writes such a slider for a
    // weighted outfit.
    void accept_children(tinyxml2::XMLVisitor& visitor) const;

private:
    friend MergedOutfit merge_outfits(const tinyxml2::XMLElement& source_set_1,
                                      const tinyxml2::XMLElement& source_set_2);

    std::vector<ShapeEntry> shape_entries_;
    std::vector<PlannedShape> shapes_;
    SourceOutfit sources_[2];
    bool weighted_ = true;
};

// Merges the shapes and sliders of `source_set_1` and then `source_set_2`,
// folding sliders of one name into the first of that name.
MergedOutfit merge_outfits(const tinyxml2::XMLElement& source_set_1,
                           const tinyxml2::XMLElement& source_set_2);

#endif  // QUORVEL_PROJECT_MERGE_H
