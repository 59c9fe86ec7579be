// Reading the data files from the disk, and copying them whole.
#include "copy_data_files.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "replace/replace_file.h"
#include "shapedata/binary_stream.h"

namespace {

// Reads up to `size` bytes of `file` into `buffer`, as fread does. Where the
// read fails, `error` is set to the system's error number, or to EIO where it
// gives none: errno is cleared before the call, so that no earlier error is
// taken for this one's.
std::size_t read_chunk(std::FILE* file, char* buffer, std::size_t size, int& error) {
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, size, file);
    if (got < size && std::ferror(file) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    return got;
}

// Copies all of `copy.source` from `source` into `destination`, the stream
// of `copy.target`.
// @return false, with `fault` set to the file whose read or write failed.
bool copy_bytes(std::FILE* source, std::FILE* destination, const DataFileCopy& copy,
                FileFault& fault) {
    char buffer[1 << 16];
    int read_error = 0;
    for (;;) {
        const std::size_t got = read_chunk(source, buffer, sizeof buffer, read_error);
        if (got > 0) {
            errno = 0;
            if (std::fwrite(buffer, 1, got, destination) != got) {
                fault = {copy.target, Reason::system(error_text(errno != 0 ? errno : EIO))};
                return false;
            }
        }
        if (got < sizeof buffer) {
            break;
        }
    }
    if (read_error != 0) {
        fault = {copy.source, Reason::system(error_text(read_error))};
        return false;
    }
    return true;
}

const std::string* folder_or_null(const std::optional<std::string>& folder) {
    return folder ? &*folder : nullptr;
}

}  // namespace

std::vector<std::string> DiskView::names_in(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(native_path(folder.empty() ? "." : folder.c_str()),
                                                error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        names.push_back(entries->path().filename().u8string());
    }
    return names;
}

std::optional<std::uintmax_t> DiskView::regular_file_size(const std::string& path) const {
    const std::filesystem::path native = native_path(path.c_str());
    std::error_code error;
    if (!std::filesystem::is_regular_file(native, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(native, error);
    return error ? std::nullopt : std::optional<std::uintmax_t>(size);
}

bool DiskView::read(const std::string& path, std::string& content, Reason& reason) const {
    const ReadingStream file(open_for_reading(path.c_str()));
    if (!file) {
        reason = Reason::system(error_text(errno));
        return false;
    }
    content.clear();
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const std::size_t got = read_chunk(file.get(), buffer, sizeof buffer, error);
        content.append(buffer, got);
        if (got < sizeof buffer) {
            break;
        }
    }
    if (error != 0) {
        reason = Reason::system(error_text(error));
        return false;
    }
    return true;
}

CopiedDataFiles::~CopiedDataFiles() {
    if (kept_) {
        return;
    }
    std::error_code error;
    for (const std::filesystem::path& file : files_) {
        std::filesystem::remove(file, error);
    }
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
        std::filesystem::remove(*folder, error);
    }
}

bool CopiedDataFiles::make_folders_for(const std::filesystem::path& file, FileFault& fault) {
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (std::filesystem::path folder = file.parent_path();
         !folder.empty() && !std::filesystem::exists(folder, error);
         folder = folder.parent_path()) {
        missing.push_back(folder);
        if (folder == folder.parent_path()) {
            break;
        }
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (!std::filesystem::create_directory(*folder, error)) {
            fault = {folder->u8string(), error ? Reason::system(error.message())
                                               : Reason{Reason::Kind::exists_already, 0, 0, {}}};
            return false;
        }
        folders_.push_back(*folder);
    }
    return true;
}

bool CopiedDataFiles::copy(const DataFileCopy& copy, FileFault& fault) {
    const std::size_t folders_before = folders_.size();
    const bool copied = [&] {
        if (!make_folders_for(native_path(copy.target.c_str()), fault)) {
            return false;
        }
        const ReadingStream source(open_for_reading(copy.source.c_str()));
        if (!source) {
            fault = {copy.source, Reason::system(error_text(errno))};
            return false;
        }
        ReplacementFile target(copy.target.c_str());
        if (target.kind() != ReplacementFile::Kind::new_file) {
            fault = {copy.target, target.kind() == ReplacementFile::Kind::refused
                                      ? Reason::system(target.error())
                                      : Reason{Reason::Kind::appeared_meanwhile, 0, 0, {}}};
            return false;
        }
        std::FILE* stream = target.create();
        if (stream == nullptr || !write_in_binary_mode(stream)) {
            fault = {copy.target, Reason::system(target.error())};
            return false;
        }
        if (!copy_bytes(source.get(), stream, copy, fault)) {
            return false;
        }
        if (!target.commit()) {
            fault = {copy.target, Reason::system(target.error())};
            return false;
        }
        return true;
    }();
    if (!copied) {
        std::error_code error;
        while (folders_.size() > folders_before) {
            std::filesystem::remove(folders_.back(), error);
            folders_.pop_back();
        }
        return false;
    }
    files_.push_back(native_path(copy.target.c_str()));
    return true;
}

CopyRefusal paths_refused_for_copy(const RunSettings& settings) {
    CopyRefusal refusal;
    const std::pair<ProjectFile, const char*> projects[] = {
        {ProjectFile::osp_1, settings.osp_1},
        {ProjectFile::osp_2, settings.osp_2},
        {ProjectFile::output_file, settings.output_file}};
    for (const auto& [file, path] : projects) {
        if (!bodyslide_folder_of(path)) {
            refusal.outside_the_layout.push_back(file);
        }
    }
    refusal.data_folder_leads_out = !stays_in_shape_data(settings.data_folder);
    return refusal;
}

bool place_data_files(const MergedOutfit& merged, const RunSettings& settings, bool copy,
                      CopiedDataFiles& copied, DataFilesReport& report) {
    const std::optional<std::string> output_folder = bodyslide_folder_of(settings.output_file);
    if (!output_folder) {
        return true;
    }
    const std::optional<std::string> input_1 = bodyslide_folder_of(settings.osp_1);
    const std::optional<std::string> input_2 = bodyslide_folder_of(settings.osp_2);
    const std::string* const input_folders[2] = {folder_or_null(input_1), folder_or_null(input_2)};
    DataFileCheck check;
    FileFault fault;
    const DiskView disk;
    if (!check_data_files(moved_data_files(merged), input_folders, *output_folder,
                          settings.data_folder, disk, check, fault)) {
        if (!copy) {
            report.not_checked = std::move(fault);
            return true;
        }
        report.problems.push_back(DataFileProblem{DataFileProblem::Kind::failed, {}, {}, fault});
        return false;
    }
    report.target_folder = check.target_folder;
    if (!copy) {
        report.not_in_place = files_not_in_place(check);
        report.clashes = std::move(check.clashes);
        return true;
    }
    copied.set_target_folder(check.target_folder);
    for (const DataFileCopy& file : check.copies) {
        if (file.state == DataFileCopy::State::other_bytes) {
            report.problems.push_back(DataFileProblem{DataFileProblem::Kind::other_bytes, file});
        }
    }
    for (const DataFileClash& clash : check.clashes) {
        report.problems.push_back(DataFileProblem{DataFileProblem::Kind::clash, {}, clash});
    }
    for (const DataFileCopy& file : check.copies) {
        if (!report.problems.empty()) {
            break;
        }
        if (file.state == DataFileCopy::State::missing && !copied.copy(file, fault)) {
            report.problems.push_back(
                DataFileProblem{DataFileProblem::Kind::failed, {}, {}, fault});
        }
    }
    return report.problems.empty();
}
