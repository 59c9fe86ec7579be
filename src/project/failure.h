// Why a stage of a run failed: what the stages below run_tool hand up for it
// to word, in place of printing it themselves.
#ifndef QUORVEL_PROJECT_FAILURE_H
#define QUORVEL_PROJECT_FAILURE_H

#include <string>
#include <utility>

#include "project/outfit.h"

// The project files of a run.
enum class ProjectFile : unsigned char { osp_1, osp_2, output_file };

constexpr ProjectFile input_file(Outfit outfit) {
    return outfit == Outfit::first ? ProjectFile::osp_1 : ProjectFile::osp_2;
}

// Why a file could not be read or written.
struct Reason {
    enum class Kind {
        none,
        // `words`: the system's words for the call that failed, or the save's
        // own (ReplacementFile::error()).
        system,
        // `xml_error`, a tinyxml2::XMLError other than a failed read, at
        // `line` (0 for XML_ERROR_EMPTY_DOCUMENT, which has none).
        xml,
        nul_before_xml,      // at `line`: the XML library reads no XML before it
        nul_inside_xml,      // at `line`: the file ends there, inside the XML, for the library
        nul_loses_the_rest,  // at `line`: the rest of a file to write back would be lost
        reference_to_nul,    // at `line`: &#0; ends a text or value for the library
        stray_end_tag,       // an end tag at the top level closes no element
        too_large,           // more bytes than most_project_bytes (project_document.h)
        exists_already,      // a folder to make was made meanwhile
        appeared_meanwhile,  // a file took a name that named nothing a moment before
        damaged_record,      // at `line`: quorvel's record of the files it wrote is damaged
    };

    Kind kind = Kind::none;
    int line = 0;
    int xml_error = 0;
    std::string words;

    static Reason system(std::string words) { return {Kind::system, 0, 0, std::move(words)}; }
    static Reason at_line(Kind kind, int line) { return {kind, line, 0, {}}; }
};

struct Failure {
    enum class Kind {
        none,
        unreadable,           // the file cannot be opened or read, or is not well-formed XML
        no_root,              // no SliderSetInfo root
        no_version,           // a root without a version
        unsupported_version,  // a version other than "1": `version`
        outfit_not_found,     // no SliderSet of the outfit's name
        unwritable,           // the output file cannot be written
    };

    Kind kind = Kind::none;
    ProjectFile file = ProjectFile::output_file;
    Reason reason;        // unreadable, unwritable
    std::string version;  // unsupported_version: as the file gives it
};

#endif  // QUORVEL_PROJECT_FAILURE_H
