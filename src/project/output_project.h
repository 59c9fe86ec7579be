// The output stage: the merged outfit put into the output project, and the
// project written to disk.
#ifndef QUORVEL_PROJECT_OUTPUT_PROJECT_H
#define QUORVEL_PROJECT_OUTPUT_PROJECT_H

#include <functional>

#include "project/failure.h"
#include "project/merge.h"
#include "project/run_settings.h"

// Puts the merged outfit `merged` (merge_outfits), named
// `settings.display_name`, with the header elements of the run settings, and
// writes it to `settings.output_file`, replacing that file only with a
// complete one. Its shapes and sliders are printed from the source sets,
// which are only read, as deep copies of them would print. Where the file
// is already a project (it loads and has a SliderSetInfo root), the outfit
// goes into it, in place of its last set of that name or after its last
// child, and everything else of it stays; any other file gets a new project
// of that outfit alone. The outfit generates weights (GenWeights "true")
// unless neither source set does ("false"). Where another run holds the
// output file, `before_waiting` is called once before the wait.
// @return true when the file was written; or false, with `failure` set (its
// file output_file): unreadable where the existing file cannot be read or
// holds more than the XML library reads, a fault of the root where it is not
// a project of version 1, unwritable where the new file cannot be written.
bool build_output_project(const MergedOutfit& merged, const RunSettings& settings,
                          const std::function<void()>& before_waiting, Failure& failure);

#endif  // QUORVEL_PROJECT_OUTPUT_PROJECT_H
