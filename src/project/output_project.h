// The output stage: the merged outfit put into the output project, and the
// project written to disk.
#ifndef QUORVEL_PROJECT_OUTPUT_PROJECT_H
#define QUORVEL_PROJECT_OUTPUT_PROJECT_H

#include <functional>
#include <memory>

#include "project/failure.h"
#include "project/merge.h"
#include "project/run_settings.h"

// The project file that a merged outfit goes into, opened, locked and read:
// runs that write one file take turns from its opening until it goes.
class OutputProject {
public:
    OutputProject();
    ~OutputProject();
    OutputProject(const OutputProject&) = delete;
    OutputProject& operator=(const OutputProject&) = delete;

    struct State;

private:
    friend bool open_output_project(OutputProject& output, const RunSettings& settings,
                                    const std::function<void()>& before_waiting, Failure& failure);
    friend bool save_output_project(OutputProject& output_project, const MergedOutfit& merged,
                                    const RunSettings& settings, Failure& failure);
    std::unique_ptr<State> state_;
};

// Opens `settings.output_file` into `output`, taking the lock that runs
// writing it take turns by (where another run holds it, `before_waiting` is
// called once before the wait), and reads the project it holds. Where the
// file is already a project (it loads and has a SliderSetInfo root), the
// merged outfit is to go into it, in place of its last set named
// `settings.display_name` or after its last child, and everything else of it
// stays; any other file gets a new project of that outfit alone.
// @return true; or false, with `failure` set (its file output_file):
// unreadable where the existing file cannot be read or holds more than the
// XML library reads, a fault of the root where it is not a project of version
// 1, unwritable where this user may not write it.
bool open_output_project(OutputProject& output, const RunSettings& settings,
                         const std::function<void()>& before_waiting, Failure& failure);

// Puts the merged outfit `merged` (merge_outfits) into `output`, named
// `settings.display_name`, with the header elements of the run settings, and
// writes the project, replacing the file only with a complete one. Its shapes
// and sliders are printed from the source sets, which are only read, as deep
// copies of them would print. The outfit generates weights (GenWeights
// "true") unless neither source set does ("false").
// @return true when the file was written; or false, with `failure` set
// (unwritable, its file output_file).
bool save_output_project(OutputProject& output_project, const MergedOutfit& merged,
                         const RunSettings& settings, Failure& failure);

// open_output_project, then save_output_project.
bool build_output_project(const MergedOutfit& merged, const RunSettings& settings,
                          const std::function<void()>& before_waiting, Failure& failure);

#endif  // QUORVEL_PROJECT_OUTPUT_PROJECT_H
