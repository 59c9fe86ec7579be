// The library's values in the words of messages.def.
#include "reports.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "cli/messages.h"
#include "project/outfit_list.h"

namespace {

// Where a list of names under a message stops, so that a project of sixty
// outfits does not push the message off the screen.
constexpr std::size_t names_shown = 20;
// Where the names that a rule fits stop, under "did you mean".
constexpr std::size_t names_meant_shown = 5;
// Where the names listed within one line stop (a data warning's files, the
// groups joined).
constexpr std::size_t names_in_a_line = 5;

Argument outfit_number(Outfit outfit) {
    return Argument::number(static_cast<std::size_t>(number_of(outfit)));
}

const char* file_name(ProjectFile file) {
    switch (file) {
        case ProjectFile::osp_1:
            return "osp_1";
        case ProjectFile::osp_2:
            return "osp_2";
        case ProjectFile::output_file:
            return "output_file";
    }
    throw std::logic_error("a project file of no kind");
}

const char* path_of(ProjectFile file, const RunSettings& settings) {
    switch (file) {
        case ProjectFile::osp_1:
            return settings.osp_1;
        case ProjectFile::osp_2:
            return settings.osp_2;
        case ProjectFile::output_file:
            return settings.output_file;
    }
    throw std::logic_error("a project file of no kind");
}

// What TinyXML-2 found wrong, in the words of someone who edits the file by
// hand.
Message xml_message(int error) {
    switch (static_cast<tinyxml2::XMLError>(error)) {
        case tinyxml2::XML_ERROR_EMPTY_DOCUMENT:
            return Message::xml_no_xml;
        case tinyxml2::XML_ERROR_MISMATCHED_ELEMENT:
            return Message::xml_mismatched_element;
        case tinyxml2::XML_ERROR_PARSING_ELEMENT:
            return Message::xml_element;
        case tinyxml2::XML_ERROR_PARSING_ATTRIBUTE:
            return Message::xml_attribute;
        case tinyxml2::XML_ERROR_PARSING_TEXT:
            return Message::xml_text;
        case tinyxml2::XML_ERROR_PARSING_CDATA:
            return Message::xml_cdata;
        case tinyxml2::XML_ERROR_PARSING_COMMENT:
            return Message::xml_comment;
        case tinyxml2::XML_ERROR_PARSING_DECLARATION:
            return Message::xml_declaration;
        case tinyxml2::XML_ERROR_PARSING_UNKNOWN:
            return Message::xml_unknown;
        case tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED:
            return Message::xml_depth;
        default:
            return Message::xml_markup;
    }
}

// The message of `reason`, other than the system's words.
Message message_of(const Reason& reason) {
    switch (reason.kind) {
        case Reason::Kind::xml:
            return xml_message(reason.xml_error);
        case Reason::Kind::nul_before_xml:
            return Message::nul_before_xml;
        case Reason::Kind::nul_inside_xml:
            return Message::nul_inside_xml;
        case Reason::Kind::nul_loses_the_rest:
            return Message::nul_loses_the_rest;
        case Reason::Kind::reference_to_nul:
            return Message::reference_to_nul;
        case Reason::Kind::stray_end_tag:
            return Message::stray_end_tag;
        case Reason::Kind::too_large:
            return Message::too_large;
        case Reason::Kind::exists_already:
            return Message::folder_exists_already;
        case Reason::Kind::appeared_meanwhile:
            return Message::file_appeared_meanwhile;
        case Reason::Kind::damaged_record:
            return Message::damaged_record;
        case Reason::Kind::none:
        case Reason::Kind::system:
            break;
    }
    throw std::logic_error("a reason without a message");
}

// The words of `reason` without its line.
std::string reason_words(const Reason& reason) {
    return reason.kind == Reason::Kind::system ? reason.words : message_text(message_of(reason));
}

// The lines of `failure` of the file named `file` (osp_1, or the path that
// --list was given, where `listed`), at `path`, the outfit asked `outfit`.
std::vector<std::string> failure_lines_naming(const Failure& failure, const char* file,
                                              const char* path, const char* outfit, bool listed) {
    const Argument named = Argument::given(file);
    switch (failure.kind) {
        case Failure::Kind::unreadable:
            return {listed ? message_text(Message::error_loading_listed, {named})
                           : message_text(Message::error_loading, {named, Argument::given(path)}),
                    reason_line(failure.reason)};
        case Failure::Kind::no_root:
            return {message_text(Message::no_root, {named})};
        case Failure::Kind::no_version:
            return {message_text(Message::no_version, {named})};
        case Failure::Kind::unsupported_version:
            return {message_text(Message::unsupported_version,
                                 {named, Argument::from_file(failure.version)})};
        case Failure::Kind::outfit_not_found:
            return {message_text(
                Message::outfit_not_found,
                {outfit_number(failure.file == ProjectFile::osp_1 ? Outfit::first : Outfit::second),
                 Argument::given(outfit), Argument::given(path)})};
        case Failure::Kind::unwritable:
            return {message_text(Message::error_writing_file), reason_line(failure.reason)};
        case Failure::Kind::none:
            break;
    }
    throw std::logic_error("a stage failed without saying why");
}

std::string counted_outfit_line(const ListedOutfit& outfit) {
    const std::string name =
        outfit.name != nullptr
            ? message_text(Message::quoted_name, {Argument::from_file(outfit.name)})
            : message_text(Message::listed_without_a_name);
    const std::string folder =
        outfit.data_folder != nullptr
            ? message_text(Message::listed_data_folder, {Argument::from_file(outfit.data_folder)})
            : message_text(Message::listed_without_a_data_folder);
    const std::string shadowed =
        outfit.shown_by_bodyslide ? std::string() : message_text(Message::listed_shadowed);
    return message_text(
        Message::listed_outfit,
        {Argument::worded(name), Argument::number(outfit.shapes), Argument::number(outfit.sliders),
         Argument::worded(folder), Argument::worded(shadowed)});
}

// `names` in double quotes, separated by commas: up to five, then how many
// more.
std::string names_listed(const std::vector<std::string>& names) {
    std::string listed;
    for (std::size_t index = 0; index < names.size() && index < names_in_a_line; ++index) {
        const std::string name =
            message_text(Message::quoted_name, {Argument::from_file(names[index])});
        listed = index == 0 ? name
                            : message_text(Message::names_next,
                                           {Argument::worded(listed), Argument::worded(name)});
    }
    if (names.size() > names_in_a_line) {
        listed = message_text(
            Message::names_and_more,
            {Argument::worded(listed), Argument::number(names.size() - names_in_a_line)});
    }
    return listed;
}

std::string clash_text(const DataFileClash& clash) {
    return message_text(Message::data_file_clash,
                        {outfit_number(clash.outfit_a), Argument::from_file(clash.source_a),
                         outfit_number(clash.outfit_b), Argument::from_file(clash.source_b),
                         Argument::from_file(clash.target)});
}

std::string fault_text(const FileFault& fault) {
    return message_text(Message::file_fault, {Argument::from_file(fault.path),
                                              Argument::worded(reason_text(fault.reason))});
}

}  // namespace

