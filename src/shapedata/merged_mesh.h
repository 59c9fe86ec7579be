// The merged outfit's mesh in the output's BodySlide folder (--mesh): the
// two outfits' meshes read where BodySlide reads them
// (SliderSet::GetInputFileName: ShapeData/<DataFolder>/<SourceFile> of each
// project's own layout), merged (merge_meshes.h), and entered in the files
// written beside the project.
#ifndef QUORVEL_SHAPEDATA_MERGED_MESH_H
#define QUORVEL_SHAPEDATA_MERGED_MESH_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "mesh/mesh_failure.h"
#include "project/merge.h"
#include "project/run_settings.h"
#include "shapedata/copy_data_files.h"

struct MeshReport {
    enum class Refusal {
        none,
        no_mesh_named,  // `outfit`'s project names no SourceFile or DataFolder
        not_found,      // `outfit`'s mesh is not where BodySlide looks: `fault`
        unreadable,     // it cannot be read: `fault`
        unmergeable,    // it cannot be read as a mesh, or merged: `failure`
        own_mesh,       // the merged mesh's place is `outfit`'s own mesh
        taken,          // another file stands at `target`, not quorvel's own for this merge
    };
    Refusal refusal = Refusal::none;
    Outfit outfit = Outfit::first;
    FileFault fault;
    MeshFailure failure;
    std::string meshes[2];  // each outfit's mesh, where found
    std::string target;     // ShapeData/<data_folder>/<source_file> of the output's layout
    std::size_t shapes_of[2] = {0, 0};
    std::vector<MeshWarning> warnings;
};

// For a run that makes no mesh: the record's entry of quorvel's own earlier
// mesh for this merge, at ShapeData/<data_folder>/<source_file>, stays.
void keep_recorded_mesh(const RunSettings& settings, LayoutWrites& writes);

// Reads each outfit's mesh, merges them and enters the merged mesh in
// `writes` (which holds the output's layout and record: check_data_files_of)
// at `report.target`: a new file, or in place of quorvel's own earlier mesh
// for this merge (the record); the same bytes there already are left. A new
// mesh gets the mode bits of mesh 1.
// @return false, with `report.refusal` set, where the merged mesh cannot be
// made or put there; nothing is entered then.
bool prepare_merged_mesh(const MergedOutfit& merged, const RunSettings& settings,
                         LayoutWrites& writes, MeshReport& report);

#endif  // QUORVEL_SHAPEDATA_MERGED_MESH_H
