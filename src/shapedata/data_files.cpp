// Where BodySlide looks for the data files of a merged outfit, worked out
// from the two sets and a view of the file system.
#include "data_files.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

#include "project/bodyslide_flag.h"
#include "project/project_document.h"
#include "replace/replace_file.h"

namespace {

using tinyxml2::XMLElement;

bool is_slash(char c) { return c == '/' || c == '\\'; }

// `text` split at slashes of either kind, empty parts left out.
std::vector<std::string> parts_of(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || is_slash(text[at])) {
            if (at > start) {
                parts.emplace_back(text.substr(start, at - start));
            }
            start = at + 1;
        }
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        path += path.empty() ? part : "/" + part;
    }
    return path;
}

// `folder`/`rest`, where an empty `folder` is the working folder.
std::string path_in(const std::string& folder, const std::string& rest) {
    if (folder.empty()) {
        return rest;
    }
    return folder.back() == '/' ? folder + rest : folder + "/" + rest;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), lower_ascii);
    return text;
}

bool ends_in_any_case(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           same_in_any_case(text.substr(text.size() - ending.size()), ending);
}

// ---- The sets as BodySlide's loader reads them -----------------------------

// A shape's target and data folders (SliderSetShape).
struct ShapeFolders {
    std::string target;
    std::vector<std::string> folders;  // empty: the set's own
    bool named = false;                // from a DataFolder attribute of its own
};

// By name, in the order of names, as TargetToShape walks them.
using Shapes = std::map<std::string, ShapeFolders>;

std::string set_folder_of(const XMLElement& set) {
    const XMLElement* folder = set.FirstChildElement("DataFolder");
    const char* text = folder != nullptr ? folder->GetText() : nullptr;
    return text != nullptr ? joined(parts_of(text)) : std::string();
}

// One Shape entry over what the earlier ones of its name set.
void read_shape_entry(Shapes& shapes, const XMLElement& entry, const std::string& set_folder) {
    const char* name = entry.GetText();
    if (name == nullptr) {
        return;
    }
    ShapeFolders& shape = shapes[name];
    if (const char* folders = entry.Attribute("DataFolder")) {
        shape.folders.clear();
        std::string_view rest = folders;
        while (!rest.empty() || shape.folders.empty()) {
            const std::size_t end = std::min(rest.find(';'), rest.size());
            std::string folder = joined(parts_of(rest.substr(0, end)));
            if (!folder.empty()) {
                shape.folders.push_back(std::move(folder));
            }
            if (end == rest.size()) {
                break;
            }
            rest.remove_prefix(end + 1);
        }
        shape.named = !shape.folders.empty();
    } else if (shape.folders.empty()) {
        shape.folders.push_back(set_folder);
        shape.named = false;
    }
    if (const char* target = entry.Attribute("target")) {
        shape.target = target;
    } else if (shape.target.empty()) {
        shape.target = name;
    }
}

Shapes shapes_of(const XMLElement& set, const std::string& set_folder) {
    Shapes shapes;
    for (const XMLElement* entry = set.FirstChildElement("Shape"); entry != nullptr;
         entry = entry->NextSiblingElement("Shape")) {
        read_shape_entry(shapes, *entry, set_folder);
    }
    return shapes;
}

// The merged set holds outfit 2's Shape entries in reverse order, then
// outfit 1's in reverse order; its own folder stands for data_folder.
Shapes merged_shapes(const XMLElement& set_1, const XMLElement& set_2) {
    Shapes shapes;
    for (const XMLElement* set : {&set_2, &set_1}) {
        std::vector<const XMLElement*> entries;
        for (const XMLElement* entry = set->FirstChildElement("Shape"); entry != nullptr;
             entry = entry->NextSiblingElement("Shape")) {
            entries.push_back(entry);
        }
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            read_shape_entry(shapes, **entry, std::string());
        }
    }
    return shapes;
}

// The folders an entry is looked for in, and whether they are the set's own.
struct EntryFolders {
    std::vector<std::string> folders;
    bool of_the_set;
};

