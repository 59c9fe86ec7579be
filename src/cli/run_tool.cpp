#include "run_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/reports.h"
#include "cli/version.h"
#include "project/failure.h"
#include "project/merge.h"
#include "project/merge_warnings.h"
#include "project/outfit_list.h"
#include "project/output_project.h"
#include "project/project_document.h"
#include "project/run_settings.h"
#include "shapedata/copy_data_files.h"

namespace {

void print_usage() {
    std::printf(
        "Usage:\n  quorvel osp_1 outfit_1 osp_2 outfit_2 source_file output_file data_folder "
        "output_path output_name display_name\n");
    std::printf("    osp_1         file to get the first outfit from.\n");
    std::printf("    outfit_1      the first outfit to merge.\n");
    std::printf("    osp_2         file to get the second outfit from.\n");
    std::printf("    outfit_2      the second outfit to merge.\n");
    std::printf("    source_file   the mesh file with the outfit geometry. \n");
    std::printf(
        "                  Only use the base name, i.e. for \"C:/path/to/mesh.nif\" use only "
        "\"mesh.nif\"\n");
    std::printf("                  does not need to exist for this to work.\n");
    std::printf("    output_file   file to write the merged outfit osp into.\n");
    std::printf("    data_folder   folder that source_file is in.\n");
    std::printf(
        "    output_path   path to write the generated outfit meshes to. do not include the "
        "base name.\n");
    std::printf("    output_name   mesh file to write generated output meshes into.\n");
    std::printf(
        "                  example: for cuirass_0.nif and cuirass_1.nif, just put cuirass\n");
    std::printf("    display_name  name the outfit shows up in bodyslide as.\n");
}

void print_other_uses() {
    std::printf("  quorvel --list osp_file [osp_file ...]\n");
    std::printf("                     lists the outfits of each project file.\n");
    std::printf("  quorvel --help     prints this text.\n");
    std::printf("  quorvel --version  prints the version.\n");
    std::printf(
        "  quorvel --copy-data osp_1 ... display_name\n"
        "                     also copies the data files that BodySlide will look for in\n"
        "                     ShapeData/data_folder/ there.\n");
}

// What a command line asks for.
enum class Request { merge, list, help, version, usage };

struct CommandLine {
    Request request = Request::usage;
    int first_argument = 1;  // the first of the ten settings, or of the files to list
    bool copy_data = false;  // --copy-data, before the ten settings
};

// --help, --version and --list stand alone, each the first argument; the
// options of a merge stand before its ten arguments, and are read here into
// the command line. Anything else asks for the usage text.
CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine command;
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
    for (; command.first_argument < argc &&
           std::strcmp(argv[command.first_argument], "--copy-data") == 0;
         ++command.first_argument) {
        command.copy_data = true;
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

// The settings, with --copy-data one more line, and a blank line.
void echo_settings(const RunSettings& settings, bool copy_data) {
    std::printf("osp source 1:      %s\n", settings.osp_1);
    std::printf("osp source 2:      %s\n", settings.osp_2);
    std::printf("outfit 1:          %s\n", settings.outfit_1);
    std::printf("outfit 2:          %s\n", settings.outfit_2);
    std::printf("mesh file:         %s\n", settings.source_file);
    std::printf("osp output:        %s\n", settings.output_file);
    std::printf("shape data folder: %s\n", settings.data_folder);
    std::printf("mesh gen path:     %s\n", settings.output_path);
    std::printf("mesh gen name:     %s\n", settings.output_name);
    std::printf("outfit name:       %s\n", settings.display_name);
    if (copy_data) {
        std::printf("data files:        copied into ShapeData/%s/ (--copy-data)\n",
                    settings.data_folder);
    }
    std::printf("\n");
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
            std::printf("%s must not be empty\n", name);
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

// Tells why the document of the file called `file` is no project of
// version 1, as `failure` says.
void print_root_failure(const Failure& failure, const char* file) {
    switch (failure.kind) {
        case Failure::Kind::no_root:
            std::printf("No SliderSetInfo tag in %s\n", file);
            return;
        case Failure::Kind::no_version:
            std::printf("%s has no SliderSetInfo version\n", file);
            return;
        case Failure::Kind::unsupported_version:
            std::printf("%s has unsupported SliderSetInfo version (version is %s)\n", file,
                        printable(failure.detail.c_str()).c_str());
            return;
        default:
            break;
    }
    throw std::logic_error("a project's root failed without saying why");
}

// Tells why a stage of the run failed, in one message for each kind: of
// osp_1, osp_2 or output_file, as `failure` says.
void print_failure(const Failure& failure, const RunSettings& settings) {
    const int input = failure.input_number;
    const std::string file = input == 0 ? "output_file" : "osp_" + std::to_string(input);
    const char* path = input == 1   ? settings.osp_1
                       : input == 2 ? settings.osp_2
                                    : settings.output_file;
    switch (failure.kind) {
        case Failure::Kind::unreadable:
            std::printf("Error loading %s (%s)\n  %s\n", file.c_str(), path,
                        failure.detail.c_str());
            return;
        case Failure::Kind::no_root:
        case Failure::Kind::no_version:
        case Failure::Kind::unsupported_version:
            print_root_failure(failure, file.c_str());
            return;
        case Failure::Kind::outfit_not_found:
            std::printf("outfit_%d (%s) not found in osp_%d (%s)\n", input,
                        input == 1 ? settings.outfit_1 : settings.outfit_2, input, path);
            return;
        case Failure::Kind::unwritable:
            std::printf("Error writing file\n  %s\n", failure.detail.c_str());
            return;
        case Failure::Kind::none:
            break;
    }
    throw std::logic_error("a stage failed without saying why");
}

// Printed, and shown at once, where another run holds the output's lock.
void say_waiting() {
    std::printf("Waiting for another run writing output_file to finish\n");
    (void)std::fflush(stdout);
}

// Prints the outfits of each of `paths`, one file after the other, with no
// banner, so that a script reads the lines alone. A file that does not load
// or is no version 1 project gets its message, naming it by its path, and the
// files after it are listed all the same.
// @return 0 where every file was listed, else 1.
int list_projects(const char* const* paths, int count) {
    int status = 0;
    for (int index = 0; index < count; ++index) {
        const char* path = paths[index];
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        std::string reason;
        if (!load_project(document, path, reason)) {
            std::printf("Error loading %s\n  %s\n", path, reason.c_str());
            status = 1;
            continue;
        }
        Failure failure;
        const tinyxml2::XMLElement* root = project_root(document, failure);
        if (root == nullptr) {
            print_root_failure(failure, path);
            status = 1;
            continue;
        }
        print_lines(outfit_list_lines(path, *root));
    }
    return status;
}

// Under the line of an outfit not found: the outfits that its file holds,
// and the closest name where one is close.
void print_outfits_of_file(const SourceOutfits& outfits, const RunSettings& settings,
                           int input_number) {
    const tinyxml2::XMLDocument& document =
        input_number == 1 ? outfits.project_1 : outfits.project_2;
    // The name is looked for only in a project of version 1.
    const tinyxml2::XMLElement& root = *document.FirstChildElement("SliderSetInfo");
    const char* outfit = input_number == 1 ? settings.outfit_1 : settings.outfit_2;
    const char* path = input_number == 1 ? settings.osp_1 : settings.osp_2;
    print_lines(missing_outfit_lines(root, outfit, path));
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
    int input_number = 1;
    for (const Source& source : sources) {
        // A set found is a child of its project's root.
        const tinyxml2::XMLElement& root = *source.set->Parent()->ToElement();
        std::string line = same_name_warning(root, source.outfit, source.path, input_number++);
        if (!line.empty()) {
            warnings.push_back(std::move(line));
        }
    }
    return warnings;
}

// The run: each stage in order, each failure an early return with its status.
int run(int argc, const char* const* argv) {
    const CommandLine command = read_command_line(argc, argv);
    if (command.request == Request::version) {
        std::printf("quorvel %s\n", QUORVEL_VERSION);
        return 0;
    }
    if (command.request == Request::list) {
        return list_projects(argv + command.first_argument, argc - command.first_argument);
    }
    std::printf("quorvel - merges two BodySlide outfits into one slider-set project\n");
    if (command.request == Request::help) {
        print_usage();
        print_other_uses();
        return 0;
    }
    if (command.request != Request::merge) {
        print_usage();
        if (any_argument_holds_a_quote(argc, argv)) {
            std::printf(
                "An argument holds a \" character: in cmd.exe a backslash before a closing quote "
                "keeps the quote and joins the next arguments to it; leave the trailing "
                "backslash off (\"meshes\\armor\" for \"meshes\\armor\\\").\n");
        }
        return 1;
    }
    const char* const* arguments = argv + command.first_argument;
    const RunSettings settings{arguments[0], arguments[1], arguments[2], arguments[3],
                               arguments[4], arguments[5], arguments[6], arguments[7],
                               arguments[8], arguments[9]};
    echo_settings(settings, command.copy_data);
    if (!check_header_settings(settings)) {
        return 1;
    }
    const std::vector<std::string> refused =
        command.copy_data ? paths_refused_for_copy(settings) : std::vector<std::string>();
    print_lines(refused);
    if (!refused.empty()) {
        return 1;
    }
    std::printf(
        "Output file \"%s\" will be written to. Type 'yes' to proceed, anything else will "
        "abort.\n",
        settings.output_file);
    // Flushed so that a prompt read through a pipe shows before the wait. A
    // prompt that cannot be shown is not answered: nothing is read or written.
    if (std::fflush(stdout) != 0) {
        return 1;
    }
    if (!read_confirmation()) {
        std::printf("Aborted\n");
        return 0;
    }

    SourceOutfits outfits;
    Failure failure;
    if (!load_source_outfits(outfits, settings, failure)) {
        print_failure(failure, settings);
        if (failure.kind == Failure::Kind::outfit_not_found) {
            print_outfits_of_file(outfits, settings, failure.input_number);
        }
        return 1;
    }
    const std::vector<std::string> name_warnings = same_name_warnings(outfits, settings);
    const MergedOutfit merged = merge_outfits(*outfits.set_1, *outfits.set_2);
    // Copied before the project is written, and removed again on every path
    // that does not write it.
    CopiedDataFiles copied;
    std::vector<std::string> data_warnings;
    std::vector<std::string> data_errors;
    if (!place_data_files(merged, settings, command.copy_data, copied, data_warnings,
                          data_errors)) {
        print_lines(data_errors);
        return 1;
    }
    if (command.copy_data) {
        std::printf("%s\n", copy_report(copied).c_str());
    }
    // A failed save is status 1 too, so that a script sees it.
    if (!build_output_project(merged, settings, say_waiting, failure)) {
        print_failure(failure, settings);
        if (copied.count() > 0) {
            std::printf("Removed the copied data files again\n");
        }
        return 1;
    }
    copied.keep();
    std::vector<std::string> warnings;
    for (const MergeWarning& warning : merge_warnings(merged)) {
        warnings.push_back(warning_text(warning));
    }
    warnings.insert(warnings.end(), data_warnings.begin(), data_warnings.end());
    std::printf("Success\n");
    // After "Success", also where both streams go to one terminal or file;
    // a failure shows in the status at the end.
    (void)std::fflush(stdout);
    print_lines(name_warnings, stderr);
    print_lines(warnings, stderr);
    return 0;
}

}  // namespace

int run_tool(int argc, const char* const* argv) {
    int status = 1;  // unless the run returns
    // Whatever is thrown ends the run here, after the unwinding has released
    // the documents and removed a temporary file: the old output stays.
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::printf("Out of memory\n");
    } catch (const std::exception& error) {
        std::printf("Unexpected error (%s)\n", error.what());
    } catch (...) {
        std::printf("Unexpected error\n");
    }
    // As jq's main does: no success unless all the output reached its place.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        status = 1;
    }
    return status;
}
