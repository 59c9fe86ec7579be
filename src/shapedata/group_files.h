// The groups of BodySlide's layouts that list a merge's originals, and the
// merged outfit's own group file, which lists it in each of them.
#ifndef QUORVEL_SHAPEDATA_GROUP_FILES_H
#define QUORVEL_SHAPEDATA_GROUP_FILES_H

#include <optional>
#include <string>
#include <vector>

#include "project/run_settings.h"
#include "shapedata/copy_data_files.h"
#include "shapedata/data_files.h"

struct GroupsReport {
    // The groups that list either original and not the merged outfit, by
    // name; each file that lists them read as BodySlide reads it.
    std::vector<std::string> to_join;
    // Where the merged outfit's own group file would go and another file
    // stands that is not quorvel's for this merge: it is left, and the
    // merged outfit in no group.
    std::optional<std::string> taken;
    // The merged outfit's own group file, where it goes.
    std::string file;
};

// The *.xml files of SliderGroups/ (in any case) of the BodySlide folder
// `layout`, at any depth, as BodySlide finds them (wxDir::GetAllFiles).
std::vector<std::string> group_files_of(const FileSystemView& view, const std::string& layout);

// Finds, in the SliderGroups folders of the layouts of the inputs and of the
// output (each folder once), the groups that list `settings.outfit_1` or
// `settings.outfit_2` and not `settings.display_name`; the merged outfit's
// own earlier group file counts for none. Where `copy` and any is found,
// enters in `writes` the merged outfit's group file,
// SliderGroups/<the output file's name>.xml of the output's layout, that
// lists it in each: a new file, or quorvel's own for this merge (its
// record) replaced. `writes` holds the output's layout and record
// (check_data_files_of). A group file that does not load is passed over, as
// BodySlide passes it over.
void check_groups(const RunSettings& settings, bool copy, const FileSystemView& view,
                  LayoutWrites& writes, GroupsReport& report);

#endif  // QUORVEL_SHAPEDATA_GROUP_FILES_H