std::string reason_text(const Reason& reason) {
    std::string words = reason_words(reason);
    if (reason.line == 0) {
        return words;
    }
    return message_text(Message::at_line, {Argument::number(static_cast<std::size_t>(reason.line)),
                                           Argument::worded(words)});
}

std::string reason_line(const Reason& reason) {
    return message_text(Message::reason, {Argument::worded(reason_text(reason))});
}

std::vector<std::string> failure_lines(const Failure& failure, const RunSettings& settings) {
    const char* outfit = failure.file == ProjectFile::osp_1 ? settings.outfit_1 : settings.outfit_2;
    return failure_lines_naming(failure, file_name(failure.file), path_of(failure.file, settings),
                                outfit, false);
}

std::vector<std::string> listed_failure_lines(const Failure& failure, const char* listed_path) {
    return failure_lines_naming(failure, listed_path, listed_path, "", true);
}

std::vector<std::string> listed_lines(const char* path, const tinyxml2::XMLElement& root) {
    const std::vector<ListedOutfit> outfits = list_outfits(root);
    std::vector<std::string> lines;
    lines.push_back(message_text(Message::listed_file,
                                 {Argument::given(path), Argument::number(outfits.size())}));
    std::transform(outfits.begin(), outfits.end(), std::back_inserter(lines), counted_outfit_line);
    return lines;
}

