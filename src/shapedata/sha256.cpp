// SHA-256 as FIPS 180-4 defines it.
#include "sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#endif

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

void add_block_portably(std::uint32_t* state, const unsigned char* block) {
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
    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];
    std::uint32_t e = state[4];
    std::uint32_t f = state[5];
    std::uint32_t g = state[6];
    std::uint32_t h = state[7];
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
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void add_blocks_portably(std::uint32_t* state, const unsigned char* blocks, std::size_t count) {
    for (std::size_t at = 0; at < count; ++at) {
        add_block_portably(state, blocks + 64 * at);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_SHA256_INSTRUCTIONS 1

// Whether the processor has the SHA instructions and the SSE4.1 and SSSE3
// ones that go with them (CPUID leaf 7 EBX bit 29; leaf 1 ECX bits 19, 9).
bool has_sha_instructions() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & (1U << 19U)) == 0 ||
        (ecx & (1U << 9U)) == 0) {
        return false;
    }
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & (1U << 29U)) != 0;
}

// The blocks by the SHA instructions, which keep the state as two vectors
// (A B E F and C D G H) and run two rounds an instruction, four words of the
// schedule at once.
__attribute__((target("sha,sse4.1,ssse3"))) void add_blocks_by_instructions(
    std::uint32_t* state, const unsigned char* blocks, std::size_t count) {
    // Each 32-bit word of a block is big-endian.
    const __m128i byte_order = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (std::size_t block = 0; block < count; ++block) {
        const unsigned char* bytes = blocks + 64 * block;
        const __m128i abef_before = abef;
        const __m128i cdgh_before = cdgh;
        __m128i words[4];
        for (std::size_t group = 0; group < 16; ++group) {
            __m128i& current = words[group % 4];
            if (group < 4) {
                current = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * group)),
                    byte_order);
            } else {
                const __m128i& older = words[(group + 1) % 4];
                const __m128i& previous = words[(group + 2) % 4];
                const __m128i& last = words[(group + 3) % 4];
                current = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(current, older),
                                                             _mm_alignr_epi8(last, previous, 4)),
                                               last);
            }
            __m128i message = _mm_add_epi32(
                current,
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(round_constants + 4 * group)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        abef = _mm_add_epi32(abef, abef_before);
        cdgh = _mm_add_epi32(cdgh, cdgh_before);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}
#endif

Sha256::AddBlocks fastest_add_blocks() {
#ifdef QUORVEL_SHA256_INSTRUCTIONS
    static const Sha256::AddBlocks chosen =
        has_sha_instructions() ? add_blocks_by_instructions : add_blocks_portably;
    return chosen;
#else
    return add_blocks_portably;
#endif
}

}  // namespace

Sha256::Sha256(Engine engine)
    : add_blocks_(engine == Engine::fastest ? fastest_add_blocks() : add_blocks_portably),
      state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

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
        add_blocks_(state_, pending_, 1);
        pending_size_ = 0;
    }
    const std::size_t whole = size / sizeof pending_;
    add_blocks_(state_, bytes, whole);
    bytes += whole * sizeof pending_;
    size -= whole * sizeof pending_;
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