EntryFolders folders_of_entry(const Shapes& shapes, const std::string& set_folder, bool local,
                              const char* target) {
    if (!local) {
        for (const auto& [name, shape] : shapes) {
            if (shape.target == target) {
                if (!shape.folders.empty()) {
                    return {shape.folders, !shape.named};
                }
                break;
            }
        }
    }
    return {{set_folder}, true};
}

// ---- Finding files -----------------------------------------------------------

// The name in `folder` of `part`: the same one, else the first one of it in
// any ASCII case.
std::optional<std::string> name_in_any_case(const FileSystemView& view, const std::string& folder,
                                            const std::string& part) {
    const std::vector<std::string> names = view.names_in(folder);
    if (std::find(names.begin(), names.end(), part) != names.end()) {
        return part;
    }
    const auto name = std::find_if(names.begin(), names.end(), [&part](const std::string& name) {
        return same_in_any_case(name, part);
    });
    return name != names.end() ? std::optional<std::string>(*name) : std::nullopt;
}

// `relative` under `folder`, each part that is there in the case found, the
// others as written.
std::string place_in_any_case(const FileSystemView& view, const std::string& folder,
                              const std::string& relative) {
    std::string path = folder;
    bool found = true;
    for (const std::string& part : parts_of(relative)) {
        std::optional<std::string> name;
        if (found) {
            name = name_in_any_case(view, path, part);
            found = name.has_value();
        }
        path = path_in(path, name.value_or(part));
    }
    return path;
}

// The contents of files, each read once.
class Contents {
public:
    explicit Contents(const FileSystemView& view) : view_(view) {}

    // @return null, with `reason` set, when the file cannot be read.
    const std::string* of(const std::string& path, std::string& reason) {
        auto found = read_.find(path);
        if (found == read_.end()) {
            std::string content;
            if (!view_.read(path, content, reason)) {
                return nullptr;
            }
            found = read_.emplace(path, std::move(content)).first;
        }
        return &found->second;
    }

    // @return false, with `reason` set, when either cannot be read.
    bool same(const std::string& a, const std::string& b, bool& equal, std::string& reason) {
        if (a == b) {
            equal = true;
            return true;
        }
        const std::string* first = of(a, reason);
        const std::string* second = first != nullptr ? of(b, reason) : nullptr;
        if (second == nullptr) {
            return false;
        }
        equal = *first == *second;
        return true;
    }

private:
    const FileSystemView& view_;
    std::map<std::string, std::string> read_;
};

std::string files(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " data file" : " data files");
}

std::string outfit_name(int outfit) { return "outfit " + std::to_string(outfit + 1); }

// An outfit's set as its own project reads it, and the merged one.
struct OutfitFolders {
    int outfit;
    std::string set_folder;
    Shapes own;
    const Shapes& merged;
};

void add_need(std::vector<DataFileNeed>& needs, DataFileNeed need) {
    const bool known =
        std::any_of(needs.begin(), needs.end(), [&need](const DataFileNeed& earlier) {
            return earlier.outfit == need.outfit && earlier.file == need.file &&
                   earlier.source_folders == need.source_folders;
        });
    if (!known) {
        needs.push_back(std::move(need));
    }
}

// The needs of the entries of `slider` that the merge moves.
void add_moved_entries(const XMLElement& slider, const OutfitFolders& folders,
                       std::vector<DataFileNeed>& needs) {
    // LoadSliderData reads the entries into one value: an entry without a
    // text keeps the file of the one before it.
    const char* text = nullptr;
    for (const XMLElement* entry = slider.FirstChildElement("Data"); entry != nullptr;
         entry = entry->NextSiblingElement("Data")) {
        if (entry->GetText() != nullptr) {
            text = entry->GetText();
        }
        const std::optional<std::string> file = data_file_of(text);
        const bool local = reads_as_true(entry->Attribute("local"));
        const char* target = entry->Attribute("target");
        target = target != nullptr ? target : "";
        if (file && folders_of_entry(folders.merged, std::string(), local, target).of_the_set) {
            add_need(needs,
                     {folders.outfit, *file,
                      folders_of_entry(folders.own, folders.set_folder, local, target).folders});
        }
    }
}

