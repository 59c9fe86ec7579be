#include "mesh/nif_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/block_layout.h"
#include "mesh/nif_bytes.h"

namespace {

constexpr std::string_view gamebryo_line = "Gamebryo File Format, Version ";
constexpr std::string_view netimmerse_line = "NetImmerse File Format, Version ";
constexpr std::string_view supported_version_line = "Gamebryo File Format, Version 20.2.0.7";
// nifly reads the version line into a buffer of this size.
constexpr std::size_t longest_version_line = 128;

// Reads the file from its start; a read past the end marks the cursor and
// yields zeros, so that the header is read to its end before any check.
struct Cursor {
    std::string_view bytes;
    std::size_t at = 0;
    bool past_end = false;

    [[nodiscard]] std::size_t left() const { return bytes.size() - at; }

    std::uint64_t number(std::size_t size) {
        if (past_end || left() < size) {
            past_end = true;
            return 0;
        }
        const std::uint64_t value = little_endian_at(bytes, at, size);
        at += size;
        return value;
    }

    std::uint32_t u32() { return static_cast<std::uint32_t>(number(4)); }

    std::string_view take(std::uint64_t count) {
        if (past_end || left() < count) {
            past_end = true;
            return {};
        }
        const std::string_view taken = bytes.substr(at, static_cast<std::size_t>(count));
        at += static_cast<std::size_t>(count);
        return taken;
    }

    // Whether `count` items of at least `smallest` bytes each can still
    // follow: a count beyond that is a file cut short (or not a count at
    // all), and nothing is made for it.
    bool room_for(std::uint64_t count, std::size_t smallest) {
        if (past_end || count > left() / smallest) {
            past_end = true;
            return false;
        }
        return true;
    }
};

// Fills `numbers` with numbers of `size` bytes each, read in order.
template <typename Number>
void read_numbers(Cursor& cursor, std::vector<Number>& numbers, std::size_t size) {
    std::generate(numbers.begin(), numbers.end(),
                  [&cursor, size] { return static_cast<Number>(cursor.number(size)); });
}

// A short string of the header: its length in one byte, then its bytes.
std::string short_string(Cursor& cursor) {
    const auto length = static_cast<std::size_t>(cursor.number(1));
    return std::string(cursor.take(length));
}

// A string of the block types or the string table: its length in four
// bytes, then its bytes.
std::string sized_string(Cursor& cursor) {
    const std::uint32_t length = cursor.u32();
    return std::string(cursor.take(length));
}

// The version that a version line names after "Version ", as 0xAABBCCDD
// for A.B.C.D; 0 where it names none.
std::uint32_t version_in_line(std::string_view text) {
    std::uint32_t version = 0;
    int parts = 0;
    std::size_t at = 0;
    while (parts < 4 && at < text.size()) {
        unsigned part = 0;
        bool digits = false;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && part <= 255) {
            part = part * 10 + static_cast<unsigned>(text[at] - '0');
            digits = true;
            ++at;
        }
        if (!digits || part > 255) {
            return 0;
        }
        version |= part << (8 * (3 - parts));
        ++parts;
        if (at < text.size() && text[at] == '.') {
            ++at;
        } else {
            break;
        }
    }
    return parts >= 2 ? version : 0;
}

bool supported_stream(std::uint32_t stream) {
    return stream == skyrim_stream || stream == skyrim_se_stream ||
           (stream >= first_fallout4_stream && stream <= last_fallout4_stream);
}

