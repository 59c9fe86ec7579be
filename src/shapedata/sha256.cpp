// SHA-256 as FIPS 180-4 defines it.
#include "sha256.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t round_constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t rotate_right(std::uint32_t value, unsigned bits) {
    return (value >> bits) | (value << (32U - bits));
}

}  // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::add_block(const unsigned char* block) {
    std::uint32_t schedule[64];
    for (std::size_t at = 0; at < 16; ++at) {
        schedule[at] = static_cast<std::uint32_t>(block[4 * at]) << 24U |
                       static_cast<std::uint32_t>(block[4 * at + 1]) << 16U |
                       static_cast<std::uint32_t>(block[4 * at + 2]) << 8U |
                       static_cast<std::uint32_t>(block[4 * at + 3]);
    }
    for (unsigned at = 16; at < 64; ++at) {
        const std::uint32_t s0 = rotate_right(schedule[at - 15], 7) ^
                                 rotate_right(schedule[at - 15], 18) ^ (schedule[at - 15] >> 3U);
        const std::uint32_t s1 = rotate_right(schedule[at - 2], 17) ^
                                 rotate_right(schedule[at - 2], 19) ^ (schedule[at - 2] >> 10U);
        schedule[at] = schedule[at - 16] + s0 + schedule[at - 7] + s1;
    }
    std::uint32_t a = state_[0];
    std::uint32_t b = state_[1];
    std::uint32_t c = state_[2];
    std::uint32_t d = state_[3];
    std::uint32_t e = state_[4];
    std::uint32_t f = state_[5];
    std::uint32_t g = state_[6];
    std::uint32_t h = state_[7];
    for (unsigned at = 0; at < 64; ++at) {
        const std::uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t first = h + s1 + choice + round_constants[at] + schedule[at];
        const std::uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        h = g;
        g = f;
        f = e;
        e = d + first;
        d = c;
        c = b;
        b = a;
        a = first + s0 + majority;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha256::add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    total_size_ += size;
    if (pending_size_ > 0) {
        const std::size_t taken = std::min(size, sizeof pending_ - pending_size_);
        std::memcpy(pending_ + pending_size_, bytes, taken);
        pending_size_ += taken;
        bytes += taken;
        size -= taken;
        if (pending_size_ < sizeof pending_) {
            return;
        }
        add_block(pending_);
        pending_size_ = 0;
    }
    for (; size >= sizeof pending_; bytes += sizeof pending_, size -= sizeof pending_) {
        add_block(bytes);
    }
    std::memcpy(pending_, bytes, size);
    pending_size_ = size;
}

std::string Sha256::hex_digest() {
    const std::uint64_t bits = total_size_ * 8;
    // 0x80, zeros up to 56 bytes into a block, then the length in bits.
    unsigned char padding[72] = {0x80};
    const std::size_t zeros = (pending_size_ < 56 ? 55 : 119) - pending_size_;
    for (unsigned at = 0; at < 8; ++at) {
        padding[1 + zeros + at] = static_cast<unsigned char>(bits >> (56U - 8U * at));
    }
    add(padding, 1 + zeros + 8);
    std::string hex;
    for (const std::uint32_t word : state_) {
        for (int shift = 28; shift >= 0; shift -= 4) {
            hex += "0123456789abcdef"[(word >> static_cast<unsigned>(shift)) & 0xFU];
        }
    }
    return hex;
}
