// Why a stage of a run failed: what the stages below run_tool hand up for it
// to tell, in place of printing it themselves.
#ifndef QUORVEL_PROJECT_FAILURE_H
#define QUORVEL_PROJECT_FAILURE_H

#include <string>

struct Failure {
    enum class Kind {
        none,
        unreadable,           // the file cannot be opened or read, or is not well-formed XML
        no_root,              // no SliderSetInfo root
        no_version,           // a root without a version
        unsupported_version,  // a version other than "1"
        outfit_not_found,     // no SliderSet of the outfit's name
        unwritable,           // the output file cannot be written
    };

    Kind kind = Kind::none;
    // The file: 1 for osp_1, 2 for osp_2, 0 for output_file.
    int input_number = 0;
    // Why a file cannot be read or written (the system's words, or the line
    // and what is wrong there), or the version found; as the file gives it,
    // not yet printable.
    std::string detail;
};

#endif  // QUORVEL_PROJECT_FAILURE_H