// Where `path` (with either slash) names a file in a SliderSets folder, the
// folder above the nearest one; "." and ".." parts read as the system reads
// them.
std::optional<std::string> folder_above_slider_sets(const std::string& path) {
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
            parts.resize(at);
            return root + joined(parts);
        }
    }
    return std::nullopt;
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

std::vector<DataFileNeed> moved_data_files(const XMLElement& set_1, const XMLElement& set_2) {
    const Shapes merged = merged_shapes(set_1, set_2);
    std::vector<DataFileNeed> needs;
    const XMLElement* sets[2] = {&set_1, &set_2};
    for (int outfit = 0; outfit < 2; ++outfit) {
        std::string set_folder = set_folder_of(*sets[outfit]);
        Shapes own = shapes_of(*sets[outfit], set_folder);
        const OutfitFolders folders{outfit, std::move(set_folder), std::move(own), merged};
        for (const XMLElement* slider = sets[outfit]->FirstChildElement("Slider");
             slider != nullptr; slider = slider->NextSiblingElement("Slider")) {
            add_moved_entries(*slider, folders, needs);
        }
    }
    return needs;
}

std::optional<std::string> bodyslide_folder_of(const char* project) {
    if (!ends_in_any_case(project, ".osp") && !ends_in_any_case(project, ".xml")) {
        return std::nullopt;
    }
    if (std::optional<std::string> folder = folder_above_slider_sets(project)) {
        return folder;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(native_path(project), error);
    if (error) {
        return std::nullopt;
    }
    return folder_above_slider_sets(absolute.u8string());
}

std::optional<std::string> find_in_any_case(const FileSystemView& view, const std::string& folder,
                                            const std::string& relative) {
    std::string path = folder;
    for (const std::string& part : parts_of(relative)) {
        const std::optional<std::string> name = name_in_any_case(view, path, part);
        if (!name) {
            return std::nullopt;
        }
        path = path_in(path, *name);
    }
    return path;
}

namespace {

// The file of `need` as its own project found it under ShapeData/ of
// `input_folder`: in the first of its folders that holds it.
std::optional<std::string> found_source(const FileSystemView& view, const std::string& input_folder,
                                        const DataFileNeed& need, std::string& source_folder) {
    for (const std::string& folder : need.source_folders) {
        const std::optional<std::string> found =
            find_in_any_case(view, input_folder, path_in("ShapeData", folder));
        std::optional<std::string> source =
            found ? find_in_any_case(view, *found, need.file) : std::nullopt;
        if (source && view.is_file(*source)) {
            source_folder = *found;
            return source;
        }
    }
    return std::nullopt;
}

// Adds `copy` to `check`, or a clash where an earlier copy goes to the same
// name (in any case) from another file of other bytes.
// @return false, with `reason` set, when a file cannot be read.
bool add_copy(DataFileCheck& check, std::vector<std::string>& keys, std::vector<bool>& clashed,
              Contents& contents, const FileSystemView& view, DataFileCopy copy,
              std::string& reason) {
    const std::string key = lower_case(copy.target);
    const auto earlier = std::find(keys.begin(), keys.end(), key);
    bool equal = false;
    if (earlier != keys.end()) {
        const auto at = static_cast<std::size_t>(earlier - keys.begin());
        const DataFileCopy& first = check.copies[at];
        if (!contents.same(first.source, copy.source, equal, reason)) {
            return false;
        }
        if (!equal) {
            check.clashes.push_back(
                DataFileClash{first.outfit, first.source, copy.outfit, copy.source, copy.target});
            clashed[at] = true;
        }
        return true;
    }
    if (view.is_file(copy.target)) {
        if (!contents.same(copy.source, copy.target, equal, reason)) {
            return false;
        }
        copy.state = equal ? DataFileCopy::State::same_bytes : DataFileCopy::State::other_bytes;
    }
    check.copies.push_back(std::move(copy));
    keys.push_back(key);
    clashed.push_back(false);
    return true;
}

}  // namespace

bool check_data_files(const std::vector<DataFileNeed>& needs,
                      const std::string* const input_folders[2], const std::string& output_folder,
                      const char* data_folder, const FileSystemView& view, DataFileCheck& check,
                      std::string& reason) {
    const std::string in_shape_data = joined(parts_of(std::string("ShapeData/") + data_folder));
    check.target_folder = path_in(output_folder, in_shape_data);
    Contents contents(view);
    std::vector<std::string> keys;  // of the copies, the target in lower case
    std::vector<bool> clashed;
    for (const DataFileNeed& need : needs) {
        const std::string* input_folder = input_folders[need.outfit];
        std::string source_folder;
        const std::optional<std::string> source =
            input_folder != nullptr ? found_source(view, *input_folder, need, source_folder)
                                    : std::nullopt;
        if (source &&
            !add_copy(check, keys, clashed, contents, view,
                      {need.outfit, *source, source_folder,
                       place_in_any_case(view, output_folder, path_in(in_shape_data, need.file)),
                       DataFileCopy::State::missing},
                      reason)) {
            return false;
        }
    }
    std::vector<DataFileCopy> kept;
    for (std::size_t at = 0; at < check.copies.size(); ++at) {
        if (!clashed[at]) {
            kept.push_back(std::move(check.copies[at]));
        }
    }
    check.copies = std::move(kept);
    return true;
}

std::string clash_text(const DataFileClash& clash) {
    return outfit_name(clash.outfit_a) + "'s " + printable(clash.source_a.c_str()) + " and " +
           outfit_name(clash.outfit_b) + "'s " + printable(clash.source_b.c_str()) +
           " are different files that the merge needs as " + printable(clash.target.c_str()) +
           "; one project must rename its file before the merge";
}

std::vector<std::string> data_file_warnings(const DataFileCheck& check) {
    std::vector<std::string> warnings;
    // One line for each outfit and folder, in the order they come.
    std::vector<std::pair<int, std::string>> groups;
    for (const DataFileCopy& copy : check.copies) {
        const std::pair<int, std::string> group{copy.outfit, copy.source_folder};
        if (copy.state != DataFileCopy::State::same_bytes &&
            std::find(groups.begin(), groups.end(), group) == groups.end()) {
            groups.push_back(group);
        }
    }
    for (const auto& [outfit, folder] : groups) {
        std::size_t count = 0;
        std::size_t other = 0;
        for (const DataFileCopy& copy : check.copies) {
            if (copy.outfit == outfit && copy.source_folder == folder &&
                copy.state != DataFileCopy::State::same_bytes) {
                ++count;
                other += copy.state == DataFileCopy::State::other_bytes ? 1 : 0;
            }
        }
        std::string line = "warning: BodySlide will look for " + files(count) + " of " +
                           outfit_name(outfit) + " in " + printable(check.target_folder.c_str()) +
                           "/, and " + (count == 1 ? "it is" : "they are") + " in " +
                           printable(folder.c_str()) + "/; ";
        if (other == 0) {
            line += std::string(count == 1 ? "copy it" : "copy them") +
                    " there, or merge with --copy-data";
        } else if (count == 1) {
            line +=
                "a file with other bytes stands there under its name, which --copy-data "
                "never replaces";
        } else {
            line += "files with other bytes stand there under " + std::to_string(other) +
                    " of their names, which --copy-data never replaces";
        }
        warnings.push_back(std::move(line));
    }
    std::transform(check.clashes.begin(), check.clashes.end(), std::back_inserter(warnings),
                   [](const DataFileClash& clash) { return "warning: " + clash_text(clash); });
    return warnings;
}

bool stays_in_shape_data(const char* data_folder) {
    if (is_slash(data_folder[0]) || (data_folder[0] != '\0' && data_folder[1] == ':')) {
        return false;
    }
    const std::vector<std::string> parts = parts_of(data_folder);
    return std::none_of(parts.begin(), parts.end(),
                        [](const std::string& part) { return part == "." || part == ".."; });
}
