// The real meshes beside the repository (QUORVEL_REAL_NIF_DIR, whose README
// says what each holds), for the tests that read them; those tests skip
// where the folder is absent.
#ifndef QUORVEL_TESTS_MESH_REAL_MESHES_H
#define QUORVEL_TESTS_MESH_REAL_MESHES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/nif_file.h"
#include "support/test_support.h"

namespace real_meshes {

// The files of the games here, each of which reads and writes back as it is.
inline std::vector<std::string> supported() {
    return {"TestNifFile_Animated_LE.nif",
            "TestNifFile_Furniture_Col_SE.nif",
            "TestNifFile_Optimize_Dynamic_LE_to_SE.nif",
            "TestNifFile_Optimize_LE_to_SE.nif",
            "TestNifFile_Skinned_Dynamic_SE.nif",
            "TestNifFile_Skinned_FO4.nif",
            "TestNifFile_Skinned_NoNiSkinDataWeights.nif",
            "TestNifFile_Skinned_SE.nif",
            "TestNifFile_Static_FO4.nif",
            "TestNifFile_Static_FO4_139.nif",
            "TestNifFile_Static_SE.nif"};
}

inline std::filesystem::path path_of(const std::string& name) {
    return std::filesystem::path(QUORVEL_REAL_NIF_DIR) / name;
}

// Why a test of `name` cannot run, or empty where it can.
inline std::string missing(const std::string& name) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path_of(name), error)) {
        return {};
    }
    return "no real mesh " + name +
           " in " QUORVEL_REAL_NIF_DIR ": the meshes are kept beside the repository, not in it";
}

// A file read into `file`, which views `bytes`: neither is copied or
// moved, as the views would not follow.
struct Mesh {
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    std::string bytes;
    NifFile file;
};

// Reads the real file `name` into `mesh`, failing the test where it is
// there but does not read.
// @return why it is not there, or empty.
inline std::string load(const std::string& name, Mesh& mesh) {
    std::string why_not = missing(name);
    if (why_not.empty()) {
        mesh.bytes = test_support::read_file(path_of(name));
        MeshFailure failure;
        EXPECT_TRUE(read_nif(mesh.bytes, mesh.file, failure))
            << name << ": " << static_cast<int>(failure.kind) << " at " << failure.block;
    }
    return why_not;
}

// Writes `edited` out and reads it back into `mesh`, as a file that read_nif
// accepts.
inline void reread(const NifFile& edited, Mesh& mesh) {
    mesh.bytes = nif_bytes(edited);
    MeshFailure failure;
    EXPECT_TRUE(read_nif(mesh.bytes, mesh.file, failure))
        << static_cast<int>(failure.kind) << " at " << failure.block;
}

// Checks that read_nif refuses `bytes` with a failure of `kind`, at the
// block `block` of type `block_type`, with `detail`.
inline void expect_refused(std::string_view bytes, MeshFailure::Kind kind, std::uint32_t block,
                           const std::string& block_type, std::uint64_t detail) {
    NifFile file;
    MeshFailure failure;
    EXPECT_FALSE(read_nif(bytes, file, failure));
    EXPECT_EQ(failure.kind, kind);
    EXPECT_EQ(failure.block, block);
    EXPECT_EQ(failure.block_type, block_type);
    EXPECT_EQ(failure.detail, detail);
}

}  // namespace real_meshes

#endif  // QUORVEL_TESTS_MESH_REAL_MESHES_H
