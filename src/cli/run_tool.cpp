#include "run_tool.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cli/version.h"
#include "project/project.h"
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
    std::printf("  quorvel --help     prints this text.\n");
    std::printf("  quorvel --version  prints the version.\n");
    std::printf(
        "  quorvel --copy-data osp_1 ... display_name\n"
        "                     also copies the data files that BodySlide will look for in\n"
        "                     ShapeData/data_folder/ there.\n");
}

// The options before the ten arguments.
struct RunOptions {
    bool copy_data = false;  // --copy-data
};

// Reads the options that stand before the arguments.
// @return the position of the first argument after them.
int read_options(int argc, const char* const* argv, RunOptions& options) {
    int at = 1;
    for (; at < argc && std::strcmp(argv[at], "--copy-data") == 0; ++at) {
        options.copy_data = true;
    }
    return at;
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

void echo_settings(const RunSettings& settings) {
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
// pointer there: it fails at every start from then on. The XML library keeps
// no text of white space alone, so that is missing too. Prints one line for
// each such setting, in argument order.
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

// The run: each stage in order, each failure an early return with its status.
int run(int argc, const char* const* argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quorvel %s\n", QUORVEL_VERSION);
        return 0;
    }
    std::printf("quorvel - merges two BodySlide outfits into one slider-set project\n");
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_usage();
        print_other_uses();
        return 0;
    }
    RunOptions options;
    const int first = read_options(argc, argv, options);
    if (argc - first != 10) {
        print_usage();
        if (any_argument_holds_a_quote(argc, argv)) {
            std::printf(
                "An argument holds a \" character: in cmd.exe a backslash before a closing quote "
                "keeps the quote and joins the next arguments to it; leave the trailing "
                "backslash off (\"meshes\\armor\" for \"meshes\\armor\\\").\n");
        }
        return 1;
    }
    const char* const* arguments = argv + first;
    const RunSettings settings{arguments[0], arguments[1], arguments[2], arguments[3],
                               arguments[4], arguments[5], arguments[6], arguments[7],
                               arguments[8], arguments[9]};
    echo_settings(settings);
    if (options.copy_data) {
        std::printf("data files:        copied into ShapeData/%s/ (--copy-data)\n",
                    settings.data_folder);
    }
    std::printf("\n");
    if (!check_header_settings(settings)) {
        return 1;
    }
    if (options.copy_data) {
        const std::vector<std::string> refused = paths_refused_for_copy(settings);
        for (const std::string& line : refused) {
            std::printf("%s\n", line.c_str());
        }
        if (!refused.empty()) {
            return 1;
        }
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
    if (!load_source_outfits(outfits, settings)) {
        return 1;
    }
    // Copied before the project is written, and removed again on every path
    // that does not write it.
    CopiedDataFiles copied;
    std::vector<std::string> data_warnings;
    std::vector<std::string> data_errors;
    if (!place_data_files(*outfits.set_1, *outfits.set_2, settings, options.copy_data, copied,
                          data_warnings, data_errors)) {
        for (const std::string& line : data_errors) {
            std::printf("%s\n", line.c_str());
        }
        return 1;
    }
    if (options.copy_data) {
        std::printf("%s\n", copy_report(copied).c_str());
    }
    // A failed save is status 1 too, so that a script sees it.
    std::vector<std::string> warnings;
    if (!build_output_project(*outfits.set_1, *outfits.set_2, settings, &warnings)) {
        if (copied.count() > 0) {
            std::printf("Removed the copied data files again\n");
        }
        return 1;
    }
    copied.keep();
    warnings.insert(warnings.end(), data_warnings.begin(), data_warnings.end());
    // After "Success", also where both streams go to one terminal or file;
    // a failure shows in the status at the end.
    (void)std::fflush(stdout);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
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