std::vector<std::string> merge_command_lines(const char* program,
                                             const std::vector<FoundOutfit>& outfits) {
    if (outfits.empty()) {
        return {};
    }
    const Argument program_path = Argument::given(program);
    const Argument path_1 = Argument::given(outfits[0].path);
    const Argument name_1 = Argument::from_file(outfits[0].name);
    const bool both = outfits.size() >= 2;
    const std::string command =
        both ? message_text(Message::merge_command_of_two,
                            {program_path, path_1, name_1, Argument::given(outfits[1].path),
                             Argument::from_file(outfits[1].name)})
             : message_text(Message::merge_command_of_one, {program_path, path_1, name_1});
    return {message_text(Message::empty_line),
            message_text(Message::merge_command_intro, {Argument::number(both ? 2 : 1)}),
            message_text(Message::merge_command_fill_in,
                         {Argument::given(both ? "source_file" : "osp_2")}),
            message_text(Message::merge_command_usage), command};
}

std::vector<std::string> missing_outfit_lines(const tinyxml2::XMLElement& root,
                                              const char* outfit_name, const char* path) {
    const std::vector<const char*> names = outfit_names(root);
    if (names.empty()) {
        return {message_text(Message::file_holds_no_outfits)};
    }
    const ClosestNames closest = closest_outfit_names(names, outfit_name);
    // All of them in file order where they all fit, else the closest.
    const std::vector<const char*>& shown = names.size() > names_shown ? closest.names : names;
    std::vector<std::string> lines;
    lines.push_back(message_text(Message::file_holds_outfits, {Argument::number(names.size())}));
    for (std::size_t index = 0; index < shown.size() && index < names_shown; ++index) {
        lines.push_back(message_text(Message::outfit_of_file, {Argument::from_file(shown[index])}));
    }
    if (names.size() > names_shown) {
        lines.push_back(
            message_text(Message::more_outfits,
                         {Argument::number(names.size() - names_shown), Argument::given(path)}));
    }
    for (std::size_t index = 0; index < closest.meant && index < names_meant_shown; ++index) {
        lines.push_back(message_text(index == 0 ? Message::did_you_mean : Message::or_did_you_mean,
                                     {Argument::from_file(closest.names[index])}));
    }
    return lines;
}

std::string same_name_warning(const tinyxml2::XMLElement& root, const char* outfit_name,
                              const char* path, Outfit outfit) {
    const std::size_t count = count_sets_named(root, outfit_name);
    if (count < 2) {
        return {};
    }
    return message_text(Message::same_name_in_file,
                        {outfit_number(outfit), Argument::given(path), Argument::number(count),
                         Argument::from_file(outfit_name)});
}

std::string warning_text(const MergeWarning& warning) {
    const Argument name = Argument::from_file(warning.name);
    switch (warning.kind) {
        case MergeWarning::Kind::shape_settings:
            return message_text(Message::shape_settings, {name, outfit_number(warning.outfit)});
        case MergeWarning::Kind::shape_settings_of_neither:
            return message_text(Message::shape_settings_of_neither, {name});
        case MergeWarning::Kind::slider_settings:
            return message_text(Message::slider_settings, {name, outfit_number(warning.outfit)});
        case MergeWarning::Kind::slider_settings_of_neither:
            return message_text(Message::slider_settings_of_neither, {name});
        case MergeWarning::Kind::target_of_both:
            return message_text(Message::target_of_both,
                                {name, Argument::from_file(warning.target)});
        case MergeWarning::Kind::data_name_differs:
            return message_text(Message::data_name_differs, {name});
    }
    throw std::logic_error("a warning of no kind");
}

std::vector<std::string> warning_lines(const std::vector<MergeWarning>& warnings) {
    std::vector<std::string> lines;
    std::transform(warnings.begin(), warnings.end(), std::back_inserter(lines), warning_text);
    return lines;
}

