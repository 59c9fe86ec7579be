// The disk as the data check sees it, and the data file stage of a run.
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
    // Read straight into room for the size the file has (a mesh is tens of
    // megabytes), then on where it has grown since.
    const std::size_t expected =
        static_cast<std::size_t>(::regular_file_size(file.get()).value_or(0));
    content.resize(expected + 1);
    std::size_t end = 0;
    int error = 0;
    for (;;) {
        const std::size_t room = content.size() - end;
        const std::size_t got = read_chunk(file.get(), content.data() + end, room, error);
        end += got;
        if (got < room) {
            break;
        }
        content.resize(content.size() + (std::size_t{1} << 16U));
    }
    content.resize(end);
    if (error != 0) {
        reason = Reason::system(error_text(error));
        return false;
    }
    return true;
}

CopyRefusal paths_refused_for(const RunSettings& settings, bool mesh) {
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
    refusal.source_file_not_a_name = mesh && !is_plain_file_name(settings.source_file);
    return refusal;
}

namespace {

// Enters in `report` what keeps the copies of `check` from being made.
void add_problems(const DataFileCheck& check, DataFilesReport& report) {
    for (const DataFileCopy& file : check.copies) {
        if (file.state == DataFileCopy::State::other_bytes) {
            report.problems.push_back(DataFileProblem{DataFileProblem::Kind::other_bytes, file});
        } else if (file.state == DataFileCopy::State::another_merges_copy) {
            report.problems.push_back(
                DataFileProblem{DataFileProblem::Kind::another_merges_copy, file});
        }
    }
    for (const DataFileClash& clash : check.clashes) {
        report.problems.push_back(DataFileProblem{DataFileProblem::Kind::clash, {}, clash});
    }
}

// Enters in `writes` the copies of `check` to make, and keeps the record of
// quorvel's own copies left as they are.
void enter_copies(const DataFileCheck& check, LayoutWrites& writes, DataFilesReport& report) {
    for (const DataFileCopy& file : check.copies) {
        const bool outdated = file.state == DataFileCopy::State::outdated_copy;
        if (file.state == DataFileCopy::State::same_bytes) {
            writes.keep_if_recorded(file.target);
        }
        if (file.state == DataFileCopy::State::missing || outdated) {
            writes.files.push_back(
                FileToPlace{file.target, file.source, {}, file.source, outdated, {}, {}});
            ++report.copies;
            report.replaced_copies += outdated ? 1 : 0;
        }
    }
}

}  // namespace

std::optional<std::string> LayoutWrites::in_layout(const std::string& path) const {
    const std::string prefix = layout + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    return path.substr(prefix.size());
}

void LayoutWrites::keep_if_recorded(const std::string& path) {
    const std::optional<std::string> relative = in_layout(path);
    const RecordEntry* entry = relative ? record.entry_of(*relative) : nullptr;
    if (entry != nullptr && entry->merge.same_as(merge)) {
        kept.push_back(entry->path);
    }
}

void LayoutWrites::keep_every_recorded() {
    for (const RecordEntry& entry : record.entries()) {
        if (entry.merge.same_as(merge)) {
            kept.push_back(entry.path);
        }
    }
}

bool check_data_files_of(const MergedOutfit& merged, const RunSettings& settings, bool copy,
                         bool writes_beside, LayoutWrites& writes, DataFilesReport& report) {
    const std::optional<std::string> output_folder = bodyslide_folder_of(settings.output_file);
    if (!output_folder) {
        return true;
    }
    const std::optional<std::string> input_1 = bodyslide_folder_of(settings.osp_1);
    const std::optional<std::string> input_2 = bodyslide_folder_of(settings.osp_2);
    const std::string* const input_folders[2] = {folder_or_null(input_1), folder_or_null(input_2)};
    const DiskView disk;
    writes.layout = *output_folder;
    writes.merge = {path_in_layout(settings.output_file).value_or(std::string()),
                    settings.display_name};
    writes.target_folder = merged_data_folder(disk, *output_folder, settings.data_folder);
    writes.record_there =
        disk.regular_file_size(writes.target_folder + "/" + record_name).has_value();
    DataFileCheck check;
    FileFault fault;
    const OwnFiles own{writes.record, writes.merge, writes.layout};
    const bool record_read = read_record(disk, writes.target_folder, writes.record, fault);
    const bool checked =
        record_read && check_data_files(moved_data_files(merged), input_folders, *output_folder,
                                        settings.data_folder, disk, &own, check, fault);
    report.target_folder = check.target_folder;
    // A run that copies nothing leaves the copies as they are, and their
    // entries with them.
    if (!copy) {
        writes.keep_every_recorded();
    }
    if (!checked) {
        // A record that cannot be read is never written over.
        if (!copy && (record_read || !writes_beside)) {
            report.not_checked = std::move(fault);
            return true;
        }
        report.problems.push_back(DataFileProblem{DataFileProblem::Kind::failed, {}, {}, fault});
        return false;
    }
    if (!copy) {
        report.not_in_place = files_not_in_place(check);
        report.clashes = std::move(check.clashes);
        return true;
    }
    add_problems(check, report);
    if (!report.problems.empty()) {
        return false;
    }
    enter_copies(check, writes, report);
    return true;
}

bool place_layout_writes(const LayoutWrites& writes, PlacedFiles& placed, FileFault& fault) {
    if (!placed.place(writes.files, fault)) {
        return false;
    }
    Record record = writes.record;
    std::vector<std::string> written;
    for (const PlacedFile& file : placed.placed()) {
        std::string path = writes.in_layout(file.path).value_or(file.path);
        written.push_back(path);
        record.put(RecordEntry{file.sha256, std::move(path), writes.merge});
    }
    written.insert(written.end(), writes.kept.begin(), writes.kept.end());
    record.keep_only(writes.merge, written);
    if (placed.placed().empty() && !writes.record_there) {
        return true;  // nothing written, nothing to record
    }
    const FileToPlace record_file{writes.target_folder + "/" + record_name,
                                  {},
                                  record_text(record),
                                  {},
                                  writes.record_there,
                                  {},
                                  {}};
    return placed.place({record_file}, fault);
}
