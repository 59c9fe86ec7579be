// Where BodySlide builds a merged outfit otherwise than it built the two
// outfits it came from, worked out from the plan of the merge.
#ifndef QUORVEL_PROJECT_MERGE_WARNINGS_H
#define QUORVEL_PROJECT_MERGE_WARNINGS_H

#include <vector>

#include "project/merge.h"
#include "project/outfit.h"

// One place where the merged outfit builds otherwise.
struct MergeWarning {
    enum class Kind {
        // A shape name of both outfits that the merge loads as one of them:
        // the settings of `outfit`'s entries.
        shape_settings,
        // A shape name that the merge loads as neither outfit did.
        shape_settings_of_neither,
        // A slider name whose first loaded slider reads otherwise in the two
        // outfits: the merge reads it as `outfit` did.
        slider_settings,
        // A slider name that the merge reads as neither outfit did.
        slider_settings_of_neither,
        // A slider name with data of both outfits for `target`: the first
        // entries of each outfit for it differ in data name, file or local,
        // and outfit 1's builds it.
        target_of_both,
        // A data name that each outfit uses for one target and file, not the
        // same: BodySlide keeps one diff of that name.
        data_name_differs,
    };
    Kind kind;
    const char* name;  // the shape, slider or data name, as the source set holds it
    const char* target = nullptr;
    Outfit outfit = Outfit::first;
};

// The warnings of `merged`, in this order: for each shape name, in the order
// of outfit 1's entries then outfit 2's, its settings; for each merged slider
// with Data, in the merged set's order, its settings and then its targets;
// and last each data name, where it first stands in the merged set.
std::vector<MergeWarning> merge_warnings(const MergedOutfit& merged);

#endif  // QUORVEL_PROJECT_MERGE_WARNINGS_H
