// The data files of a merge on the disk: the check after the merge, and the
// copies that put them where BodySlide will look for them.
#ifndef QUORVEL_SHAPEDATA_COPY_DATA_FILES_H
#define QUORVEL_SHAPEDATA_COPY_DATA_FILES_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "project/merge.h"
#include "project/run_settings.h"
#include "shapedata/data_files.h"

// The file system as the tool sees it; paths are narrow strings as the
// arguments give them (native_path).
class DiskView : public FileSystemView {
public:
    [[nodiscard]] std::vector<std::string> names_in(const std::string& folder) const override;
    [[nodiscard]] std::optional<std::uintmax_t> regular_file_size(
        const std::string& path) const override;
    bool read(const std::string& path, std::string& content, Reason& reason) const override;
};

// The files and folders that a run copied and made. Unless kept, the
// destructor removes them again, the files first, then each folder made
// (which holds nothing else then), the deepest first: a run that fails
// after copying leaves no copy behind. A run ended by a signal skips the
// destructor and leaves the copies made: whole files, of the right bytes.
class CopiedDataFiles {
public:
    CopiedDataFiles() = default;
    ~CopiedDataFiles();
    CopiedDataFiles(const CopiedDataFiles&) = delete;
    CopiedDataFiles& operator=(const CopiedDataFiles&) = delete;

    // Copies `copy.source` to `copy.target`, making the folders it needs, as
    // the save makes a new file: a temporary file beside it, complete and on
    // the disk before it takes the name, and only where the name still
    // names nothing.
    // @return false, with `fault` set to the file that failed and why, when
    // the copy could not be made; what this call made is gone then.
    bool copy(const DataFileCopy& copy, FileFault& fault);

    // The copies stay.
    void keep() { kept_ = true; }

    [[nodiscard]] std::size_t count() const { return files_.size(); }

    // ShapeData/<data_folder> of the output's layout, where the copies go
    // (DataFileCheck::target_folder).
    void set_target_folder(std::string folder) { target_folder_ = std::move(folder); }
    [[nodiscard]] const std::string& target_folder() const { return target_folder_; }

private:
    bool make_folders_for(const std::filesystem::path& file, FileFault& fault);

    std::vector<std::filesystem::path> files_;
    std::vector<std::filesystem::path> folders_;
    std::string target_folder_;
    bool kept_ = false;
};

// Why `--copy-data` cannot run on the paths of `settings`: the project files
// outside BodySlide's layout, in argument order, and a data_folder that leads
// out of ShapeData. Looks at the paths alone.
struct CopyRefusal {
    std::vector<ProjectFile> outside_the_layout;
    bool data_folder_leads_out = false;
    [[nodiscard]] bool refused() const {
        return !outside_the_layout.empty() || data_folder_leads_out;
    }
};
CopyRefusal paths_refused_for_copy(const RunSettings& settings);

// A data file that cannot be put in place, and why.
struct DataFileProblem {
    enum class Kind {
        other_bytes,  // a file of other bytes stands at `copy.target`
        clash,        // two files of one name: `clash`
        failed,       // a file could not be read, or a copy made: `fault`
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
};

// The data file stage of the merge `merged` into `settings.output_file`,
// where that stands in BodySlide's layout: checks where BodySlide will look
// for the moved entries' files and, where `copy`, copies into
// ShapeData/<data_folder>/ of the output's layout those not there yet, into
// `copied`. `report` says what was found.
// @return false when `copy` and the files cannot all be put in place: a
// file of another content stands there, two files of one name clash, a file
// cannot be read or a copy fails (report.problems); nothing copied stays
// then.
bool place_data_files(const MergedOutfit& merged, const RunSettings& settings, bool copy,
                      CopiedDataFiles& copied, DataFilesReport& report);

#endif  // QUORVEL_SHAPEDATA_COPY_DATA_FILES_H
