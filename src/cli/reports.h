// What the library's values say to the modder, in the messages of
// messages.def, as the lines run_tool prints: each function words one kind
// of value, and the tests read the lines it gives.
#ifndef QUORVEL_CLI_REPORTS_H
#define QUORVEL_CLI_REPORTS_H

#include <tinyxml2.h>

#include <string>
#include <vector>

#include "cli/dropped_files.h"
#include "project/failure.h"
#include "project/merge_warnings.h"
#include "project/outfit.h"
#include "project/run_settings.h"
#include "shapedata/copy_data_files.h"
#include "shapedata/group_files.h"
#include "shapedata/merged_mesh.h"

// The words of `reason`, as one piece of a line.
std::string reason_text(const Reason& reason);

// The line under a failure that says why: `reason`, indented by two spaces.
std::string reason_line(const Reason& reason);

// The lines of a stage's failure: what failed, naming its file as the
// command line does (osp_1, osp_2, output_file) or, where `listed_path` is
// given, by that path, as --list names it; and why, on the line after.
std::vector<std::string> failure_lines(const Failure& failure, const RunSettings& settings);
std::vector<std::string> listed_failure_lines(const Failure& failure, const char* listed_path);

// The lines of `quorvel --list` for the project at `path`, whose root is
// `root`: "PATH: N outfits", then one line per outfit, indented by two
// spaces.
std::vector<std::string> listed_lines(const char* path, const tinyxml2::XMLElement& root);

// The lines after the list of files dropped on quorvel.exe: a blank line,
// what to put in place of the command line's other settings, and last the
// command line that runs `program` on the first two of `outfits` (on the
// one, with osp_2 and outfit_2 left to fill in). None where `outfits` is
// empty.
std::vector<std::string> merge_command_lines(const char* program,
                                             const std::vector<FoundOutfit>& outfits);

// The lines that follow "outfit_N (NAME) not found in osp_N (PATH)" for the
// project at `path` with root `root`, each indented by two spaces: its
// outfits' names, each once, in file order where they are 20 at most, else
// the 20 closest to `outfit_name` (closest_outfit_names), then how many more
// and the --list command that shows them; then the names meant, closest
// first, up to five.
std::vector<std::string> missing_outfit_lines(const tinyxml2::XMLElement& root,
                                              const char* outfit_name, const char* path);

// The warning for `outfit`'s file (at `path`, with root `root`) where more
// than one of its sets is named `outfit_name`; the empty string where one
// set at most has the name.
std::string same_name_warning(const tinyxml2::XMLElement& root, const char* outfit_name,
                              const char* path, Outfit outfit);

// The warning line of `warning`, and of each of `warnings`.
std::string warning_text(const MergeWarning& warning);
std::vector<std::string> warning_lines(const std::vector<MergeWarning>& warnings);

// The lines of a refusal of --copy-data or --mesh, naming the options
// given: one for each file outside the layout, in argument order, then one
// for the data folder and one for the mesh's name.
std::vector<std::string> refusal_lines(const CopyRefusal& refusal, bool copy_data, bool mesh);

// The warning lines of the data file stage: one for each outfit and folder
// of files not in place, one for each clash; or the one of files that could
// not be checked.
std::vector<std::string> data_warning_lines(const DataFilesReport& report);

// "Error copying data files" (or, where the run copies nothing, "Error
// merging the meshes": a record that cannot be read stops --mesh too), then
// a line for each of its problems.
std::vector<std::string> data_problem_lines(const DataFilesReport& report, bool copying);

// "Listed the merged outfit in N groups of its originals, in FILE: ...", where
// `placed` holds the group file of `groups`.
std::vector<std::string> joined_groups_lines(const GroupsReport& groups,
                                             const std::vector<PlacedFile>& placed);

// The warning of groups that list the originals and not the merged outfit:
// none where `copied` put it in them, else one line.
std::vector<std::string> group_warning_lines(const GroupsReport& groups, bool copied);

// "Error copying data files", then why `fault`'s file could not be written.
std::vector<std::string> placement_failure_lines(const FileFault& fault);

// "Copied N data files to FOLDER/", then how many of them replaced quorvel's
// own earlier copies, where any did.
std::vector<std::string> copy_report_lines(const DataFilesReport& report);

// A line for each file that a take-back left, with why.
std::vector<std::string> left_lines(const std::vector<FileFault>& left);

// "Error merging the meshes", then why the merged mesh of `report` could not
// be made or put in place.
std::vector<std::string> mesh_refusal_lines(const MeshReport& report);

// "Wrote the merged mesh PATH (N shapes: A of outfit 1, B of outfit 2)", or
// that it was in place already where `placed` does not hold it.
std::vector<std::string> mesh_report_lines(const MeshReport& report,
                                           const std::vector<PlacedFile>& placed);

// The warning lines of a merge of meshes.
std::vector<std::string> mesh_warning_lines(const std::vector<MeshWarning>& warnings);

#endif  // QUORVEL_CLI_REPORTS_H