// Reads the version line and the numbers after it up to the stream, and
// checks that they are of a game here.
bool read_versions(Cursor& cursor, NifHeader& header, std::uint32_t& block_count,
                   MeshFailure& failure) {
    const std::string_view start = cursor.bytes.substr(0, longest_version_line);
    const std::size_t line_end = start.find('\n');
    if (line_end == std::string_view::npos) {
        return refuse(failure, MeshFailure::Kind::not_a_nif, 0);
    }
    const std::string_view line = start.substr(0, line_end);
    std::string_view named_version;
    if (line.substr(0, gamebryo_line.size()) == gamebryo_line) {
        named_version = line.substr(gamebryo_line.size());
    } else if (line.substr(0, netimmerse_line.size()) == netimmerse_line) {
        named_version = line.substr(netimmerse_line.size());
    } else {
        return refuse(failure, MeshFailure::Kind::not_a_nif, 0);
    }
    if (line != supported_version_line) {
        return refuse(failure, MeshFailure::Kind::unsupported_version,
                      version_in_line(named_version));
    }
    header.version_line = std::string(line);
    cursor.at = line_end + 1;

    header.version = cursor.u32();
    header.endianness = static_cast<std::uint8_t>(cursor.number(1));
    header.user_version = cursor.u32();
    block_count = cursor.u32();
    header.stream = cursor.u32();
    if (cursor.past_end) {
        return refuse(failure, MeshFailure::Kind::cut_short, cursor.bytes.size());
    }
    if (header.version != nif_version_20_2_0_7) {
        return refuse(failure, MeshFailure::Kind::unsupported_version, header.version);
    }
    if (header.endianness != 1) {
        return refuse(failure, MeshFailure::Kind::unsupported_endianness, header.endianness);
    }
    if (header.user_version != bethesda_user_version) {
        return refuse(failure, MeshFailure::Kind::unsupported_user_version, header.user_version);
    }
    if (!supported_stream(header.stream)) {
        return refuse(failure, MeshFailure::Kind::unsupported_stream, header.stream);
    }
    return true;
}

// Reads the rest of the header: the export strings, the block types, each
// block's type and size, the string table and the groups.
void read_tables(Cursor& cursor, NifHeader& header, std::uint32_t block_count,
                 std::vector<std::uint16_t>& type_indices, std::vector<std::uint32_t>& sizes) {
    header.author = short_string(cursor);
    if (header.stream > first_fallout4_stream) {
        header.unknown = cursor.u32();
    }
    header.process_script = short_string(cursor);
    header.export_script = short_string(cursor);
    if (header.stream == first_fallout4_stream) {
        header.max_filepath = short_string(cursor);
    }

    const auto type_count = static_cast<std::uint16_t>(cursor.number(2));
    if (cursor.room_for(type_count, 4)) {
        header.block_types.reserve(type_count);
        for (std::uint16_t i = 0; i < type_count && !cursor.past_end; ++i) {
            header.block_types.push_back(sized_string(cursor));
        }
    }
    // Each block has a type index of two bytes and a size of four.
    if (cursor.room_for(block_count, 6)) {
        type_indices.resize(block_count);
        read_numbers(cursor, type_indices, 2);
        sizes.resize(block_count);
        read_numbers(cursor, sizes, 4);
    }
    const std::uint32_t string_count = cursor.u32();
    header.max_string_length = cursor.u32();
    if (cursor.room_for(string_count, 4)) {
        header.strings.reserve(string_count);
        for (std::uint32_t i = 0; i < string_count && !cursor.past_end; ++i) {
            header.strings.push_back(sized_string(cursor));
        }
    }
    const std::uint32_t group_count = cursor.u32();
    if (cursor.room_for(group_count, 4)) {
        header.groups.resize(group_count);
        read_numbers(cursor, header.groups, 4);
    }
}

// Reads the blocks and the footer after the header, which must end the file.
bool read_blocks_and_footer(Cursor& cursor, const std::vector<std::uint16_t>& type_indices,
                            const std::vector<std::uint32_t>& sizes, NifFile& file,
                            MeshFailure& failure) {
    const std::size_t type_count = file.header.block_types.size();
    file.blocks.resize(sizes.size());
    for (std::uint32_t i = 0; i < sizes.size(); ++i) {
        NifBlock& block = file.blocks[i];
        if (type_indices[i] >= type_count) {
            return refuse(failure, MeshFailure::Kind::block_type_out_of_range, type_indices[i], i);
        }
        block.type = type_indices[i];
        block.source = cursor.take(sizes[i]);
        if (cursor.past_end) {
            refuse(failure, MeshFailure::Kind::cut_short, cursor.bytes.size(), i);
            failure.block_type = std::string(file.type_of(i));
            return false;
        }
    }
    const std::uint32_t root_count = cursor.u32();
    if (cursor.room_for(root_count, 4)) {
        file.roots.resize(root_count);
        read_numbers(cursor, file.roots, 4);
    }
    if (cursor.past_end) {
        return refuse(failure, MeshFailure::Kind::cut_short, cursor.bytes.size());
    }
    if (cursor.left() != 0) {
        return refuse(failure, MeshFailure::Kind::trailing_bytes, cursor.left());
    }
    return true;
}

