// The floor of a merge of two meshes, as a process of its own, for
// bench/meshes.sh to time and measure with /usr/bin/time beside quorvel
// --mesh: reads both files and writes their bytes into one file of their
// size, synced to the disk as quorvel's files are: nothing that reads both
// and writes a merge of them can be faster.
//
//   quorvel_mesh_floor MESH_1 MESH_2 OUTPUT
#include <unistd.h>

#include <cstdio>
#include <string>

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

// Writes `bytes_1`, then `bytes_2`, into `path`, synced.
bool write_both(const std::string& bytes_1, const std::string& bytes_2, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes_1.data(), 1, bytes_1.size(), file) == bytes_1.size() &&
                         std::fwrite(bytes_2.data(), 1, bytes_2.size(), file) == bytes_2.size() &&
                         std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MESH_1 MESH_2 OUTPUT\n", argv[0]);
        return 2;
    }
    std::string bytes_1;
    std::string bytes_2;
    return read_whole(argv[1], bytes_1) && read_whole(argv[2], bytes_2) &&
                   write_both(bytes_1, bytes_2, argv[3])
               ? 0
               : 1;
}