std::vector<std::string> refusal_lines(const CopyRefusal& refusal, bool copy_data, bool mesh) {
    const std::string copy_data_option = plain_text(Message::option_copy_data);
    const std::string mesh_option = plain_text(Message::option_mesh);
    const std::string options =
        copy_data && mesh ? message_text(Message::options_both, {Argument::given(copy_data_option),
                                                                 Argument::given(mesh_option)})
        : mesh            ? mesh_option
                          : copy_data_option;
    const Argument named = Argument::given(options);
    const Argument many = Argument::number(copy_data && mesh ? 2 : 1);
    std::vector<std::string> lines;
    std::transform(refusal.outside_the_layout.begin(), refusal.outside_the_layout.end(),
                   std::back_inserter(lines), [&](ProjectFile file) {
                       return message_text(Message::outside_the_layout,
                                           {Argument::given(file_name(file)), named, many});
                   });
    if (refusal.data_folder_leads_out) {
        lines.push_back(
            mesh ? message_text(Message::data_folder_leads_out_of_the_mesh, {named, many})
                 : message_text(Message::data_folder_leads_out));
    }
    if (refusal.source_file_not_a_name) {
        lines.push_back(message_text(Message::source_file_not_a_name));
    }
    return lines;
}

std::vector<std::string> data_warning_lines(const DataFilesReport& report) {
    std::vector<std::string> lines;
    if (report.not_checked) {
        lines.push_back(message_text(Message::data_files_not_checked,
                                     {Argument::worded(fault_text(*report.not_checked))}));
        return lines;
    }
    for (const FilesNotInPlace& files : report.not_in_place) {
        const Argument count = Argument::number(files.files.size());
        const Argument outfit = outfit_number(files.outfit);
        const Argument target = Argument::from_file(report.target_folder);
        const Argument source = Argument::from_file(files.source_folder);
        const std::string named = names_listed(files.files);
        if (files.of_other_bytes.empty()) {
            lines.push_back(message_text(Message::data_files_to_copy,
                                         {count, outfit, target, source, Argument::worded(named)}));
        } else if (files.files.size() == 1) {
            lines.push_back(message_text(Message::data_file_of_other_bytes_there,
                                         {outfit, target, source, Argument::worded(named)}));
        } else {
            lines.push_back(message_text(Message::data_files_of_other_bytes_there,
                                         {count, outfit, target, source, Argument::worded(named),
                                          Argument::number(files.of_other_bytes.size()),
                                          Argument::worded(names_listed(files.of_other_bytes))}));
        }
    }
    std::transform(report.clashes.begin(), report.clashes.end(), std::back_inserter(lines),
                   [](const DataFileClash& clash) {
                       return message_text(Message::data_file_clash_warning,
                                           {Argument::worded(clash_text(clash))});
                   });
    return lines;
}

std::vector<std::string> data_problem_lines(const DataFilesReport& report, bool copying) {
    std::vector<std::string> lines{message_text(copying ? Message::error_copying_data_files
                                                        : Message::error_merging_the_meshes)};
    for (const DataFileProblem& problem : report.problems) {
        switch (problem.kind) {
            case DataFileProblem::Kind::other_bytes:
            case DataFileProblem::Kind::another_merges_copy:
                lines.push_back(message_text(problem.kind == DataFileProblem::Kind::other_bytes
                                                 ? Message::data_file_of_other_bytes
                                                 : Message::another_merges_copy,
                                             {Argument::from_file(problem.copy.target),
                                              Argument::from_file(problem.copy.source)}));
                break;
            case DataFileProblem::Kind::clash:
                lines.push_back(
                    message_text(Message::reason, {Argument::worded(clash_text(problem.clash))}));
                break;
            case DataFileProblem::Kind::failed:
                lines.push_back(
                    message_text(Message::reason, {Argument::worded(fault_text(problem.fault))}));
                break;
        }
    }
    return lines;
}

std::vector<std::string> joined_groups_lines(const GroupsReport& groups,
                                             const std::vector<PlacedFile>& placed) {
    if (groups.to_join.empty() || groups.taken) {
        return {};
    }
    const bool written =
        std::any_of(placed.begin(), placed.end(),
                    [&groups](const PlacedFile& file) { return file.path == groups.file; });
    if (!written) {
        return {};
    }
    return {message_text(Message::joined_groups,
                         {Argument::number(groups.to_join.size()), Argument::from_file(groups.file),
                          Argument::worded(names_listed(groups.to_join))})};
}

std::vector<std::string> group_warning_lines(const GroupsReport& groups, bool copied) {
    if (groups.to_join.empty()) {
        return {};
    }
    const Argument count = Argument::number(groups.to_join.size());
    const std::string names = names_listed(groups.to_join);
    if (groups.taken) {
        return {message_text(Message::group_file_taken,
                             {Argument::from_file(*groups.taken), count, Argument::worded(names)})};
    }
    if (copied) {
        return {};
    }
    return {message_text(Message::not_in_the_groups, {count, Argument::worded(names)})};
}

