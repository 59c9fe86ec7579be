#include "shapedata/sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string hash_of(const std::string& bytes, std::size_t piece,
                    Sha256::Engine engine = Sha256::Engine::fastest) {
    Sha256 hash(engine);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        hash.add(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    return hash.hex_digest();
}

// The examples of FIPS 180-4 and its long message, each handed whole and in
// pieces that straddle the 64-byte blocks.
TEST(Sha256Test, GivesTheStandardsDigestsHoweverTheBytesArePieced) {
    const struct {
        std::string bytes;
        const char* digest;
    } vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& vector : vectors) {
        for (const std::size_t piece :
             {std::size_t{1000000}, std::size_t{1}, std::size_t{63}, std::size_t{65}}) {
            for (const Sha256::Engine engine :
                 {Sha256::Engine::fastest, Sha256::Engine::portable}) {
                EXPECT_EQ(hash_of(vector.bytes, piece, engine), vector.digest)
                    << vector.bytes.size() << " bytes in pieces of " << piece;
            }
        }
    }
}

// The processor's SHA instructions, where it has them, give what the
// portable rounds give, for every length of a last block and for bytes of
// every value.
TEST(Sha256Test, HashesAlikeWithTheProcessorsInstructionsAndWithout) {
    std::string bytes;
    std::uint32_t seed = 12345;
    for (std::size_t at = 0; at < 4096 + 200; ++at) {
        seed = seed * 1103515245U + 12345U;
        bytes += static_cast<char>(seed >> 24U);
    }
    for (std::size_t size = 0; size <= bytes.size(); size += size < 300 ? 1 : 997) {
        const std::string piece = bytes.substr(0, size);
        EXPECT_EQ(hash_of(piece, 4096, Sha256::Engine::fastest),
                  hash_of(piece, 4096, Sha256::Engine::portable))
            << size << " bytes";
    }
}

}  // namespace
