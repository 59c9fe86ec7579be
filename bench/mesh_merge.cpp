// The merge of two meshes as a process of its own, beside its floor, for
// bench/meshes.sh to time and measure with /usr/bin/time:
//   merge  reads both files, merges the second into the first
//          (merge_meshes) and writes the result (write_nif), synced to the
//          disk, as quorvel's save syncs a file
//   floor  reads both files and writes their bytes into one file of their
//          size, synced: nothing that reads both and writes a merge of
//          them can be faster
//
//   quorvel_mesh_merge merge|floor MESH_1 MESH_2 OUTPUT
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mesh/merge_meshes.h"
#include "mesh/nif_file.h"

namespace {

// Reads the whole file `path` into `bytes`.
bool read_whole(const char* path, std::string& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    bool read = std::fseek(file, 0, SEEK_END) == 0;
    const long size = read ? std::ftell(file) : -1;
    read = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (read) {
        bytes.resize(static_cast<std::size_t>(size));
        read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    return std::fclose(file) == 0 && read;
}

// Writes into `path` what `write` puts in the stream, then syncs it.
template <typename Write>
bool write_synced(const char* path, Write write) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = write(file) && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    return std::fclose(file) == 0 && written;
}

// Merges the mesh `bytes_2` into the mesh `bytes_1`, into `output`.
bool merge(const std::string& bytes_1, const std::string& bytes_2, const char* output) {
    NifFile mesh_1;
    NifFile mesh_2;
    MeshFailure failure;
    MergedMesh merged;
    return read_nif(bytes_1, mesh_1, failure) && read_nif(bytes_2, mesh_2, failure) &&
           merge_meshes(mesh_1, mesh_2, merged, failure) &&
           write_synced(output, [&](std::FILE* file) { return write_nif(merged.file, file); });
}

// Writes `bytes_1`, then `bytes_2`, into `output`.
bool write_both(const std::string& bytes_1, const std::string& bytes_2, const char* output) {
    return write_synced(output, [&](std::FILE* file) {
        return std::fwrite(bytes_1.data(), 1, bytes_1.size(), file) == bytes_1.size() &&
               std::fwrite(bytes_2.data(), 1, bytes_2.size(), file) == bytes_2.size();
    });
}

}  // namespace

int main(int argc, char** argv) {
    const bool merging = argc == 5 && std::strcmp(argv[1], "merge") == 0;
    if (argc != 5 || (!merging && std::strcmp(argv[1], "floor") != 0)) {
        std::fprintf(stderr, "usage: %s merge|floor MESH_1 MESH_2 OUTPUT\n", argv[0]);
        return 2;
    }
    std::string bytes_1;
    std::string bytes_2;
    if (!read_whole(argv[2], bytes_1) || !read_whole(argv[3], bytes_2)) {
        return 1;
    }
    const bool done =
        merging ? merge(bytes_1, bytes_2, argv[4]) : write_both(bytes_1, bytes_2, argv[4]);
    return done ? 0 : 1;
}
