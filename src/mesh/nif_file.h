// A NIF file of the games BodySlide builds outfits for, as its parts: the
// header, the blocks as byte ranges, the footer. Read from bytes and written
// back to the same bytes; what the blocks hold is block_layout.h's.
//
// The file is NIF 20.2.0.7, little-endian, user version 12, with the
// Bethesda stream of one game: Skyrim (83), Skyrim Special Edition and VR
// (100), Fallout 4 (130 to 139).
#ifndef QUORVEL_MESH_NIF_FILE_H
#define QUORVEL_MESH_NIF_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/mesh_failure.h"

constexpr std::uint32_t nif_version_20_2_0_7 = 0x14020007;
constexpr std::uint32_t bethesda_user_version = 12;
constexpr std::uint32_t skyrim_stream = 83;
constexpr std::uint32_t skyrim_se_stream = 100;
constexpr std::uint32_t first_fallout4_stream = 130;
constexpr std::uint32_t last_fallout4_stream = 139;

// The header as the file holds it, each part kept so that it is written back
// byte for byte.
struct NifHeader {
    std::string version_line;  // "Gamebryo File Format, Version 20.2.0.7", without its line feed
    std::uint32_t version = nif_version_20_2_0_7;
    std::uint8_t endianness = 1;  // 1: little-endian
    std::uint32_t user_version = bethesda_user_version;
    std::uint32_t stream = 0;  // the Bethesda stream: the game
    // The export strings, each as stored after its length byte (a
    // terminating NUL included where the file has one): the author, the
    // process and the export script always, the maximum file path in stream
    // 130 only. `unknown` stands after the author in the streams after 130.
    std::string author;
    std::uint32_t unknown = 0;
    std::string process_script;
    std::string export_script;
    std::string max_filepath;
    std::vector<std::string> block_types;
    std::vector<std::string> strings;  // the string table, which blocks index
    std::uint32_t max_string_length = 0;
    std::vector<std::uint32_t> groups;
};

// One block: its type (an index into NifHeader::block_types) and its bytes,
// which are either a range of the bytes read (`source`) or its own.
struct NifBlock {
    std::uint16_t type = 0;
    std::string_view source;
    std::string own;
    bool owned = false;

    [[nodiscard]] std::string_view bytes() const { return owned ? std::string_view(own) : source; }
};

// A whole file. A file that read_nif made views into the bytes it was read
// from, which must outlive it.
struct NifFile {
    NifHeader header;
    std::vector<NifBlock> blocks;
    std::vector<std::int32_t> roots;  // the footer: the root blocks, the first the scene's

    [[nodiscard]] std::string_view type_of(std::uint32_t block) const {
        return header.block_types[blocks[block].type];
    }
};

// Reads the NIF file `bytes` into `file`, whose blocks then view into
// `bytes`. Checks the header, every block of a known layout (block_layout.h:
// its fields fill its size, its references and string indices are in
// range), that the blocks and the footer end the file exactly, and that the
// footer's first root is a node. A pure function on bytes: it reads nothing
// else and keeps no state.
// @return false, with `failure` set (all but `mesh`), when the file is not
// one of the games here or does not hold together.
bool read_nif(std::string_view bytes, NifFile& file, MeshFailure& failure);

// The bytes of `file`: its header, with the block count and sizes of its
// blocks, the blocks, the footer.
std::string nif_bytes(const NifFile& file);

// The bytes of `file` (nif_bytes) as pieces in order, with no copy of the
// whole: the header, made into `header`, each block's bytes, and the
// footer, made into `footer`. The pieces view those two, `file`'s own
// bytes and what its blocks view.
std::vector<std::string_view> nif_pieces(const NifFile& file, std::string& header,
                                         std::string& footer);

// Writes the bytes of `file` (nif_pieces) to `stream`, block by block, so
// that no second copy of the whole file is made: for a tool or a test that
// writes a mesh to a stream (the program places nif_pieces).
// @return false when a write failed; the stream's error flag says so too.
bool write_nif(const NifFile& file, std::FILE* stream);

#endif  // QUORVEL_MESH_NIF_FILE_H
