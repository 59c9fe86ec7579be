// Finding the groups of the originals, and the group file of the merge.
#include "group_files.h"

#include <set>
#include <utility>

#include "project/ascii_case.h"
#include "project/slider_groups.h"

namespace {

bool is_xml_file(const std::string& name) {
    return name.size() > 4 && lower_ascii(std::string_view(name).substr(name.size() - 4)) == ".xml";
}

// The name of the merged outfit's own group file: the output file's name
// without its ending.
std::string own_group_file_name(const char* output_file) {
    std::string name = native_path(output_file).stem().u8string();
    name += ".xml";
    return name;
}

// The groups of every group file of the layouts of the inputs and the
// output, each folder once, but for `own_earlier` (the merged outfit's own
// earlier file, where it is one).
std::vector<SliderGroup> groups_of_the_layouts(const RunSettings& settings,
                                               const FileSystemView& view,
                                               const std::string& own_earlier) {
    std::set<std::string> layouts;
    for (const char* project : {settings.osp_1, settings.osp_2, settings.output_file}) {
        if (const std::optional<std::string> layout = bodyslide_folder_of(project)) {
            layouts.insert(*layout);
        }
    }
    std::vector<SliderGroup> groups;
    std::set<std::string> read;
    for (const std::string& layout : layouts) {
        for (const std::string& file : group_files_of(view, layout)) {
            if (file == own_earlier || !read.insert(lower_ascii(file)).second) {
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
    return groups;
}

}  // namespace

std::vector<std::string> group_files_of(const FileSystemView& view, const std::string& layout) {
    std::vector<std::string> files;
    const std::optional<std::string> top = find_in_any_case(view, layout, "SliderGroups");
    if (!top) {
        return files;
    }
    // The folders still to list, each with its depth: deep enough for any
    // layout, and no deeper on a loop of links.
    std::vector<std::pair<std::string, int>> folders{{*top, 0}};
    while (!folders.empty()) {
        const auto [folder, depth] = folders.back();
        folders.pop_back();
        for (const std::string& name : view.names_in(folder)) {
            std::string path = folder;
            path += '/';
            path += name;
            if (is_xml_file(name) && view.regular_file_size(path)) {
                files.push_back(std::move(path));
            } else if (depth < 32) {
                folders.emplace_back(std::move(path), depth + 1);
            }
        }
    }
    return files;
}

void check_groups(const RunSettings& settings, bool copy, const FileSystemView& view,
                  LayoutWrites& writes, GroupsReport& report) {
    const std::string own_file = find_in_any_case(view, writes.layout, "SliderGroups")
                                     .value_or(writes.layout + "/SliderGroups") +
                                 "/" + own_group_file_name(settings.output_file);
    report.file = own_file;
    const bool there = view.regular_file_size(own_file).has_value();
    Owner owner = Owner::unknown;
    FileFault fault;
    const OwnFiles own{writes.record, writes.merge, writes.layout};
    const bool own_earlier =
        there && owner_of(own, view, own_file, owner, fault) && owner == Owner::this_merge;
    report.to_join =
        groups_to_join(groups_of_the_layouts(settings, view, own_earlier ? own_file : ""),
                       settings.outfit_1, settings.outfit_2, settings.display_name);
    if (!copy || report.to_join.empty()) {
        // An earlier file of this merge that the groups no longer call for
        // is left, and stays recorded, as the file it is.
        if (own_earlier) {
            writes.keep_if_recorded(own_file);
        }
        return;
    }
    if (there && !own_earlier) {
        report.taken = own_file;
        return;
    }
    std::string text = group_file_text(report.to_join, settings.display_name);
    std::string earlier;
    Reason reason;
    if (own_earlier && view.read(own_file, earlier, reason) && earlier == text) {
        writes.keep_if_recorded(own_file);
        return;
    }
    writes.files.push_back(FileToPlace{own_file, {}, std::move(text), {}, there, {}, {}});
}
