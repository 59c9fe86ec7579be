// The slider data files (.osd, .bsd) that BodySlide reads for a merged
// outfit: which of them the merge sends to another folder, where BodySlide
// will look for them, and whether it finds there the bytes that it found for
// each outfit's own project.
//
// How BodySlide finds a Data entry's file (SliderSet::LoadSetDiffData):
// - The entry's text is the file, read with either slash (ToOSSlashes); a
//   text of 4 bytes or fewer is skipped. A text ending in ".bsd", in that
//   case, is the file's path; any other names an .osd file and the data in
//   it, "FILE/DATA": the file is what stands before the last slash of either
//   kind, and a text without one is skipped.
// - A local entry (its `local` begins with "true" in any case:
//   SliderData::LoadSliderData) is looked for in the set's DataFolder. Any
//   other in the folders of the shape that its target maps to
//   (TargetToShape: of the shapes, in the order of their names, the first
//   one of that target), split at ';' (GetShapeDataFolders), or in the set's
//   DataFolder where no shape has the target or the shape names none.
// - Each folder is under ShapeData/ of the BodySlide folder whose
//   SliderSets/ holds the project, at any depth (BodySlideApp::LoadSliderSets
//   reads the .osp and .xml files of its subfolders too). The first folder
//   that holds the file is the one read.
#ifndef QUORVEL_SHAPEDATA_DATA_FILES_H
#define QUORVEL_SHAPEDATA_DATA_FILES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/failure.h"
#include "project/merge.h"
#include "project/outfit.h"
#include "shapedata/record.h"

// A data file of a moved entry, as the outfit's own project found it.
struct DataFileNeed {
    Outfit outfit;
    std::string file;  // its path in a data folder, parts joined by '/'
    // The folders its own project looked in, in BodySlide's order.
    std::vector<std::string> source_folders;
};

// The file that BodySlide reads for the Data entry text `text`, its parts
// joined by '/'.
// @return nothing where BodySlide skips the entry.
std::optional<std::string> data_file_of(const char* text);

// The data files of the entries of the two outfits of `merged` that resolve
// in the merged outfit through its own DataFolder: the local ones, and those
// of a target whose shape in the merge names no DataFolder. An entry whose
// shape names its own resolves where it did and is left out. One need for
// each outfit, file and list of folders, in the order of the entries.
std::vector<DataFileNeed> moved_data_files(const MergedOutfit& merged);

// The BodySlide folder of the project at `project`: the folder that holds the
// nearest SliderSets folder (in any case) above it, as `project` writes it
// (made absolute first where `project` alone names none); parts joined by
// '/'.
// @return nothing where no SliderSets folder holds it, or where BodySlide
// would not read it (its name does not end in ".osp" or ".xml", in any case).
std::optional<std::string> bodyslide_folder_of(const char* project);

// The path of `project` under its BodySlide folder (bodyslide_folder_of),
// from its SliderSets folder on, parts joined by '/': the name a record gives
// the project of a merge.
std::optional<std::string> path_in_layout(const char* project);

// What the check needs of the file system; the tool's own reads the disk,
// the tests' a table. The check lists each folder once and reads a file's
// bytes only to compare it with one of its size.
class FileSystemView {
public:
    virtual ~FileSystemView() = default;
    // The names in the folder `folder`; none where it is no folder.
    [[nodiscard]] virtual std::vector<std::string> names_in(const std::string& folder) const = 0;
    // The size in bytes of the regular file at `path`; nothing where `path`
    // is no regular file.
    [[nodiscard]] virtual std::optional<std::uintmax_t> regular_file_size(
        const std::string& path) const = 0;
    // Reads the whole file at `path` into `content`.
    // @return false, with `reason` set, when it cannot be read.
    virtual bool read(const std::string& path, std::string& content, Reason& reason) const = 0;
};

// The path under `folder` of `relative` (parts joined by '/' or '\'), each
// part found in any case, as Windows finds names: an exact one first, else
// the first in any ASCII case.
// @return nothing where a part is not there.
std::optional<std::string> find_in_any_case(const FileSystemView& view, const std::string& folder,
                                            const std::string& relative);

// A file that could not be read or written, and why.
struct FileFault {
    std::string path;
    Reason reason;
};

