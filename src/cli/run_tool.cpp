#include "run_tool.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/dropped_files.h"
#include "cli/messages.h"
#include "cli/reports.h"
#include "cli/version.h"
#include "project/failure.h"
#include "project/merge.h"
#include "project/merge_warnings.h"
#include "project/outfit_list.h"
#include "project/output_project.h"
#include "project/project_document.h"
#include "project/run_settings.h"
#include "replace/replace_file.h"
#include "shapedata/copy_data_files.h"
#include "shapedata/group_files.h"
#include "shapedata/merged_mesh.h"
#include "shapedata/placed_files.h"

namespace {

void print_usage() {
    for (const Message line :
         {Message::usage_title, Message::usage_command, Message::usage_osp_1,
          Message::usage_outfit_1, Message::usage_osp_2, Message::usage_outfit_2,
          Message::usage_source_file, Message::usage_source_file_base_name,
          Message::usage_source_file_need_not_exist, Message::usage_output_file,
          Message::usage_data_folder, Message::usage_output_path, Message::usage_output_name,
          Message::usage_output_name_example, Message::usage_display_name}) {
        say(line);
    }
}

// --help's lines of the ten arguments: what each becomes in the project,
// and where BodySlide looks for it.
void print_help() {
    for (const Message line :
         {Message::usage_title, Message::usage_command, Message::help_osp_1, Message::help_outfit_1,
          Message::help_osp_2, Message::help_outfit_2, Message::help_source_file,
          Message::help_source_file_where, Message::help_output_file, Message::help_data_folder,
          Message::help_data_folder_holds, Message::help_output_path,
          Message::help_output_path_example, Message::help_output_name,
          Message::help_output_name_example, Message::help_display_name}) {
        say(line);
    }
}

void print_other_uses() {
    for (const Message line :
         {Message::usage_list, Message::usage_list_does, Message::usage_help,
          Message::usage_version, Message::usage_copy_data, Message::usage_copy_data_does,
          Message::usage_copy_data_where, Message::usage_mesh, Message::usage_mesh_does,
          Message::usage_mesh_where}) {
        say(line);
    }
}

// Started from Explorer without arguments: the ways to give them, after the
// usage text.
void print_ways_to_give_arguments() {
    for (const Message line :
         {Message::empty_line, Message::explorer_two_ways, Message::explorer_command_prompt,
          Message::explorer_command_prompt_open, Message::explorer_command_prompt_run,
          Message::explorer_batch_file, Message::explorer_batch_file_edit,
          Message::explorer_batch_file_run, Message::explorer_drop_files,
          Message::explorer_readme}) {
        say(line);
    }
}

// What a command line asks for.
enum class Request { merge, list, help, version, usage, dropped_files };

struct CommandLine {
    Request request = Request::usage;
    int first_argument = 1;  // the first of the ten settings, or of the files to list
    bool copy_data = false;  // --copy-data, before the ten settings
    bool mesh = false;       // --mesh, before the ten settings
};

// --help, --version and --list stand alone, each the first argument; the
// options of a merge stand before its ten arguments, and are read here into
// the command line. Started from Explorer, project files alone are files
// dropped on the program. Anything else asks for the usage text.
CommandLine read_command_line(int argc, const char* const* argv, Started started) {
    CommandLine command;
    if (started == Started::from_explorer && are_dropped_projects(argv + 1, argc - 1)) {
        command.request = Request::dropped_files;
        return command;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        command.first_argument = 2;
        command.request = argc > 2 ? Request::list : Request::usage;
        return command;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        command.request = Request::help;
        return command;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        command.request = Request::version;
        return command;
    }
    // Each option once, in either order.
    for (; command.first_argument < argc; ++command.first_argument) {
        const char* argument = argv[command.first_argument];
        bool* option = std::strcmp(argument, "--copy-data") == 0 ? &command.copy_data
                       : std::strcmp(argument, "--mesh") == 0    ? &command.mesh
                                                                 : nullptr;
        if (option == nullptr) {
            break;
        }
        if (*option) {
            return command;
        }
        *option = true;
    }
    if (argc - command.first_argument == 10) {
        command.request = Request::merge;
    }
    return command;
}

// cmd.exe and the C runtime read a backslash before a quote as a quote kept
// in the text: "meshes\armor\" then runs on into the arguments after it,
// and the count comes out wrong with a " inside one argument.
bool any_argument_holds_a_quote(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strchr(argv[i], '"') != nullptr) {
            return true;
        }
    }
    return false;
}

