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
    bool read(const std::string& path, std::string& content, std::string& reason) const override;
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
    // @return false, with `reason` set to why (naming the file), when the
    // copy could not be made; what this call made is gone then.
    bool copy(const DataFileCopy& copy, std::string& reason);

    // The copies stay.
    void keep() { kept_ = true; }

    [[nodiscard]] std::size_t count() const { return files_.size(); }

    // ShapeData/<data_folder> of the output's layout, where the copies go
    // (DataFileCheck::target_folder).
    void set_target_folder(std::string folder) { target_folder_ = std::move(folder); }
    [[nodiscard]] const std::string& target_folder() const { return target_folder_; }

private:
    bool make_folders_for(const std::filesystem::path& file, std::string& reason);

    std::vector<std::filesystem::path> files_;
    std::vector<std::filesystem::path> folders_;
    std::string target_folder_;
    bool kept_ = false;
};

// Why `--copy-data` cannot run on the paths of `settings`: a line for an
// input or the output outside BodySlide's layout, or a data_folder that
// leads out of ShapeData; empty where it can. Looks at the paths alone.
std::vector<std::string> paths_refused_for_copy(const RunSettings& settings);

// The data file stage of the merge `merged` into
// `settings.output_file`, where that stands in BodySlide's layout: checks
// where BodySlide will look for the moved entries' files and, where `copy`,
// copies into ShapeData/<data_folder>/ of the output's layout those not
// there yet, into `copied`. `warnings` gets the lines of what is not in
// place (none where `copy`), `errors` the lines of a failure: a first line
// and its reasons, indented by two spaces.
// @return false when `copy` and the files cannot all be put in place: a
// file of another content stands there, two files of one name clash, a file
// cannot be read or a copy fails; nothing copied stays then.
bool place_data_files(const MergedOutfit& merged, const RunSettings& settings, bool copy,
                      CopiedDataFiles& copied, std::vector<std::string>& warnings,
                      std::vector<std::string>& errors);

// "Copied N data files to FOLDER/", of what `copied` holds.
std::string copy_report(const CopiedDataFiles& copied);

#endif  // QUORVEL_SHAPEDATA_COPY_DATA_FILES_H
