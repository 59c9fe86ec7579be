// Files dropped on quorvel.exe in Explorer, which starts it alone on a
// console of its own with their paths as its arguments, and nothing else.
#ifndef QUORVEL_CLI_DROPPED_FILES_H
#define QUORVEL_CLI_DROPPED_FILES_H

#include <string>

// @return true where `count` is 1 or more and each of `paths` names an
// existing file, not a folder, whose name ends in .osp or .xml in any case:
// project files that their outfits are listed for, where any other argument
// gets the usage text.
bool are_dropped_projects(const char* const* paths, int count);

// An outfit of the dropped files, for the command line that merges it: the
// path of its file as given, and its name as its file holds it.
struct FoundOutfit {
    const char* path;
    std::string name;
};

#endif  // QUORVEL_CLI_DROPPED_FILES_H