// One file that BodySlide will look for in the merged outfit's folder.
struct DataFileCopy {
    enum class State {
        missing,
        same_bytes,
        other_bytes,          // another file, or quorvel's own changed since: never replaced
        another_merges_copy,  // quorvel's copy for another merge: never replaced
        outdated_copy,        // quorvel's own earlier copy for this merge, unchanged: replaced
    };
    Outfit outfit;
    std::string source;         // where the outfit's own project found it
    std::string source_folder;  // the folder of `source`, under ShapeData/
    std::string target;         // where BodySlide will look for it
    State state;
};

// Two files of one name that the merge needs in one folder.
struct DataFileClash {
    Outfit outfit_a;
    std::string source_a;
    Outfit outfit_b;
    std::string source_b;
    std::string target;
};

struct DataFileCheck {
    // ShapeData/<data_folder> of the output's layout, each part that is there
    // in the case found, as the copies go there.
    std::string target_folder;
    std::vector<DataFileCopy> copies;
    std::vector<DataFileClash> clashes;
};

// The files that runs of merges wrote into the merged outfit's folder, as
// its record says (record.h), and the merge being run now.
struct OwnFiles {
    const Record& record;
    const MergeOfRecord& merge;
    const std::string& layout;  // the output's BodySlide folder: the record's paths are under it
};

// Whose the file at `path` (under `own.layout`) is: quorvel's for this merge
// and unchanged since (its bytes give the hash recorded), quorvel's for
// another merge, or nobody's that quorvel knows (not recorded, or changed).
enum class Owner { unknown, this_merge, another_merge };
// @return false, with `fault` set, when the file cannot be read.
bool owner_of(const OwnFiles& own, const FileSystemView& view, const std::string& path,
              Owner& owner, FileFault& fault);

// Reads the record of the merged folder `folder` into `record`: empty where
// there is none.
// @return false, with `fault` set, where it cannot be read or is damaged.
bool read_record(const FileSystemView& view, const std::string& folder, Record& record,
                 FileFault& fault);

// `relative` under `folder`, each part that is there in the case found (an
// exact one first, else the first in any ASCII case), the others as written.
std::string path_in_any_case(const FileSystemView& view, const std::string& folder,
                             const std::string& relative);

// ShapeData/`data_folder` of `output_folder`, each part that is there in the
// case found, as the copies go there (DataFileCheck::target_folder).
std::string merged_data_folder(const FileSystemView& view, const std::string& output_folder,
                               const char* data_folder);

// Checks, for each of `needs`, whether the file that its outfit's project
// found (under ShapeData/ of `input_folders[outfit]`, skipped where that is
// null) is where BodySlide will look for it for the merged project: in
// ShapeData/`data_folder`/ of `output_folder`. A file that its own project
// did not find either is left out; so is one of a clash, which `check`
// holds once. Names that differ in case alone are one file, as on Windows.
// A file that stands there with other bytes is told apart by `own`, where
// given: quorvel's earlier copy for this merge, another merge's, or another.
// @return false, with `fault` set, when a file cannot be read.
bool check_data_files(const std::vector<DataFileNeed>& needs,
                      const std::string* const input_folders[2], const std::string& output_folder,
                      const char* data_folder, const FileSystemView& view, const OwnFiles* own,
                      DataFileCheck& check, FileFault& fault);

// The files of one outfit and folder that are not where BodySlide will look
// for them in the merged outfit's folder.
struct FilesNotInPlace {
    Outfit outfit;
    std::string source_folder;  // where they are
    // Their paths under `source_folder`, as spelt there, parts joined by
    // '/', in the order they come; the same paths under the merged folder
    // are where BodySlide looks.
    std::vector<std::string> files;
    // Of `files`, those that a file of other bytes stands in place of.
    std::vector<std::string> of_other_bytes;
};

// The copies of `check` that are not in place, one for each outfit and
// folder, in the order they come.
std::vector<FilesNotInPlace> files_not_in_place(const DataFileCheck& check);

// Whether `data_folder` stays inside ShapeData/: no part of it is "." or
// "..", and it names no root.
bool stays_in_shape_data(const char* data_folder);

// Whether `name` is a file name alone: not empty, no slash of either kind, no
// drive, not "." or "..".
bool is_plain_file_name(const char* name);

#endif  // QUORVEL_SHAPEDATA_DATA_FILES_H
