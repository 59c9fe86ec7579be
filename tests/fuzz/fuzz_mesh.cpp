// Fuzz target of the meshes: each input is a NIF file, read as the tool
// reads a mesh (read_nif), then, where it reads, written back and merged as
// the tool merges two outfits' meshes (merge_meshes).
//
// Invariants, checked on every input: no crash, leak or sanitizer report; a
// refused read or merge says why; where the input reads, its bytes written
// back, by nif_bytes and by write_nif, are the input; merged with itself it
// comes out as the input; merged with a mesh made from numbers
// (tools/meshgen) of its game, in both orders, into a file that reads
// back, and always where the input is mesh 1 (the made mesh's shapes are
// copied into it); with one of another game refused as such.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "mesh/merge_meshes.h"
#include "mesh/nif_file.h"
#include "meshgen/make_nif.h"
#include "meshgen/mesh_recipe.h"

namespace {

// Ends the run, as a finding, where `invariant` does not hold.
void check(bool invariant) {
    if (!invariant) {
        std::abort();
    }
}

// A mesh made from numbers, kept with the bytes it was read from.
struct MadeMesh {
    std::string bytes;
    NifFile file;
};

// A tube skinned to two bones, named so that no seed has its names.
MadeMesh made_mesh(MeshGame game) {
    MeshRecipe recipe;
    recipe.game = game;
    recipe.bones = {{"Fuzz Bone Low", {0, 0, 0}}, {"Fuzz Bone High", {0, 0, 20}}};
    ShapeRecipe tube;
    tube.name = "Fuzz Tube";
    tube.columns = 5;
    tube.rows = 3;
    tube.height = 20;
    tube.bones = {"Fuzz Bone Low", "Fuzz Bone High"};
    tube.textures = {"textures\\fuzz.dds"};
    tube.body_parts = {32, 34};
    recipe.shapes = {tube};
    MadeMesh made;
    made.bytes = make_nif(recipe);
    MeshFailure failure;
    check(read_nif(made.bytes, made.file, failure));
    return made;
}

// The made meshes of each game, made once.
const MadeMesh& made_skyrim() {
    static const MadeMesh mesh = made_mesh(MeshGame::skyrim);
    return mesh;
}

const MadeMesh& made_skyrim_se() {
    static const MadeMesh mesh = made_mesh(MeshGame::skyrim_se);
    return mesh;
}

// The bytes of `file` as write_nif writes them into a stream.
std::string written(const NifFile& file) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::tmpfile(), &std::fclose);
    check(stream != nullptr && write_nif(file, stream.get()) && std::fflush(stream.get()) == 0);
    std::rewind(stream.get());
    std::string bytes;
    char buffer[65536];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0;) {
        bytes.append(buffer, read);
    }
    return bytes;
}

// Merges `second` into `first`; where it merges, the result reads back.
bool merge_reads_back(const NifFile& first, const NifFile& second) {
    MergedMesh merged;
    MeshFailure failure;
    if (!merge_meshes(first, second, merged, failure)) {
        check(failure.kind != MeshFailure::Kind::none);
        return false;
    }
    const std::string bytes = nif_bytes(merged.file);
    NifFile reread;
    check(read_nif(bytes, reread, failure));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    made_skyrim();
    made_skyrim_se();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    NifFile file;
    MeshFailure failure;
    if (!read_nif(input, file, failure)) {
        check(failure.kind != MeshFailure::Kind::none);
        return 0;
    }
    check(nif_bytes(file) == input);
    check(written(file) == input);

    MergedMesh itself;
    check(merge_meshes(file, file, itself, failure));
    check(nif_bytes(itself.file) == input);

    const std::uint32_t stream = file.header.stream;
    for (const MadeMesh* made : {&made_skyrim(), &made_skyrim_se()}) {
        if (made->file.header.stream == stream) {
            check(merge_reads_back(file, made->file));
            merge_reads_back(made->file, file);
        } else {
            MergedMesh merged;
            check(!merge_meshes(file, made->file, merged, failure) &&
                  failure.kind == MeshFailure::Kind::different_games);
        }
    }
    return 0;
}