std::vector<std::string> placement_failure_lines(const FileFault& fault) {
    return {message_text(Message::error_copying_data_files),
            message_text(Message::reason, {Argument::worded(fault_text(fault))})};
}

std::vector<std::string> copy_report_lines(const DataFilesReport& report) {
    std::vector<std::string> lines{
        message_text(Message::copied_data_files,
                     {Argument::number(report.copies), Argument::from_file(report.target_folder)})};
    if (report.replaced_copies > 0) {
        lines.push_back(
            message_text(Message::replaced_copies, {Argument::number(report.replaced_copies)}));
    }
    return lines;
}

std::vector<std::string> left_lines(const std::vector<FileFault>& left) {
    std::vector<std::string> lines;
    std::transform(left.begin(), left.end(), std::back_inserter(lines), [](const FileFault& file) {
        return message_text(Message::file_left, {Argument::from_file(file.path),
                                                 Argument::worded(reason_text(file.reason))});
    });
    return lines;
}

namespace {

// What is wrong with a mesh, in the words of `failure`'s kind.
std::string mesh_failure_words(const MeshFailure& failure) {
    const Argument detail = Argument::number(static_cast<std::size_t>(failure.detail));
    switch (failure.kind) {
        case MeshFailure::Kind::not_a_nif:
            return message_text(Message::mesh_not_a_nif);
        case MeshFailure::Kind::unsupported_version: {
            char version[32];
            const auto value = static_cast<unsigned long>(failure.detail);
            (void)std::snprintf(version, sizeof version, "%lu.%lu.%lu.%lu", (value >> 24U) & 0xFFU,
                                (value >> 16U) & 0xFFU, (value >> 8U) & 0xFFU, value & 0xFFU);
            return message_text(Message::mesh_version, {Argument::given(version)});
        }
        case MeshFailure::Kind::unsupported_endianness:
            return message_text(Message::mesh_endianness);
        case MeshFailure::Kind::unsupported_user_version:
            return message_text(Message::mesh_user_version, {detail});
        case MeshFailure::Kind::unsupported_stream:
            return message_text(Message::mesh_stream, {detail});
        case MeshFailure::Kind::cut_short:
            return message_text(Message::mesh_cut_short, {detail});
        case MeshFailure::Kind::block_type_out_of_range:
            return message_text(Message::mesh_type_out_of_range, {detail});
        case MeshFailure::Kind::block_layout_mismatch:
            return message_text(Message::mesh_layout_mismatch, {detail});
        case MeshFailure::Kind::reference_out_of_range:
            return message_text(Message::mesh_reference_out_of_range, {detail});
        case MeshFailure::Kind::string_index_out_of_range:
            return message_text(Message::mesh_string_out_of_range, {detail});
        case MeshFailure::Kind::root_not_a_node:
            return message_text(Message::mesh_root_not_a_node);
        case MeshFailure::Kind::trailing_bytes:
            return message_text(Message::mesh_trailing_bytes, {detail});
        case MeshFailure::Kind::different_games:
            return message_text(Message::mesh_different_games, {detail});
        case MeshFailure::Kind::reference_cycle:
            return message_text(Message::mesh_reference_cycle);
        case MeshFailure::Kind::no_layout:
            return message_text(Message::mesh_no_layout);
        case MeshFailure::Kind::controller_on_copied_block:
            return message_text(Message::mesh_controller);
        case MeshFailure::Kind::shape_under_unlisted_node:
            return message_text(Message::mesh_unlisted_node, {Argument::from_file(failure.name)});
        case MeshFailure::Kind::bone_not_a_node:
            return message_text(Message::mesh_bone_not_a_node);
        case MeshFailure::Kind::too_many_block_types:
            return message_text(Message::mesh_too_many_types);
        case MeshFailure::Kind::none:
            break;
    }
    throw std::logic_error("a mesh failure of no kind");
}

// The same, with the block and the shape it concerns, where it names them.
std::string mesh_failure_text(const MeshFailure& failure) {
    std::string words = mesh_failure_words(failure);
    if (!failure.name.empty() && failure.kind != MeshFailure::Kind::shape_under_unlisted_node) {
        words = message_text(Message::mesh_fault_of_shape,
                             {Argument::from_file(failure.name), Argument::worded(words)});
    }
    if (failure.block != no_block) {
        words = message_text(Message::mesh_fault_in_block,
                             {Argument::number(failure.block),
                              Argument::from_file(failure.block_type), Argument::worded(words)});
    }
    return words;
}

}  // namespace

