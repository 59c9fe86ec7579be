// BodySlide's slider set groups: the files of SliderGroups/ that list
// outfits under group names. BodySlide shows an outfit under a group filter,
// and builds it in a group build, only where a group lists it.
//
// How BodySlide reads them (SliderSetGroupCollection::LoadGroups,
// SliderSetGroupFile): every *.xml file under SliderGroups/, at any depth;
// in each, the root SliderGroups and its Group children, by `name` (of two
// of one name in a file, the last), each with the `name` of its Member
// children; the groups of one name in several files are one group of all
// their members.
#ifndef QUORVEL_PROJECT_SLIDER_GROUPS_H
#define QUORVEL_PROJECT_SLIDER_GROUPS_H

#include <tinyxml2.h>

#include <string>
#include <vector>

struct SliderGroup {
    std::string name;
    std::vector<std::string> members;
};

// The groups of the group file `document`, as BodySlide reads them; none
// where it has no SliderGroups root. A Group without a name is passed over.
std::vector<SliderGroup> read_group_document(const tinyxml2::XMLDocument& document);

// Of `groups` (of every file, a name more than once), the names of those that
// list `outfit_1` or `outfit_2` and not `merged_outfit`, each once, in the
// order of their names.
std::vector<std::string> groups_to_join(const std::vector<SliderGroup>& groups,
                                        const char* outfit_1, const char* outfit_2,
                                        const char* merged_outfit);

// The text of a group file that lists `merged_outfit` in each of `groups`, as
// BodySlide writes one (SliderSetGroupFile::Save).
std::string group_file_text(const std::vector<std::string>& groups, const char* merged_outfit);

#endif  // QUORVEL_PROJECT_SLIDER_GROUPS_H
