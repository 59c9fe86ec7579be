// Where BodySlide looks for the data files of a merged outfit, worked out
// from the two sets and a view of the file system.
#include "data_files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "project/ascii_case.h"
#include "project/path_parts.h"
#include "replace/replace_file.h"
#include "shapedata/sha256.h"

namespace {

// `folder`/`rest`, where an empty `folder` is the working folder.
std::string path_in(const std::string& folder, const std::string& rest) {
    if (folder.empty()) {
        return rest;
    }
    return folder.back() == '/' ? folder + rest : folder + "/" + rest;
}

bool same_in_any_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t at = 0; at < a.size(); ++at) {
        if (lower_ascii(a[at]) != lower_ascii(b[at])) {
            return false;
        }
    }
    return true;
}

bool ends_in_any_case(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           same_in_any_case(text.substr(text.size() - ending.size()), ending);
}

// ---- The sets as BodySlide's loader reads them -----------------------------

// The folders of each shape, by name, in the order of names, as
// TargetToShape walks them: as outfit `outfit`'s own project loads them, or
// as the merged one does where `outfit` is none.
using Shapes = std::map<std::string_view, const LoadedShape*>;

Shapes shapes_of(const MergedOutfit& merged, const Outfit* outfit) {
    Shapes shapes;
    for (const PlannedShape& shape : merged.shapes()) {
        if (outfit == nullptr) {
            shapes.emplace(shape.name, &shape.merged);
        } else if (shape.in[index_of(*outfit)]) {
            shapes.emplace(shape.name, &shape.in_outfit[index_of(*outfit)]);
        }
    }
    return shapes;
}

// Of each target, the folders that the shape it maps to names
// (TargetToShape: of the shapes in the order of their names, the first one
// of that target); empty where that shape names none.
using TargetFolders = std::map<std::string, std::vector<std::string>>;

TargetFolders target_folders_of(const Shapes& shapes) {
    TargetFolders folders;
    for (const auto& [name, shape] : shapes) {
        folders.emplace(shape->target, shape->data_folders);
    }
    return folders;
}

// The folders that a shape names for the entries of `target` that are not
// local; null where they are read in the set's own folder.
const std::vector<std::string>* named_folders(const TargetFolders& folders, const char* target) {
    const auto found = folders.find(target);
    return found != folders.end() && !found->second.empty() ? &found->second : nullptr;
}

// ---- Finding files -----------------------------------------------------------

// The names in folders, each folder listed once: a check looks up each part
// of each path of thousands of files, in a few folders.
class FolderNames {
public:
    explicit FolderNames(const FileSystemView& view) : view_(view) {}

    // The name in `folder` of `part`: the same one, else the first one of it
    // in any ASCII case.
    std::optional<std::string> name_in_any_case(const std::string& folder,
                                                const std::string& part) {
        const Listing& listing = listing_of(folder);
        if (listing.names.count(part) != 0) {
            return part;
        }
        const auto name = listing.first_in_any_case.find(lower_ascii(part));
        return name != listing.first_in_any_case.end() ? std::optional<std::string>(name->second)
                                                       : std::nullopt;
    }

    // The path under `folder` of `relative`, each part found in any case.
    // @return nothing where a part is not there.
    std::optional<std::string> find(const std::string& folder, const std::string& relative) {
        std::string path = folder;
        for (const std::string& part : parts_of(relative)) {
            const std::optional<std::string> name = name_in_any_case(path, part);
            if (!name) {
                return std::nullopt;
            }
            path = path_in(path, *name);
        }
        return path;
    }

    // `relative` under `folder`, each part that is there in the case found,
    // the others as written.
    std::string place(const std::string& folder, const std::string& relative) {
        std::string path = folder;
        bool found = true;
        for (const std::string& part : parts_of(relative)) {
            std::optional<std::string> name;
            if (found) {
                name = name_in_any_case(path, part);
                found = name.has_value();
            }
            path = path_in(path, name.value_or(part));
        }
        return path;
    }

private:
    struct Listing {
        std::set<std::string> names;
        // Each name in lower case, to the first name listed of it.
        std::map<std::string, std::string> first_in_any_case;
    };

    const Listing& listing_of(const std::string& folder) {
        const auto [listing, added] = listings_.try_emplace(folder);
        if (added) {
            for (std::string& name : view_.names_in(folder)) {
                listing->second.first_in_any_case.emplace(lower_ascii(name), name);
                listing->second.names.insert(std::move(name));
            }
        }
        return listing->second;
    }

    const FileSystemView& view_;
    std::map<std::string, Listing> listings_;  // by the folder's path
};

