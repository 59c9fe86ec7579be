// SHA-256 (FIPS 180-4), for the record of the files quorvel wrote: a file
// whose bytes still give the recorded hash is quorvel's own, unchanged.
#ifndef QUORVEL_SHAPEDATA_SHA256_H
#define QUORVEL_SHAPEDATA_SHA256_H

#include <cstddef>
#include <cstdint>
#include <string>

// The hash of bytes handed in pieces.
class Sha256 {
public:
    // How the blocks are hashed: by the processor's SHA instructions where it
    // has them (x86-64), else portably; `portable` always portably, for the
    // tests that hold the two to one result.
    enum class Engine { fastest, portable };

    explicit Sha256(Engine engine = Engine::fastest);

    void add(const void* data, std::size_t size);

    // The hash of every byte added, as 64 lower-case hex digits. Adds the
    // padding: nothing is to be added after.
    std::string hex_digest();

    // Hashes `count` whole blocks of 64 bytes into `state`.
    using AddBlocks = void (*)(std::uint32_t* state, const unsigned char* blocks,
                               std::size_t count);

private:
    AddBlocks add_blocks_;
    std::uint32_t state_[8];
    unsigned char pending_[64]{};
    std::size_t pending_size_ = 0;
    std::uint64_t total_size_ = 0;
};

#endif  // QUORVEL_SHAPEDATA_SHA256_H
