// Finding the groups of the originals, and the group file of the merge.
#include "group_files.h"

#include <set>

#include "project/ascii_case.h"
#include "project/slider_groups.h"

namespace {

bool is_xml_file(const std::string& name) {
    return name.size() > 4 && lower_ascii(std::string_view(name).substr(name.size() - 4)) == ".xml";
}

void add_group_files(const FileSystemView& view, const std::string& folder,
                     std::vector<std::string>& files, int depth) {
    // Deep enough for any layout, and no deeper on a loop of links.
    if (depth > 32) {
        return;
    }
    for (const std::string& name : view.names_in(folder)) {
        const std::string path = folder + "/" + name;
        if (is_xml_file(name) && view.regular_file_size(path)) {
            files.push_back(path);
        } else {
            add_group_files(view, path, files, depth + 1);
        }
    }
}

// The name of the merged outfit's own group file: the output file's name
// without its ending.
std::string own_group_file_name(const char* output_file) {
    std::string name = native_path(output_file).stem().u8string();
    return name + ".xml";
}

}  // namespace

std::vector<std::string> group_files_of(const FileSystemView& view, const std::string& layout) {
    std::vector<std::string> files;
    if (const std::optional<std::string> folder = find_in_any_case(view, layout, "SliderGroups")) {
        add_group_files(view, *folder, files, 0);
    }
    return files;
}

void check_groups(const RunSettings& settings, bool copy, const FileSystemView& view,
                  LayoutWrites& writes, GroupsReport& report) {
    std::set<std::string> layouts;
    for (const char* project : {settings.osp_1, settings.osp_2, settings.output_file}) {
        if (const std::optional<std::string> layout = bodyslide_folder_of(project)) {
            layouts.insert(*layout);
        }
    }
    const std::string own_file = find_in_any_case(view, writes.layout, "SliderGroups")
                                     .value_or(writes.layout + "/SliderGroups") +
                                 "/" + own_group_file_name(settings.output_file);
    report.file = own_file;
    const OwnFiles own{writes.record, writes.merge, writes.layout};
    Owner owner_of_own_file = Owner::unknown;
    FileFault fault;
    const bool own_file_there = view.regular_file_size(own_file).has_value();
    if (own_file_there && !owner_of(own, view, own_file, owner_of_own_file, fault)) {
        owner_of_own_file = Owner::unknown;
    }
    std::vector<SliderGroup> groups;
    std::set<std::string> read;
    for (const std::string& layout : layouts) {
        for (const std::string& file : group_files_of(view, layout)) {
            const bool own_earlier = file == own_file && owner_of_own_file == Owner::this_merge;
            if (own_earlier || !read.insert(lower_ascii(file)).second) {
                continue;
            }
            std::string text;
            Reason reason;
            tinyxml2::XMLDocument document;
            if (view.read(file, text, reason) &&
                document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS) {
                std::vector<SliderGroup> of_file = read_group_document(document);
                groups.insert(groups.end(), of_file.begin(), of_file.end());
            }
        }
    }
    report.to_join =
        groups_to_join(groups, settings.outfit_1, settings.outfit_2, settings.display_name);
    const bool own_earlier = own_file_there && owner_of_own_file == Owner::this_merge;
    const std::string prefix = writes.layout + "/";
    // An earlier file of this merge that the groups no longer call for is
    // left, and stays recorded, as the file it is.
    if (own_earlier && (!copy || report.to_join.empty()) &&
        own_file.compare(0, prefix.size(), prefix) == 0) {
        writes.kept.push_back(own_file.substr(prefix.size()));
    }
    if (!copy || report.to_join.empty()) {
        return;
    }
    if (own_file_there && !own_earlier) {
        report.taken = own_file;
        return;
    }
    std::string text = group_file_text(report.to_join, settings.display_name);
    std::string there;
    Reason reason;
    if (own_earlier && view.read(own_file, there, reason) && there == text) {
        writes.kept.push_back(own_file.substr(prefix.size()));
        return;
    }
    writes.files.push_back(FileToPlace{own_file, {}, std::move(text), {}, own_file_there});
}