// The settings, with --copy-data and --mesh one more line each, and a blank
// line.
void echo_settings(const RunSettings& settings, const CommandLine& command) {
    const std::pair<Message, const char*> echoed[] = {
        {Message::echo_osp_1, settings.osp_1},
        {Message::echo_osp_2, settings.osp_2},
        {Message::echo_outfit_1, settings.outfit_1},
        {Message::echo_outfit_2, settings.outfit_2},
        {Message::echo_source_file, settings.source_file},
        {Message::echo_output_file, settings.output_file},
        {Message::echo_data_folder, settings.data_folder},
        {Message::echo_output_path, settings.output_path},
        {Message::echo_output_name, settings.output_name},
        {Message::echo_display_name, settings.display_name}};
    for (const auto& [line, value] : echoed) {
        say(line, {Argument::given(value)});
    }
    if (command.copy_data) {
        say(Message::echo_copy_data, {Argument::given(settings.data_folder)});
    }
    if (command.mesh) {
        say(Message::echo_mesh,
            {Argument::given(settings.data_folder), Argument::given(settings.source_file)});
    }
    say(Message::empty_line);
}

void print_lines(const std::vector<std::string>& lines, std::FILE* stream = stdout) {
    for (const std::string& line : lines) {
        std::fprintf(stream, "%s\n", line.c_str());
    }
}

bool is_white_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_blank(const char* text) {
    for (; *text != '\0'; ++text) {
        if (!is_white_space(static_cast<unsigned char>(*text))) {
            return false;
        }
    }
    return true;
}

// BodySlide makes a string of the text of DataFolder, SourceFile, OutputPath
// and OutputFile when the outfit is selected, and a missing text is a null
// pointer there: it fails at every start from then on. A setting of white
// space alone names no file or folder either, and is refused as blank.
// Prints one line for each such setting, in argument order.
// @return true when none is blank.
bool check_header_settings(const RunSettings& settings) {
    const std::pair<const char*, const char*> header_settings[] = {
        {"source_file", settings.source_file},
        {"data_folder", settings.data_folder},
        {"output_path", settings.output_path},
        {"output_name", settings.output_name}};
    bool usable = true;
    for (const auto& [name, value] : header_settings) {
        if (is_blank(value)) {
            say(Message::setting_is_blank, {Argument::given(name)});
            usable = false;
        }
    }
    return usable;
}

// Reads one word from standard input, skipping white space before it over as
// many lines as come. The word has room for six characters: a longer one
// reads as the empty word, and reading stops at its seventh character, so an
// endless word cannot stall the run.
// @return true when the word is exactly "yes".
bool read_confirmation() {
    int c = std::getchar();
    while (c != EOF && is_white_space(c)) {
        c = std::getchar();
    }
    char word[6];
    std::size_t length = 0;
    while (c != EOF && !is_white_space(c)) {
        if (length == sizeof word) {
            return false;
        }
        word[length++] = static_cast<char>(c);
        c = std::getchar();
    }
    if (c != EOF) {
        std::ungetc(c, stdin);
    }
    return length == 3 && std::memcmp(word, "yes", 3) == 0;
}

// Printed, and shown at once, where another run holds the output's lock.
void say_waiting() {
    say(Message::waiting_for_another_run);
    (void)std::fflush(stdout);
}

// The same, for another run writing into the BodySlide folder `folder`.
void say_waiting_for_the_folder(const std::string& folder) {
    say(Message::waiting_for_another_run_in_the_folder, {Argument::from_file(folder)});
    (void)std::fflush(stdout);
}

// Prints the outfits of each of `paths`, one file after the other, with no
// banner, so that a script reads the lines alone. A file that does not load
// or is no version 1 project gets its message, naming it by its path, and the
// files after it are listed all the same. Where `first_outfits` is given, it
// gets the first two named outfits of the files listed, in file order.
// @return 0 where every file was listed, else 1.
int list_projects(const char* const* paths, int count,
                  std::vector<FoundOutfit>* first_outfits = nullptr) {
    int status = 0;
    for (int index = 0; index < count; ++index) {
        const char* path = paths[index];
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        Failure failure;
        const tinyxml2::XMLElement* root = nullptr;
        if (!load_project(document, path, failure.reason)) {
            failure.kind = Failure::Kind::unreadable;
        } else {
            root = project_root(document, failure);
        }
        if (root == nullptr) {
            print_lines(listed_failure_lines(failure, path));
            status = 1;
            continue;
        }
        print_lines(listed_lines(path, *root));
        if (first_outfits != nullptr && first_outfits->size() < 2) {
            const std::vector<const char*> names = outfit_names(*root);
            for (std::size_t at = 0; at < names.size() && first_outfits->size() < 2; ++at) {
                first_outfits->push_back({path, names[at]});
            }
        }
    }
    return status;
}