// Whether the files at `a` and `b`, of `size_a` and `size_b` bytes, hold the
// same bytes. Their bytes are read only where the sizes agree, and kept only
// for the comparison.
// @return false, with `fault` set, when either cannot be read.
bool same_bytes(const FileSystemView& view, const std::string& a, std::uintmax_t size_a,
                const std::string& b, std::uintmax_t size_b, bool& equal, FileFault& fault) {
    if (a == b || size_a != size_b) {
        equal = a == b;  // one file, or two of other sizes
        return true;
    }
    std::string bytes_a;
    std::string bytes_b;
    for (const auto& [path, bytes] : {std::pair<const std::string&, std::string&>{a, bytes_a},
                                      std::pair<const std::string&, std::string&>{b, bytes_b}}) {
        if (!view.read(path, bytes, fault.reason)) {
            fault.path = path;
            return false;
        }
    }
    equal = bytes_a == bytes_b;
    return true;
}

// An outfit's set as its own project reads it, and the merged one.
struct OutfitFolders {
    Outfit outfit;
    std::string set_folder;
    TargetFolders own;
    const TargetFolders& merged;
};

// The needs found so far, each once.
struct Needs {
    std::vector<DataFileNeed> list;
    std::set<std::tuple<Outfit, std::string, std::vector<std::string>>> known;
};

void add_need(Needs& needs, DataFileNeed need) {
    if (needs.known.emplace(need.outfit, need.file, need.source_folders).second) {
        needs.list.push_back(std::move(need));
    }
}

// The need of `entry`, where the merge moves it.
void add_moved_entry(const DataEntry& entry, const OutfitFolders& folders, Needs& needs) {
    const std::optional<std::string> file = data_file_of(entry.text);
    const char* target = entry.target != nullptr ? entry.target : "";
    // A local entry is read in the set's folder in both projects; any other
    // moves where the merge gives its target no folder of a shape.
    if (file && (entry.local || named_folders(folders.merged, target) == nullptr)) {
        const std::vector<std::string>* own =
            entry.local ? nullptr : named_folders(folders.own, target);
        add_need(needs, {folders.outfit, *file,
                         own != nullptr ? *own : std::vector<std::string>{folders.set_folder}});
    }
}

// `path` without the folder `folder` that it stands in.
std::string path_under(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) {
        return path;
    }
    const std::size_t start = folder.size() < path.size() && path[folder.size()] == '/'
                                  ? folder.size() + 1
                                  : folder.size();
    return path.substr(start);
}

// Where `path` (with either slash) names a file in a SliderSets folder, the
// folder above the nearest one, and the path of the file under it from that
// SliderSets on; "." and ".." parts read as the system reads them.
std::optional<std::pair<std::string, std::string>> split_at_slider_sets(const std::string& path) {
    // What stands before the first part: a drive, a root.
    std::size_t first = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    while (first < path.size() && is_slash(path[first])) {
        ++first;
    }
    std::string root = path.substr(0, first);
    std::replace(root.begin(), root.end(), '\\', '/');
    std::vector<std::string> parts;
    for (std::string& part : parts_of(std::string_view(path).substr(first))) {
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part != ".") {
            parts.push_back(std::move(part));
        }
    }
    for (std::size_t at = parts.size() - 1; at-- > 0;) {
        if (same_in_any_case(parts[at], "SliderSets")) {
            const std::vector<std::string> under(parts.begin() + static_cast<std::ptrdiff_t>(at),
                                                 parts.end());
            parts.resize(at);
            return std::make_pair(root + joined(parts), joined(under));
        }
    }
    return std::nullopt;
}

// The same of `project` as the system reads it: made absolute first where it
// alone names no SliderSets folder.
std::optional<std::pair<std::string, std::string>> layout_split_of(const char* project) {
    if (!ends_in_any_case(project, ".osp") && !ends_in_any_case(project, ".xml")) {
        return std::nullopt;
    }
    if (auto split = split_at_slider_sets(project)) {
        return split;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(native_path(project), error);
    if (error) {
        return std::nullopt;
    }
    return split_at_slider_sets(absolute.u8string());
}

}  // namespace

std::optional<std::string> data_file_of(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view entry = text;
    if (entry.size() <= 4) {
        return std::nullopt;
    }
    std::string_view file = entry;
    if (entry.substr(entry.size() - 4) != ".bsd") {
        const std::size_t split = entry.find_last_of("/\\");
        if (split == std::string_view::npos) {
            return std::nullopt;
        }
        file = entry.substr(0, split);
    }
    std::string path = joined(parts_of(file));
    if (path.empty()) {
        return std::nullopt;
    }
    return path;
}

