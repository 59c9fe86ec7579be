// The outfits of a loaded project as a modder looks for them: the lines of
// `quorvel --list`, the names under a name that was not found, and the
// count of sets of one name. Everything here reads documents and returns
// values; run_tool words them.
//
// BodySlide lists a project's outfits as its SliderSetFile reads them: each
// SliderSet child of the root, in file order, kept in a map by its name, so
// that of two sets of one name the later is the one it shows and builds.
#ifndef QUORVEL_PROJECT_OUTFIT_LIST_H
#define QUORVEL_PROJECT_OUTFIT_LIST_H

#include <tinyxml2.h>

#include <cstddef>
#include <vector>

// One SliderSet of a project, as the list shows it.
struct ListedOutfit {
    const char* name;         // the `name` attribute; null for a set without one
    std::size_t shapes;       // Shape children
    std::size_t sliders;      // Slider children
    const char* data_folder;  // text of the first DataFolder; null without one
    bool shown_by_bodyslide;  // false where a later set of the file has its name
};

// The SliderSet children of `root`, in file order.
std::vector<ListedOutfit> list_outfits(const tinyxml2::XMLElement& root);

// The names of the SliderSet children of `root` that have one, each once, in
// file order.
std::vector<const char*> outfit_names(const tinyxml2::XMLElement& root);

// The outfit names of a file as a modder who typed a name not found reads
// them best.
struct ClosestNames {
    // Every name once: first the `meant` ones, closest first; then those
    // that a rule of closest_outfit_names fits but that it did not choose,
    // the fewest edits first; then the others. Names alike by that order
    // keep their order in the file.
    std::vector<const char*> names;
    std::size_t meant = 0;  // how many of the first `names` the modder most likely meant
};

// Of `names`, those a modder most likely meant by `typed`, compared with the
// letters A to Z in either case, by the first of these rules that fits:
// 1. the names equal to it;
// 2. the one name that begins with it;
// 3. the names a few edits from it (edit_distance.h: one edit for up to 7
//    bytes typed, two for up to 11, three beyond), the fewest edits first;
// 4. the names that begin with it, where they are several;
// 5. the one name that holds it as a word: a run of letters, digits and
//    bytes past ASCII between other bytes or the ends, where `typed` is one.
// Nothing typed fits no rule. The cost is about a pass over the names'
// bytes (edit_distance.h), never the square of their length.
ClosestNames closest_outfit_names(const std::vector<const char*>& names, const char* typed);

// The number of SliderSet children of `root` named `outfit_name`: where it is
// more than one, the merge takes the first, BodySlide shows the last.
std::size_t count_sets_named(const tinyxml2::XMLElement& root, const char* outfit_name);

#endif  // QUORVEL_PROJECT_OUTFIT_LIST_H
