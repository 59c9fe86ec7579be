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

// Of `names`, the one a modder most likely meant by `typed`, compared with
// the letters A to Z in either case: the one name equal to it, else the one
// name that begins with it, else the one name closest to it within a few
// edits (insertions, deletions, substitutions of a byte; one for up to 7
// bytes typed, two for up to 11, three beyond). Where two names are equally
// close, neither is chosen.
// @return an element of `names`, or null when none is close.
const char* closest_outfit_name(const std::vector<const char*>& names, const char* typed);

// The number of SliderSet children of `root` named `outfit_name`: where it is
// more than one, the merge takes the first, BodySlide shows the last.
std::size_t count_sets_named(const tinyxml2::XMLElement& root, const char* outfit_name);

#endif  // QUORVEL_PROJECT_OUTFIT_LIST_H