std::vector<DataFileNeed> moved_data_files(const MergedOutfit& merged) {
    const TargetFolders merged_folders = target_folders_of(shapes_of(merged, nullptr));
    Needs needs;
    for (const Outfit outfit : {Outfit::first, Outfit::second}) {
        const SourceOutfit& source = merged.source(outfit);
        const OutfitFolders folders{
            outfit, source.data_folder != nullptr ? normal_path(source.data_folder) : std::string(),
            target_folders_of(shapes_of(merged, &outfit)), merged_folders};
        for (const DataEntry& entry : source.entries) {
            add_moved_entry(entry, folders, needs);
        }
    }
    return needs.list;
}

std::optional<std::string> bodyslide_folder_of(const char* project) {
    auto split = layout_split_of(project);
    return split ? std::optional<std::string>(std::move(split->first)) : std::nullopt;
}

std::optional<std::string> path_in_layout(const char* project) {
    auto split = layout_split_of(project);
    return split ? std::optional<std::string>(std::move(split->second)) : std::nullopt;
}

std::optional<std::string> find_in_any_case(const FileSystemView& view, const std::string& folder,
                                            const std::string& relative) {
    return FolderNames(view).find(folder, relative);
}

namespace {

// The file of `need` as its own project found it under ShapeData/ of
// `input_folder`: in the first of its folders that holds it; that folder
// in `source_folder`, the file's size in `source_size`.
std::optional<std::string> found_source(FolderNames& names, const FileSystemView& view,
                                        const std::string& input_folder, const DataFileNeed& need,
                                        std::string& source_folder, std::uintmax_t& source_size) {
    for (const std::string& folder : need.source_folders) {
        const std::optional<std::string> found =
            names.find(input_folder, path_in("ShapeData", folder));
        std::optional<std::string> source = found ? names.find(*found, need.file) : std::nullopt;
        const std::optional<std::uintmax_t> size =
            source ? view.regular_file_size(*source) : std::nullopt;
        if (size) {
            source_folder = *found;
            source_size = *size;
            return source;
        }
    }
    return std::nullopt;
}

// The copies of a check so far: where in its copies each target (in lower
// case) stands, and for each copy, its source's size and whether another
// file clashed with it.
struct CopiesSoFar {
    std::map<std::string, std::size_t> at_of_target;
    std::vector<std::uintmax_t> source_sizes;
    std::vector<bool> clashed;
};

// Adds `copy`, whose source has `source_size` bytes, to `check`, or a clash
// where an earlier copy goes to the same name (in any case) from another
// file of other bytes.
// The state of `copy`, whose target stands there with other bytes than its
// source.
// @return false, with `fault` set, when the target cannot be read.
bool state_of_other_bytes(const OwnFiles* own, const FileSystemView& view, DataFileCopy& copy,
                          FileFault& fault) {
    Owner owner = Owner::unknown;
    if (own != nullptr && !owner_of(*own, view, copy.target, owner, fault)) {
        return false;
    }
    copy.state = owner == Owner::this_merge      ? DataFileCopy::State::outdated_copy
                 : owner == Owner::another_merge ? DataFileCopy::State::another_merges_copy
                                                 : DataFileCopy::State::other_bytes;
    return true;
}

// @return false, with `fault` set, when a file cannot be read.
bool add_copy(DataFileCheck& check, CopiesSoFar& so_far, const FileSystemView& view,
              const OwnFiles* own, DataFileCopy copy, std::uintmax_t source_size,
              FileFault& fault) {
    std::string key = lower_ascii(copy.target);
    const auto earlier = so_far.at_of_target.find(key);
    bool equal = false;
    if (earlier != so_far.at_of_target.end()) {
        const std::size_t at = earlier->second;
        const DataFileCopy& first = check.copies[at];
        if (!same_bytes(view, first.source, so_far.source_sizes[at], copy.source, source_size,
                        equal, fault)) {
            return false;
        }
        if (!equal) {
            check.clashes.push_back(
                DataFileClash{first.outfit, first.source, copy.outfit, copy.source, copy.target});
            so_far.clashed[at] = true;
        }
        return true;
    }
    if (const std::optional<std::uintmax_t> target_size = view.regular_file_size(copy.target)) {
        if (!same_bytes(view, copy.source, source_size, copy.target, *target_size, equal, fault)) {
            return false;
        }
        copy.state = DataFileCopy::State::same_bytes;
        if (!equal && !state_of_other_bytes(own, view, copy, fault)) {
            return false;
        }
    }
    so_far.at_of_target.emplace(std::move(key), check.copies.size());
    so_far.source_sizes.push_back(source_size);
    so_far.clashed.push_back(false);
    check.copies.push_back(std::move(copy));
    return true;
}

}  // namespace