// Files dropped on the program: listed as --list lists them, then the
// command line that would merge the first two outfits, for the modder to
// complete.
// @return the status of the list.
int show_dropped_files(const char* program, const char* const* paths, int count) {
    std::vector<FoundOutfit> first_outfits;
    const int status = list_projects(paths, count, &first_outfits);
    print_lines(merge_command_lines(program, first_outfits));
    return status;
}

// Under the line of an outfit not found: the outfits that its file holds,
// and the closest name where one is close.
void print_outfits_of_file(const SourceOutfits& outfits, const RunSettings& settings,
                           ProjectFile file) {
    const bool first = file == ProjectFile::osp_1;
    const tinyxml2::XMLDocument& document = first ? outfits.project_1 : outfits.project_2;
    // The name is looked for only in a project of version 1.
    const tinyxml2::XMLElement& root = *document.FirstChildElement("SliderSetInfo");
    print_lines(missing_outfit_lines(root, first ? settings.outfit_1 : settings.outfit_2,
                                     first ? settings.osp_1 : settings.osp_2));
}

// The warnings of an outfit name that more than one set of its file has,
// osp_1's before osp_2's.
std::vector<std::string> same_name_warnings(const SourceOutfits& outfits,
                                            const RunSettings& settings) {
    struct Source {
        const tinyxml2::XMLElement* set;
        const char* outfit;
        const char* path;
    };
    const Source sources[] = {{outfits.set_1, settings.outfit_1, settings.osp_1},
                              {outfits.set_2, settings.outfit_2, settings.osp_2}};
    std::vector<std::string> warnings;
    for (std::size_t input = 0; input < 2; ++input) {
        const Source& source = sources[input];
        // A set found is a child of its project's root.
        const tinyxml2::XMLElement& root = *source.set->Parent()->ToElement();
        std::string line = same_name_warning(root, source.outfit, source.path, outfit_at(input));
        if (!line.empty()) {
            warnings.push_back(std::move(line));
        }
    }
    return warnings;
}

// Takes back what the run placed beside the project, saying which of the
// copies (of `writes`) and the merged mesh (`mesh`, where the run made one)
// it removed, and each file another program put at one of their names
// meanwhile, which is left. A file that took the place of quorvel's own
// earlier one is not removed, and the group file and the record go unsaid.
void take_back(PlacedFiles& placed, const LayoutWrites& writes, const std::string& mesh) {
    bool copies = false;
    bool merged_mesh = false;
    for (const PlacedFile& file : placed.placed()) {
        const bool a_copy =
            std::any_of(writes.files.begin(), writes.files.end(), [&file](const FileToPlace& copy) {
                return !copy.source.empty() && copy.path == file.path;
            });
        copies = copies || (a_copy && !file.replaced);
        merged_mesh = merged_mesh || (file.path == mesh && !file.replaced);
    }
    std::vector<FileFault> left;
    placed.take_back(left);
    if (copies) {
        say(Message::removed_copies);
    }
    if (merged_mesh) {
        say(Message::removed_the_mesh);
    }
    print_lines(left_lines(left));
}

// The writing of a merge: the output opened and locked; with --copy-data or
// --mesh, under the lock of the output's BodySlide folder too (runs into one
// folder take turns, two projects that share a data folder among them), the
// files beside the project placed (the copies, the group file, the mesh, the
// record); then the project saved. On any failure what was placed is taken
// back. `warnings` gets the lines of the merge, the data files, the groups
// and the mesh, to print after Success.
// @return true when the project was written.
bool write_merge(const MergedOutfit& merged, const RunSettings& settings,
                 const CommandLine& command, std::vector<std::string>& warnings) {
    Failure failure;
    OutputProject output;
    if (!open_output_project(output, settings, say_waiting, failure)) {
        print_lines(failure_lines(failure, settings));
        return false;
    }
    const bool writing_beside = command.copy_data || command.mesh;
    const std::optional<std::string> layout = bodyslide_folder_of(settings.output_file);
    std::optional<FolderLock> layout_lock;
    if (writing_beside && layout) {
        layout_lock.emplace(layout->c_str(), [&layout] { say_waiting_for_the_folder(*layout); });
    }
    LayoutWrites writes;
    DataFilesReport data_files;
    if (!check_data_files_of(merged, settings, command.copy_data, writing_beside, writes,
                             data_files)) {
        print_lines(data_problem_lines(data_files, command.copy_data));
        return false;
    }
    GroupsReport groups;
    if (layout) {
        check_groups(settings, command.copy_data, DiskView(), writes, groups);
    }
    MeshReport mesh;
    if (command.mesh && !prepare_merged_mesh(merged, settings, writes, mesh)) {
        print_lines(mesh_refusal_lines(mesh));
        return false;
    }
    if (!command.mesh && command.copy_data) {
        keep_recorded_mesh(settings, writes);
    }
    // Placed before the project is written, and taken back on every path
    // that does not write it.
    PlacedFiles placed;
    if (writing_beside) {
        FileFault fault;
        if (!place_layout_writes(writes, placed, fault)) {
            print_lines(placement_failure_lines(fault));
            take_back(placed, writes, mesh.target);
            return false;
        }
        if (command.copy_data) {
            print_lines(copy_report_lines(data_files));
            print_lines(joined_groups_lines(groups, placed.placed()));
        }
        if (command.mesh) {
            print_lines(mesh_report_lines(mesh, placed.placed()));
        }
    }
    // A failed save is status 1 too, so that a script sees it.
    if (!save_output_project(output, merged, settings, failure)) {
        print_lines(failure_lines(failure, settings));
        take_back(placed, writes, mesh.target);
        return false;
    }
    placed.keep();
    warnings = warning_lines(merge_warnings(merged));
    for (const std::vector<std::string>& lines :
         {data_warning_lines(data_files), group_warning_lines(groups, command.copy_data),
          mesh_warning_lines(mesh.warnings)}) {
        warnings.insert(warnings.end(), lines.begin(), lines.end());
    }
    return true;
}

