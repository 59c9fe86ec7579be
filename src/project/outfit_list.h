// The outfits of a loaded project as a modder looks for them: the lines of
// `quorvel --list`, the lines under a name that was not found, and the
// warning for a name that stands on more than one outfit. Everything here
// reads documents and returns lines; nothing prints.
//
// BodySlide lists a project's outfits as its SliderSetFile reads them: each
// SliderSet child of the root, in file order, kept in a map by its name, so
// that of two sets of one name the later is the one it shows and builds.
#ifndef QUORVEL_PROJECT_OUTFIT_LIST_H
#define QUORVEL_PROJECT_OUTFIT_LIST_H

#include <tinyxml2.h>

#include <cstddef>
#include <string>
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

// The lines that `quorvel --list` prints for the project at `path`, whose
// root is `root`: "PATH: N outfits", then one line per outfit, indented by
// two spaces. Names and folders are printable().
std::vector<std::string> outfit_list_lines(const char* path, const tinyxml2::XMLElement& root);

// Of `names`, the one a modder most likely meant by `typed`, compared with
// the letters A to Z in either case: the one name equal to it, else the one
// name that begins with it, else the one name closest to it within a few
// edits (insertions, deletions, substitutions of a byte; one for up to 7
// bytes typed, two for up to 11, three beyond). Where two names are equally
// close, neither is chosen.
// @return an element of `names`, or null when none is close.
const char* closest_outfit_name(const std::vector<const char*>& names, const char* typed);

// The lines that follow "outfit_N (NAME) not found in osp_N (PATH)" for the
// project at `path` with root `root`, each indented by two spaces: its
// outfits' names, each once, in file order (up to 20, then how many more and
// the --list command that shows them), and the closest name to
// `outfit_name`, where one is close.
std::vector<std::string> missing_outfit_lines(const tinyxml2::XMLElement& root,
                                              const char* outfit_name, const char* path);

// The warning line for input `input_number` (the file at `path`, with root
// `root`) where more than one of its sets is named `outfit_name`: the merge
// takes the first, BodySlide shows the last.
// @return the line, or the empty string where one set at most has the name.
std::string same_name_warning(const tinyxml2::XMLElement& root, const char* outfit_name,
                              const char* path, int input_number);

#endif  // QUORVEL_PROJECT_OUTFIT_LIST_H
