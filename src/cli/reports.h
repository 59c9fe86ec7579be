// What the library's values say to the modder, in the messages of
// messages.def: run_tool prints them, and the tests read them.
#ifndef QUORVEL_CLI_REPORTS_H
#define QUORVEL_CLI_REPORTS_H

#include <string>

#include "project/merge_warnings.h"

// The warning line of `warning`.
std::string warning_text(const MergeWarning& warning);

#endif  // QUORVEL_CLI_REPORTS_H