// The run: each stage in order, each failure an early return with its status.
int run(int argc, const char* const* argv, Started started) {
    const CommandLine command = read_command_line(argc, argv, started);
    if (command.request == Request::version) {
        say(Message::version, {Argument::given(QUORVEL_VERSION)});
        return 0;
    }
    if (command.request == Request::list) {
        return list_projects(argv + command.first_argument, argc - command.first_argument);
    }
    if (command.request == Request::dropped_files) {
        return show_dropped_files(argv[0], argv + 1, argc - 1);
    }
    say(Message::banner);
    if (command.request == Request::help) {
        print_help();
        print_other_uses();
        return 0;
    }
    if (command.request != Request::merge) {
        print_usage();
        if (any_argument_holds_a_quote(argc, argv)) {
            say(Message::argument_holds_a_quote);
        }
        if (started == Started::from_explorer && argc <= 1) {
            print_ways_to_give_arguments();
        }
        return 1;
    }
    const char* const* arguments = argv + command.first_argument;
    const RunSettings settings{arguments[0], arguments[1], arguments[2], arguments[3],
                               arguments[4], arguments[5], arguments[6], arguments[7],
                               arguments[8], arguments[9]};
    echo_settings(settings, command);
    if (!check_header_settings(settings)) {
        return 1;
    }
    if (command.copy_data || command.mesh) {
        const CopyRefusal refusal = paths_refused_for(settings, command.mesh);
        if (refusal.refused()) {
            print_lines(refusal_lines(refusal, command.copy_data, command.mesh));
            return 1;
        }
    }
    say(Message::question, {Argument::given(settings.output_file)});
    // Flushed so that a prompt read through a pipe shows before the wait. A
    // prompt that cannot be shown is not answered: nothing is read or written.
    if (std::fflush(stdout) != 0) {
        return 1;
    }
    if (!read_confirmation()) {
        say(Message::aborted);
        return 0;
    }

    SourceOutfits outfits;
    Failure failure;
    if (!load_source_outfits(outfits, settings, failure)) {
        print_lines(failure_lines(failure, settings));
        if (failure.kind == Failure::Kind::outfit_not_found) {
            print_outfits_of_file(outfits, settings, failure.file);
        }
        return 1;
    }
    const std::vector<std::string> name_warnings = same_name_warnings(outfits, settings);
    const MergedOutfit merged = merge_outfits(*outfits.set_1, *outfits.set_2);
    std::vector<std::string> warnings;
    if (!write_merge(merged, settings, command, warnings)) {
        return 1;
    }
    say(Message::success);
    // After "Success", also where both streams go to one terminal or file;
    // a failure shows in the status at the end.
    (void)std::fflush(stdout);
    print_lines(name_warnings, stderr);
    print_lines(warnings, stderr);
    return 0;
}

}  // namespace

int run_tool(int argc, const char* const* argv, Started started) {
    int status = 1;  // unless the run returns
    // Whatever is thrown ends the run here, after the unwinding has released
    // the documents and removed a temporary file: the old output stays.
    try {
        status = run(argc, argv, started);
    } catch (const std::bad_alloc&) {
        say(Message::out_of_memory);
    } catch (const std::exception& error) {
        say(Message::unexpected_error_with_text, {Argument::worded(error.what())});
    } catch (...) {
        say(Message::unexpected_error);
    }
    // As jq's main does: no success unless all the output reached its place.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        status = 1;
    }
    return status;
}
