// The library's values in the words of messages.def.
#include "reports.h"

#include <algorithm>
#include <cstddef>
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
// Where the files named on a data warning line stop.
constexpr std::size_t files_named_shown = 5;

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
            ? message_text(Message::listed_name, {Argument::from_file(outfit.name)})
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

// `files` in double quotes, separated by commas: up to five, then how many
// more.
std::string files_named(const std::vector<std::string>& files) {
    std::string named;
    for (std::size_t index = 0; index < files.size() && index < files_named_shown; ++index) {
        const std::string file =
            message_text(Message::file_named, {Argument::from_file(files[index])});
        named = index == 0 ? file
                           : message_text(Message::files_named_next,
                                          {Argument::worded(named), Argument::worded(file)});
    }
    if (files.size() > files_named_shown) {
        named = message_text(
            Message::files_named_and_more,
            {Argument::worded(named), Argument::number(files.size() - files_named_shown)});
    }
    return named;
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

std::vector<std::string> refusal_lines(const CopyRefusal& refusal) {
    std::vector<std::string> lines;
    std::transform(refusal.outside_the_layout.begin(), refusal.outside_the_layout.end(),
                   std::back_inserter(lines), [](ProjectFile file) {
                       return message_text(Message::outside_the_layout,
                                           {Argument::given(file_name(file))});
                   });
    if (refusal.data_folder_leads_out) {
        lines.push_back(message_text(Message::data_folder_leads_out));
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
        const std::string named = files_named(files.files);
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
                                          Argument::worded(files_named(files.of_other_bytes))}));
        }
    }
    std::transform(report.clashes.begin(), report.clashes.end(), std::back_inserter(lines),
                   [](const DataFileClash& clash) {
                       return message_text(Message::data_file_clash_warning,
                                           {Argument::worded(clash_text(clash))});
                   });
    return lines;
}

std::vector<std::string> data_problem_lines(const DataFilesReport& report) {
    std::vector<std::string> lines{message_text(Message::error_copying_data_files)};
    for (const DataFileProblem& problem : report.problems) {
        switch (problem.kind) {
            case DataFileProblem::Kind::other_bytes:
                lines.push_back(message_text(Message::data_file_of_other_bytes,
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

std::string copy_report(const CopiedDataFiles& copied) {
    return message_text(Message::copied_data_files, {Argument::number(copied.count()),
                                                     Argument::from_file(copied.target_folder())});
}