std::vector<std::string> mesh_refusal_lines(const MeshReport& report) {
    const Argument outfit = outfit_number(report.outfit);
    std::string why;
    switch (report.refusal) {
        case MeshReport::Refusal::no_mesh_named:
            why = message_text(Message::mesh_named_by_no_project, {outfit});
            break;
        case MeshReport::Refusal::not_found:
            why = message_text(Message::mesh_not_found,
                               {Argument::from_file(report.fault.path), outfit});
            break;
        case MeshReport::Refusal::unreadable:
            why = message_text(Message::reason, {Argument::worded(fault_text(report.fault))});
            break;
        case MeshReport::Refusal::own_mesh:
            why = message_text(Message::mesh_is_an_outfits_own,
                               {Argument::from_file(report.target), outfit});
            break;
        case MeshReport::Refusal::taken:
            why = message_text(Message::mesh_place_taken, {Argument::from_file(report.target)});
            break;
        case MeshReport::Refusal::unmergeable:
            why = message_text(Message::mesh_fault,
                               {Argument::from_file(report.meshes[index_of(report.outfit)]), outfit,
                                Argument::worded(mesh_failure_text(report.failure))});
            break;
        case MeshReport::Refusal::none:
            throw std::logic_error("a mesh refused without saying why");
    }
    return {message_text(Message::error_merging_the_meshes), why};
}

std::vector<std::string> mesh_report_lines(const MeshReport& report,
                                           const std::vector<PlacedFile>& placed) {
    const bool written =
        std::any_of(placed.begin(), placed.end(),
                    [&report](const PlacedFile& file) { return file.path == report.target; });
    const std::size_t shapes = report.shapes_of[0] + report.shapes_of[1];
    return {message_text(
        written ? Message::wrote_the_mesh : Message::mesh_unchanged,
        {Argument::from_file(report.target), Argument::number(shapes),
         Argument::number(report.shapes_of[0]), Argument::number(report.shapes_of[1])})};
}

std::vector<std::string> mesh_warning_lines(const std::vector<MeshWarning>& warnings) {
    std::vector<std::string> lines;
    for (const MeshWarning& warning : warnings) {
        const Argument name = Argument::from_file(warning.name);
        switch (warning.kind) {
            case MeshWarning::Kind::shape_differs:
            case MeshWarning::Kind::shape_twice_in_second: {
                const Argument one = Argument::number(static_cast<std::size_t>(warning.value_1));
                const Argument two = Argument::number(static_cast<std::size_t>(warning.value_2));
                const std::string what =
                    warning.what == MeshWarning::What::vertex_count
                        ? message_text(Message::differ_in_vertex_count, {one, two})
                    : warning.what == MeshWarning::What::triangle_count
                        ? message_text(Message::differ_in_triangle_count, {one, two})
                        : message_text(Message::differ_in_positions);
                lines.push_back(message_text(warning.kind == MeshWarning::Kind::shape_differs
                                                 ? Message::mesh_shape_differs
                                                 : Message::mesh_shape_twice,
                                             {name, Argument::worded(what)}));
                break;
            }
            case MeshWarning::Kind::bone_differs:
                lines.push_back(message_text(Message::mesh_bone_differs, {name}));
                break;
            case MeshWarning::Kind::extra_data_left_out:
            case MeshWarning::Kind::unknown_extra_data_left_out:
                lines.push_back(message_text(warning.kind == MeshWarning::Kind::extra_data_left_out
                                                 ? Message::mesh_extra_data_left_out
                                                 : Message::mesh_unknown_extra_data_left_out,
                                             {name, Argument::from_file(warning.block_type)}));
                break;
            case MeshWarning::Kind::cloth_data_left_out:
                lines.push_back(message_text(Message::mesh_cloth_left_out));
                break;
            case MeshWarning::Kind::root_transform_differs:
                lines.push_back(message_text(Message::mesh_roots_differ));
                break;
        }
    }
    return lines;
}