// Appends to `out` everything of the file's bytes before its blocks.
void append_header(const NifFile& file, std::string& out) {
    const NifHeader& header = file.header;
    out += header.version_line;
    out += '\n';
    append_little_endian(out, header.version, 4);
    append_little_endian(out, header.endianness, 1);
    append_little_endian(out, header.user_version, 4);
    append_little_endian(out, file.blocks.size(), 4);
    append_little_endian(out, header.stream, 4);
    const auto append_short = [&out](const std::string& text) {
        append_little_endian(out, text.size(), 1);
        out += text;
    };
    const auto append_sized = [&out](const std::string& text) {
        append_little_endian(out, text.size(), 4);
        out += text;
    };
    append_short(header.author);
    if (header.stream > first_fallout4_stream) {
        append_little_endian(out, header.unknown, 4);
    }
    append_short(header.process_script);
    append_short(header.export_script);
    if (header.stream == first_fallout4_stream) {
        append_short(header.max_filepath);
    }
    append_little_endian(out, header.block_types.size(), 2);
    for (const std::string& type : header.block_types) {
        append_sized(type);
    }
    for (const NifBlock& block : file.blocks) {
        append_little_endian(out, block.type, 2);
    }
    for (const NifBlock& block : file.blocks) {
        append_little_endian(out, block.bytes().size(), 4);
    }
    append_little_endian(out, header.strings.size(), 4);
    append_little_endian(out, header.max_string_length, 4);
    for (const std::string& text : header.strings) {
        append_sized(text);
    }
    append_little_endian(out, header.groups.size(), 4);
    for (std::uint32_t group : header.groups) {
        append_little_endian(out, group, 4);
    }
}

void append_footer(const NifFile& file, std::string& out) {
    append_little_endian(out, file.roots.size(), 4);
    for (std::int32_t root : file.roots) {
        append_little_endian(out, static_cast<std::uint32_t>(root), 4);
    }
}

bool write_all(std::FILE* stream, std::string_view bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

}  // namespace

bool read_nif(std::string_view bytes, NifFile& file, MeshFailure& failure) {
    file = NifFile{};
    Cursor cursor{bytes};
    std::uint32_t block_count = 0;
    if (!read_versions(cursor, file.header, block_count, failure)) {
        return false;
    }
    std::vector<std::uint16_t> type_indices;
    std::vector<std::uint32_t> sizes;
    read_tables(cursor, file.header, block_count, type_indices, sizes);
    if (cursor.past_end) {
        return refuse(failure, MeshFailure::Kind::cut_short, bytes.size());
    }
    if (!read_blocks_and_footer(cursor, type_indices, sizes, file, failure)) {
        return false;
    }
    return walk_blocks(file, nullptr, failure);
}

std::vector<std::string_view> nif_pieces(const NifFile& file, std::string& header,
                                         std::string& footer) {
    header.clear();
    footer.clear();
    append_header(file, header);
    append_footer(file, footer);
    std::vector<std::string_view> pieces;
    pieces.reserve(file.blocks.size() + 2);
    pieces.emplace_back(header);
    std::transform(file.blocks.begin(), file.blocks.end(), std::back_inserter(pieces),
                   [](const NifBlock& block) { return block.bytes(); });
    pieces.emplace_back(footer);
    return pieces;
}

std::string nif_bytes(const NifFile& file) {
    std::string header;
    std::string footer;
    std::string out;
    for (const std::string_view piece : nif_pieces(file, header, footer)) {
        out += piece;
    }
    return out;
}

bool write_nif(const NifFile& file, std::FILE* stream) {
    std::string header;
    std::string footer;
    bool written = true;
    for (const std::string_view piece : nif_pieces(file, header, footer)) {
        written = written && write_all(stream, piece);
    }
    return written;
}