std::string path_in_any_case(const FileSystemView& view, const std::string& folder,
                             const std::string& relative) {
    return FolderNames(view).place(folder, relative);
}

std::string merged_data_folder(const FileSystemView& view, const std::string& output_folder,
                               const char* data_folder) {
    return FolderNames(view).place(output_folder,
                                   normal_path(std::string("ShapeData/") + data_folder));
}

bool check_data_files(const std::vector<DataFileNeed>& needs,
                      const std::string* const input_folders[2], const std::string& output_folder,
                      const char* data_folder, const FileSystemView& view, const OwnFiles* own,
                      DataFileCheck& check, FileFault& fault) {
    const std::string in_shape_data = normal_path(std::string("ShapeData/") + data_folder);
    FolderNames names(view);
    check.target_folder = names.place(output_folder, in_shape_data);
    CopiesSoFar so_far;
    for (const DataFileNeed& need : needs) {
        const std::string* input_folder = input_folders[index_of(need.outfit)];
        std::string source_folder;
        std::uintmax_t source_size = 0;
        const std::optional<std::string> source =
            input_folder != nullptr
                ? found_source(names, view, *input_folder, need, source_folder, source_size)
                : std::nullopt;
        if (source && !add_copy(check, so_far, view, own,
                                {need.outfit, *source, source_folder,
                                 names.place(output_folder, path_in(in_shape_data, need.file)),
                                 DataFileCopy::State::missing},
                                source_size, fault)) {
            return false;
        }
    }
    std::vector<DataFileCopy> kept;
    for (std::size_t at = 0; at < check.copies.size(); ++at) {
        if (!so_far.clashed[at]) {
            kept.push_back(std::move(check.copies[at]));
        }
    }
    check.copies = std::move(kept);
    return true;
}

std::vector<FilesNotInPlace> files_not_in_place(const DataFileCheck& check) {
    std::vector<FilesNotInPlace> groups;
    for (const DataFileCopy& copy : check.copies) {
        if (copy.state == DataFileCopy::State::same_bytes) {
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(), [&](const FilesNotInPlace& seen) {
            return seen.outfit == copy.outfit && seen.source_folder == copy.source_folder;
        });
        if (group == groups.end()) {
            groups.push_back(FilesNotInPlace{copy.outfit, copy.source_folder, {}, {}});
            group = groups.end() - 1;
        }
        std::string file = path_under(copy.source, copy.source_folder);
        // quorvel's own earlier copy for this merge is one --copy-data
        // replaces; any other file of other bytes it never replaces.
        if (copy.state == DataFileCopy::State::other_bytes ||
            copy.state == DataFileCopy::State::another_merges_copy) {
            group->of_other_bytes.push_back(file);
        }
        group->files.push_back(std::move(file));
    }
    return groups;
}

bool stays_in_shape_data(const char* data_folder) {
    if (is_slash(data_folder[0]) || (data_folder[0] != '\0' && data_folder[1] == ':')) {
        return false;
    }
    const std::vector<std::string> parts = parts_of(data_folder);
    return std::none_of(parts.begin(), parts.end(),
                        [](const std::string& part) { return part == "." || part == ".."; });
}

bool owner_of(const OwnFiles& own, const FileSystemView& view, const std::string& path,
              Owner& owner, FileFault& fault) {
    owner = Owner::unknown;
    const std::string prefix = own.layout.empty() ? std::string() : own.layout + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) {
        return true;
    }
    const RecordEntry* entry = own.record.entry_of(std::string_view(path).substr(prefix.size()));
    if (entry == nullptr) {
        return true;
    }
    std::string bytes;
    if (!view.read(path, bytes, fault.reason)) {
        fault.path = path;
        return false;
    }
    Sha256 hash;
    hash.add(bytes.data(), bytes.size());
    if (hash.hex_digest() == entry->sha256) {
        owner = entry->merge.same_as(own.merge) ? Owner::this_merge : Owner::another_merge;
    }
    return true;
}

bool read_record(const FileSystemView& view, const std::string& folder, Record& record,
                 FileFault& fault) {
    record.clear();
    const std::string path = path_in(folder, record_name);
    if (!view.regular_file_size(path)) {
        return true;
    }
    std::string text;
    int bad_line = 0;
    if (!view.read(path, text, fault.reason)) {
        fault.path = path;
        return false;
    }
    if (!parse_record(text, record, bad_line)) {
        fault = {path, Reason::at_line(Reason::Kind::damaged_record, bad_line)};
        return false;
    }
    return true;
}

bool is_plain_file_name(const char* name) {
    const std::string_view text = name;
    return !text.empty() && text != "." && text != ".." &&
           text.find_first_of("/\\:") == std::string_view::npos;
}
