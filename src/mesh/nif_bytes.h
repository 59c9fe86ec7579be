// Little-endian numbers in a NIF file's bytes, read and written in place:
// every number of the format is little-endian on every system.
#ifndef QUORVEL_MESH_NIF_BYTES_H
#define QUORVEL_MESH_NIF_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The unsigned number of `size` bytes (at most 8) at `at` of `bytes`; the
// caller has checked that they are there.
inline std::uint64_t little_endian_at(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

inline std::uint16_t u16_at(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(little_endian_at(bytes, at, 2));
}

inline std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(little_endian_at(bytes, at, 4));
}

// The IEEE single-precision float at `at`.
inline float f32_at(std::string_view bytes, std::size_t at) {
    const std::uint32_t bits = u32_at(bytes, at);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Writes the `size` low bytes of `value` over those at `at` of `bytes`.
inline void put_little_endian(std::string& bytes, std::size_t at, std::uint64_t value,
                              std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

// Appends the `size` low bytes of `value` to `bytes`.
inline void append_little_endian(std::string& bytes, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
    }
}

inline void append_f32(std::string& bytes, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    append_little_endian(bytes, bits, 4);
}

#endif  // QUORVEL_MESH_NIF_BYTES_H
