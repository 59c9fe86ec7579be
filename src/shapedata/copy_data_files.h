// The files of a merge in BodySlide's layout beside its project: the check
// of the data files after the merge, the copies that put them where
// BodySlide will look for them, and the record of every file a run writes
// there.
#ifndef QUORVEL_SHAPEDATA_COPY_DATA_FILES_H
#define QUORVEL_SHAPEDATA_COPY_DATA_FILES_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/failure.h"
#include "project/merge.h"
#include "project/run_settings.h"
#include "shapedata/data_files.h"
#include "shapedata/placed_files.h"
#include "shapedata/record.h"

// The file system as the tool sees it; paths are narrow strings as the
// arguments give them (native_path).
class DiskView : public FileSystemView {
public:
    [[nodiscard]] std::vector<std::string> names_in(const std::string& folder) const override;
    [[nodiscard]] std::optional<std::uintmax_t> regular_file_size(
        const std::string& path) const override;
    bool read(const std::string& path, std::string& content, Reason& reason) const override;
};

// Why `--copy-data` or `--mesh` cannot run on the paths of `settings`: the
// project files outside BodySlide's layout, in argument order, a data_folder
// that leads out of ShapeData, and, for the mesh (`mesh`), a source_file
// that is not a file name alone. Looks at the paths alone.
struct CopyRefusal {
    std::vector<ProjectFile> outside_the_layout;
    bool data_folder_leads_out = false;
    bool source_file_not_a_name = false;
    [[nodiscard]] bool refused() const {
        return !outside_the_layout.empty() || data_folder_leads_out || source_file_not_a_name;
    }
};
CopyRefusal paths_refused_for(const RunSettings& settings, bool mesh);

// A file that cannot be put in place, and why.
struct DataFileProblem {
    enum class Kind {
        other_bytes,          // another file stands at `copy.target`, never replaced
        another_merges_copy,  // quorvel's copy for another merge stands there
        clash,                // two files of one name: `clash`
        failed,               // a file could not be read, or one written: `fault`
    };
    Kind kind;
    DataFileCopy copy{};
    DataFileClash clash{};
    FileFault fault{};
};

// What the data file stage found.
struct DataFilesReport {
    // ShapeData/<data_folder> of the output's layout (DataFileCheck::target_folder).
    std::string target_folder;
    // Without copies: the files not in place, and the clashes; or, where a
    // file could not be read, that fault alone.
    std::vector<FilesNotInPlace> not_in_place;
    std::vector<DataFileClash> clashes;
    std::optional<FileFault> not_checked;
    // With copies, where they cannot all be made: why, each file once.
    std::vector<DataFileProblem> problems;
    // With copies: how many are made, and of them how many in place of
    // quorvel's own earlier copies for this merge, whose originals changed.
    std::size_t copies = 0;
    std::size_t replaced_copies = 0;
};

// What a run writes into the output's BodySlide folder beside the project,
// and the record that lists it there.
struct LayoutWrites {
    std::string layout;         // the output's BodySlide folder
    std::string target_folder;  // ShapeData/<data_folder> in it, as on the disk
    MergeOfRecord merge;        // the merge being run, as the record names it
    Record record;              // as the folder holds it
    bool record_there = false;  // whether the folder holds one
    std::vector<FileToPlace> files;
    // quorvel's own files for this merge that are left as they are, holding
    // the bytes the merge needs: their record entries stay.
    std::vector<std::string> kept;

    // `path` under `layout`, as the record names it; nothing where it is
    // not under it.
    [[nodiscard]] std::optional<std::string> in_layout(const std::string& path) const;
    // Where the record lists `path` for this merge, its entry stays.
    void keep_if_recorded(const std::string& path);
    // Every entry of the record for this merge stays.
    void keep_every_recorded();
};

// The data file stage of the merge `merged` into `settings.output_file`,
// where that stands in BodySlide's layout: checks where BodySlide will look
// for the moved entries' files, against the record of the merged folder;
// where `copy`, enters in `writes` the copies into ShapeData/<data_folder>/
// of the output's layout of those not there yet, and of quorvel's own
// earlier copies for this merge whose originals changed; else keeps the
// record's entries for this merge as they are. `writes_beside` says that
// the run writes beside the project (--copy-data or --mesh), and so writes
// the record. `report` says what was found.
// @return false when `copy` and the files cannot all be put in place: a
// file of another content stands there (not quorvel's own for this merge),
// two files of one name clash, a file cannot be read (report.problems);
// and when `writes_beside` and the record cannot be read.
bool check_data_files_of(const MergedOutfit& merged, const RunSettings& settings, bool copy,
                         bool writes_beside, LayoutWrites& writes, DataFilesReport& report);

// Places `writes.files` (PlacedFiles::place), then the record of the merged
// folder: every file written for this merge, with the entries of other
// merges' files kept.
// @return false, with `fault` set, where a file or the record could not be
// written; what was placed is in `placed`, to take back.
bool place_layout_writes(const LayoutWrites& writes, PlacedFiles& placed, FileFault& fault);

#endif  // QUORVEL_SHAPEDATA_COPY_DATA_FILES_H
