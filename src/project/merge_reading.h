// What the merge reads of the two source sets for the warnings, while it
// walks each set and has each element in hand: the shapes, the sliders with
// their settings and their Data entries, and which sliders share a name, in
// one outfit and across both. Known to the merge and the warnings alone.
#ifndef QUORVEL_PROJECT_MERGE_READING_H
#define QUORVEL_PROJECT_MERGE_READING_H

#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "project/bodyslide_flag.h"

constexpr std::uint32_t no_index = static_cast<std::uint32_t>(-1);

// A Data entry as BodySlide reads it.
struct EntryReading {
    const char* data_name;  // its `name`, else its slider's; null where neither has one
    const char* target;
    const char* text;
    bool local;  // `local` begins with "true", in any case
};

// A slider's settings, read while the merge has the slider in hand: the
// values of its attributes (null where absent), and its flags as BodySlide
// reads them.
struct SliderValues {
    enum Flag : std::uint8_t { invert = 1, uv = 2, hidden = 4, zap = 8, clamp = 16 };
    const char* zap_toggles = nullptr;
    const char* small = nullptr;
    const char* big = nullptr;
    const char* default_value = nullptr;
    std::uint8_t flags = 0;  // those of the Flag values that read as true
};

// A Slider child of a set; its entries a range of its outfit's.
struct SliderReading {
    const tinyxml2::XMLElement* element;  // the Slider child of its source set
    const char* name;                     // null for a slider without a name
    SliderValues values;
    std::uint32_t outfit;  // 0 for outfit 1, 1 for outfit 2
    std::uint32_t index;   // its place in its outfit's sliders
    std::uint32_t first_entry;
    std::uint32_t end_entry = 0;
    std::uint32_t next_of_name = no_index;  // the next slider of its name in its outfit
    bool first_of_name = true;
    // For the first slider of a name in an outfit: the last one of the name
    // so far, the first one with a Data entry, and the other outfit's first
    // slider of the name.
    std::uint32_t last_of_name = no_index;
    std::uint32_t first_with_data = no_index;
    std::uint32_t partner = no_index;
};

// One source set as the merge read it, in document order.
struct OutfitReading {
    std::uint32_t outfit = 0;                         // 0 for outfit 1, 1 for outfit 2
    bool weighted = true;                             // the set's own GenWeights
    std::vector<const tinyxml2::XMLElement*> shapes;  // with a text that is not empty
    std::vector<SliderReading> sliders;
    std::vector<EntryReading> entries;
};

struct MergeReadings {
    OutfitReading outfits[2];  // outfit 1's, then outfit 2's
};

// The warning lines of a merge (MergedOutfit::warnings) from what it read of
// the two outfits, the merged outfit generating weights where `weighted`.
std::vector<std::string> warnings_of_readings(const MergeReadings& readings, bool weighted);

#endif  // QUORVEL_PROJECT_MERGE_READING_H
