// Reading, merging and placing the merged outfit's mesh.
#include "merged_mesh.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>

#include "mesh/merge_meshes.h"
#include "mesh/nif_file.h"
#include "project/ascii_case.h"
#include "project/path_parts.h"

namespace {

// Where BodySlide looks for `outfit`'s mesh, found in any case.
// @return false, with `report` saying why, where it is not there or cannot
// be read into `bytes`.
bool read_mesh_of(const MergedOutfit& merged, Outfit outfit, const RunSettings& settings,
                  const FileSystemView& view, std::string& bytes, MeshReport& report) {
    report.outfit = outfit;
    const SourceOutfit& source = merged.source(outfit);
    const char* project = outfit == Outfit::first ? settings.osp_1 : settings.osp_2;
    const std::optional<std::string> layout = bodyslide_folder_of(project);
    if (source.source_file == nullptr || source.data_folder == nullptr || !layout) {
        report.refusal = MeshReport::Refusal::no_mesh_named;
        return false;
    }
    const std::string relative =
        normal_path(std::string("ShapeData/") + source.data_folder + "/" + source.source_file);
    const std::optional<std::string> found = find_in_any_case(view, *layout, relative);
    if (!found || !view.regular_file_size(*found)) {
        report.refusal = MeshReport::Refusal::not_found;
        report.fault = {*layout + "/" + relative, Reason{}};
        return false;
    }
    report.meshes[index_of(outfit)] = *found;
    if (!view.read(*found, bytes, report.fault.reason)) {
        report.refusal = MeshReport::Refusal::unreadable;
        report.fault.path = *found;
        return false;
    }
    return true;
}

// The merged mesh and all that its pieces view: both meshes' bytes, read
// into it, their files, and the merge.
struct MergedMeshBytes {
    std::string read[2];
    NifFile files[2];
    MergedMesh mesh;
    std::string header;
    std::string footer;
};

// Whether `bytes` are `pieces` in turn.
bool same_bytes(std::string_view bytes, const std::vector<std::string_view>& pieces) {
    for (const std::string_view piece : pieces) {
        if (bytes.compare(0, piece.size(), piece) != 0) {
            return false;
        }
        bytes.remove_prefix(piece.size());
    }
    return bytes.empty();
}

}  // namespace

void keep_recorded_mesh(const RunSettings& settings, LayoutWrites& writes) {
    writes.keep_if_recorded(
        path_in_any_case(DiskView(), writes.target_folder, settings.source_file));
}

bool prepare_merged_mesh(const MergedOutfit& merged, const RunSettings& settings,
                         LayoutWrites& writes, MeshReport& report) {
    const DiskView disk;
    constexpr Outfit both[] = {Outfit::first, Outfit::second};
    // Kept while the mesh is written, as a list of pieces of it: the whole
    // is never copied.
    const auto made = std::make_shared<MergedMeshBytes>();
    std::string(&bytes)[2] = made->read;
    if (!std::all_of(std::begin(both), std::end(both), [&](Outfit outfit) {
            return read_mesh_of(merged, outfit, settings, disk, bytes[index_of(outfit)], report);
        })) {
        return false;
    }
    report.target = path_in_any_case(disk, writes.target_folder, settings.source_file);
    const Outfit* const own_mesh =
        std::find_if(std::begin(both), std::end(both), [&report](Outfit outfit) {
            return lower_ascii(report.target) == lower_ascii(report.meshes[index_of(outfit)]);
        });
    if (own_mesh != std::end(both)) {
        report.outfit = *own_mesh;
        report.refusal = MeshReport::Refusal::own_mesh;
        return false;
    }
    NifFile(&files)[2] = made->files;
    const Outfit* const unread = std::find_if(std::begin(both), std::end(both), [&](Outfit outfit) {
        return !read_nif(bytes[index_of(outfit)], files[index_of(outfit)], report.failure);
    });
    if (unread != std::end(both)) {
        report.failure.mesh = *unread;
        report.outfit = *unread;
        report.refusal = MeshReport::Refusal::unmergeable;
        return false;
    }
    MergedMesh& mesh = made->mesh;
    if (!merge_meshes(files[0], files[1], mesh, report.failure)) {
        report.outfit = report.failure.mesh;
        report.refusal = MeshReport::Refusal::unmergeable;
        return false;
    }
    report.shapes_of[0] = mesh.shapes_of_first;
    report.shapes_of[1] = mesh.shapes_of_second;
    report.warnings = std::move(mesh.warnings);
    std::vector<std::string_view> pieces = nif_pieces(mesh.file, made->header, made->footer);
    // What stands at the place now: nothing, the same bytes, quorvel's own
    // earlier mesh for this merge, or another file, which is never replaced.
    const bool there = disk.regular_file_size(report.target).has_value();
    if (there) {
        std::string existing;
        Reason reason;
        if (!disk.read(report.target, existing, reason)) {
            report.refusal = MeshReport::Refusal::unreadable;
            report.fault = {report.target, reason};
            return false;
        }
        if (same_bytes(existing, pieces)) {
            writes.keep_if_recorded(report.target);
            return true;
        }
        Owner owner = Owner::unknown;
        const OwnFiles own{writes.record, writes.merge, writes.layout};
        FileFault fault;
        if (!owner_of(own, disk, report.target, owner, fault) || owner != Owner::this_merge) {
            report.refusal = MeshReport::Refusal::taken;
            return false;
        }
    }
    writes.files.push_back(
        FileToPlace{report.target, {}, {}, report.meshes[0], there, std::move(pieces), made});
    return true;
}
