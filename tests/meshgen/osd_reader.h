// A reader of BodySlide's slider data files (.osd) that does what
// OSDataFile::Read does (BodySlide-and-Outfit-Studio,
// src/components/DiffData.cpp), apart from the generator's code, for the
// tests of the files it writes.
#ifndef QUORVEL_TESTS_MESHGEN_OSD_READER_H
#define QUORVEL_TESTS_MESHGEN_OSD_READER_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mesh/nif_bytes.h"

namespace osd_reader {

struct Offset {
    std::uint16_t vertex = 0;
    std::array<float, 3> offset{};
};

struct Data {
    std::string name;
    std::vector<Offset> offsets;
};

// Reads `bytes` into `data`, in the file's order.
// @return false where the tag or version is not BodySlide's, or the file
// ends before its data or goes on after it.
inline bool read(std::string_view bytes, std::vector<Data>& data) {
    std::size_t at = 0;
    const auto has = [&](std::size_t count) { return bytes.size() - at >= count; };
    if (!has(12) || bytes.substr(0, 4) != std::string_view("\0DSO", 4) || u32_at(bytes, 4) != 1) {
        return false;
    }
    const std::uint32_t count = u32_at(bytes, 8);
    at = 12;
    data.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!has(1) || !has(1 + static_cast<unsigned char>(bytes[at]) + 2)) {
            return false;
        }
        Data one;
        const std::size_t length = static_cast<unsigned char>(bytes[at]);
        one.name = std::string(bytes.substr(at + 1, length));
        at += 1 + length;
        const std::uint16_t offsets = u16_at(bytes, at);
        at += 2;
        if (!has(static_cast<std::size_t>(offsets) * 14)) {
            return false;
        }
        for (std::uint16_t j = 0; j < offsets; ++j) {
            one.offsets.push_back(
                {u16_at(bytes, at),
                 {f32_at(bytes, at + 2), f32_at(bytes, at + 6), f32_at(bytes, at + 10)}});
            at += 14;
        }
        data.push_back(std::move(one));
    }
    return at == bytes.size();
}

}  // namespace osd_reader

#endif  // QUORVEL_TESTS_MESHGEN_OSD_READER_H
