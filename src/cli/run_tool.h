// The tool's front end: console dialogue and the order of a run's stages.
#ifndef QUORVEL_CLI_RUN_TOOL_H
#define QUORVEL_CLI_RUN_TOOL_H

#include "cli/console_window.h"

// Runs the tool on its ten positional arguments (`argc` counts the program's
// name too), asking on standard input for confirmation first. Every message
// goes to standard output, the warning lines after a merge to standard error.
// A single argument --version prints "quorvel VERSION", --help the usage
// text, each with status 0; --list and one or more project files print the
// outfits of each file, without the banner, and read no standard input.
// --copy-data before the ten arguments also copies the data files that the
// merged outfit reads from its own folder into ShapeData/<data_folder>/ of
// the output's BodySlide folder before the project is written
// (copy_data_files.h); without it, where the output stands in a BodySlide
// folder, the files not in place are warned of.
// Started from Explorer (`started`, which main() decides), no argument gets
// the usage text and the ways to give the arguments; existing .osp and .xml
// files alone (dropped on the program) are listed as --list lists them, and
// the command line that merges their first two outfits follows. The wait
// for Enter is the caller's.
// @return the exit status: 0 for a merged project, a declined run, --help,
// --version and a list of files that all loaded; 1 for the usage text and
// for every failure a stage hands up (each printed from messages.def), for
// memory that ran out or any other exception (caught here, after the
// unwinding), and for standard output that could not be written.
// It sets up nothing of the process: main() does (the signals, the
// terminate and new handlers).
int run_tool(int argc, const char* const* argv, Started started);

#endif  // QUORVEL_CLI_RUN_TOOL_H
