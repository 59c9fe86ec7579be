// Reading and writing whole NIF files: every real file of a game here back
// to its bytes, every other refused with its reason, and files broken on
// purpose refused before anything is made of them.
#include "mesh/nif_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mesh/real_meshes.h"
#include "support/test_support.h"

namespace {

using Kind = MeshFailure::Kind;

// Drives read_nif, nif_bytes and write_nif through parameterised tests over files kept outside the
// repository. Supported files are read, then written both to memory and to a stream, and the
// results are compared with the source bytes. Refused files go through
// real_meshes::expect_refused, which compares the failure's kind, block, block type and detail.
// The broken cases start from one supported file, loaded anew for each test, and change either its
// bytes or its parsed NifFile. A test whose real file is absent skips, so a run without those
// files passes without having checked them.
std::string real_bytes(const std::string& name) {
    return test_support::read_file(real_meshes::path_of(name));
}

// Takes WithParamInterface and not TestWithParam, as the latter would bring in a second
// ::testing::Test beside the one of the scratch folder fixture.
class SupportedRealMesh : public test_support::ScratchFolderTest,
                          public ::testing::WithParamInterface<std::string> {};

TEST_P(SupportedRealMesh, ReadsAndWritesBackByteForByte) {
    const std::string why_not = real_meshes::missing(GetParam());
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    // Must outlive `file`, which holds views into these bytes; a temporary passed to read_nif
    // would leave nif_bytes and write_nif reading freed memory.
    const std::string bytes = real_bytes(GetParam());
    NifFile file;
    MeshFailure failure;
    // An assertion that ends the test, since the writers below have nothing to work on when the
    // read fails.
    ASSERT_TRUE(read_nif(bytes, file, failure)) << static_cast<int>(failure.kind);
    EXPECT_EQ(failure.kind, Kind::none);
    EXPECT_EQ(nif_bytes(file), bytes);

    // A file of the test's own folder: Windows makes std::tmpfile's in the
    // drive's root, where another test may take the name first.
    const std::string written = path_of("written.nif");
    // Binary mode matters on Windows, where a text stream would put a carriage return before each
    // line feed and the comparison below would fail.
    std::FILE* stream = std::fopen(written.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    const bool wrote = write_nif(file, stream);
    // Closing flushes what the stream still buffers, so it has to come before the file is read
    // back, and a write that fails only at the flush shows up here.
    ASSERT_EQ(std::fclose(stream), 0);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(test_support::read_file(written), bytes);
}

// A stream that refuses every write: the writer must say so.
TEST(WriteNif, SaysWhereTheStreamRefusesItsBytes) {
    const std::string source = "TestNifFile_Static_SE.nif";
    real_meshes::Mesh real;
    const std::string why_not = real_meshes::load(source, real);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    // Opened for reading only, so a write to it fails while the real file stays as it is. The
    // unique_ptr closes the stream on every way out of the test, and does not call fclose on null.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
        std::fopen(real_meshes::path_of(source).string().c_str(), "rb"), &std::fclose);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(write_nif(real.file, stream.get()));
    // The error flag shows that the stream itself refused a write, and that the writer did not
    // return false before trying one.
    EXPECT_NE(std::ferror(stream.get()), 0);
}

INSTANTIATE_TEST_SUITE_P(RealMeshes, SupportedRealMesh,
                         ::testing::ValuesIn(real_meshes::supported()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names may hold only letters, digits and underscores, so the 12
                             // characters of "TestNifFile_" and the 4 of ".nif" go.
                             // "TestNifFile_Static_SE.nif" has 25 characters, and substr(12, 9)
                             // leaves "Static_SE". A file added to the list must keep this prefix
                             // and ending.
                             return info.param.substr(12, info.param.size() - 16);
                         });

// A real file that is of no game here, or damaged, and why it is refused.
struct RefusedRealMesh {
    const char* file;
    Kind kind;
    // The value that caused the refusal, such as the stream number 155 or the packed version,
    // compared exactly.
    std::uint64_t detail;
    // These files are refused for what their header says, so the cases below hold no_block here.
    std::uint32_t block;
};

// What a failure or a skip prints of the case.
void PrintTo(const RefusedRealMesh& value, std::ostream* out) { *out << value.file; }

class RefusedRealMeshTest : public ::testing::TestWithParam<RefusedRealMesh> {};

TEST_P(RefusedRealMeshTest, IsRefusedWithItsReason) {
    const RefusedRealMesh& refused = GetParam();
    const std::string why_not = real_meshes::missing(refused.file);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    // The bytes are a temporary that lives until the whole call ends, which is long enough for the
    // views expect_refused makes of them.
    real_meshes::expect_refused(real_bytes(refused.file), refused.kind, refused.block, "",
                                refused.detail);
}

INSTANTIATE_TEST_SUITE_P(
    RealMeshes, RefusedRealMeshTest,
    ::testing::Values(RefusedRealMesh{"TestNifFile_FO76.nif", Kind::unsupported_stream, 155,
                                      no_block},
                      RefusedRealMesh{"TestNifFile_Skinned_OB.nif", Kind::unsupported_version,
                                      0x14000005, no_block},
                      RefusedRealMesh{"TestNifFile_Skinned_MW.nif", Kind::unsupported_version,
                                      0x04000002, no_block}),
    [](const ::testing::TestParamInfo<RefusedRealMesh>& info) {
        const std::string name = info.param.file;
        return name.substr(12, name.size() - 16);
    });

// A file made from a real one by one change, and why it is refused.
struct BrokenFile {
    // Also used unchanged as the test's name, so it must be unique in the suite and made of
    // letters, digits or underscores.
    const char* name;
    // Returns the whole broken file. A case either cuts or patches `bytes`, or edits `file` and
    // writes it with nif_bytes, which puts out the wrong value as it is given.
    std::function<std::string(const std::string& bytes, NifFile& file)> make;
    Kind kind;
    std::uint32_t block;
    const char* block_type;
    // What it holds depends on the kind: the rejected value, the length at which a cut file ends,
    // or the number of bytes left over.
    std::uint64_t detail;
};

// What a failure or a skip prints of the case.
void PrintTo(const BrokenFile& value, std::ostream* out) { *out << value.name; }

class BrokenFileTest : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenFileTest, IsRefusedWithItsReason) {
    // Loaded again for each case, so that an edit to real.file cannot reach the next one. It also
    // keeps alive the bytes that real.file views while `make` runs.
    real_meshes::Mesh real;
    const std::string why_not = real_meshes::load("TestNifFile_Skinned_SE.nif", real);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    const BrokenFile& broken = GetParam();
    real_meshes::expect_refused(broken.make(real.bytes, real.file), broken.kind, broken.block,
                                broken.block_type, broken.detail);
}

// The real file has 15 blocks and 7 block types; its 21861 bytes end with a
// footer of one root (eight bytes).
INSTANTIATE_TEST_SUITE_P(HeaderAndFooter, BrokenFileTest,
                         ::testing::Values(BrokenFile{"NoVersionLine",
                                                      [](const std::string& bytes, NifFile&) {
                                                          // Replaces as many characters as it drops, so
                                                          // everything after them stays at its offset.
                                                          return "Not a" + bytes.substr(5);
                                                      },
                                                      Kind::not_a_nif, no_block, "", 0},
                                           BrokenFile{"NoLineFeed",
                                                      [](const std::string& bytes, NifFile&) {
                                                          // The version line is 38 characters long without its
                                                          // line feed, so this keeps the text and drops the
                                                          // character that ends it.
                                                          return bytes.substr(0, 38);
                                                      },
                                                      Kind::not_a_nif, no_block, "", 0},
                                           BrokenFile{
                                               "OlderVersionLine",
                                               [](const std::string& bytes, NifFile&) {
                                                   return "Gamebryo File Format, Version 20.0.0.5" +
                                                          bytes.substr(38);
                                               },
                                               Kind::unsupported_version, no_block, "", 0x14000005},
                                           BrokenFile{"OtherVersionNumber",
                                                      [](const std::string&, NifFile& file) {
                                                          file.header.version = 0x14020008;
                                                          return nif_bytes(file);
                                                      },
                                                      Kind::unsupported_version, no_block, "",
                                                      0x14020008},
                                           BrokenFile{"BigEndian",
                                                      [](const std::string&, NifFile& file) {
                                                          file.header.endianness = 0;
                                                          return nif_bytes(file);
                                                      },
                                                      Kind::unsupported_endianness, no_block, "",
                                                      0},
                                           BrokenFile{"OtherUserVersion",
                                                      [](const std::string&, NifFile& file) {
                                                          file.header.user_version = 11;
                                                          return nif_bytes(file);
                                                      },
                                                      Kind::unsupported_user_version, no_block, "",
                                                      11},
                                           BrokenFile{"AnotherGame",
                                                      [](const std::string&, NifFile& file) {
                                                          // The same refusal as for the real file of stream
                                                          // 155 above, here with the stream number as the one
                                                          // edit.
                                                          file.header.stream = 155;
                                                          return nif_bytes(file);
                                                      },
                                                      Kind::unsupported_stream, no_block, "", 155},
                                           BrokenFile{"CutInTheVersions",
                                                      [](const std::string& bytes, NifFile&) {
                                                          // For a cut file the detail is the length that is
                                                          // left, here 50. The cut lies in the header, so no
                                                          // block is named.
                                                          return bytes.substr(0, 50);
                                                      },
                                                      Kind::cut_short, no_block, "", 50},
                                           BrokenFile{"CutInTheStringTable",
                                                      [](const std::string& bytes, NifFile&) {
                                                          return bytes.substr(0, 320);
                                                      },
                                                      Kind::cut_short, no_block, "", 320},
                                           BrokenFile{"CutInABlock",
                                                      [](const std::string& bytes, NifFile&) {
                                                          // By now the header has been read in full, so the
                                                          // failure can name the block being read, index 6,
                                                          // and its type.
                                                          return bytes.substr(0, 5000);
                                                      },
                                                      Kind::cut_short, 6, "NiSkinPartition", 5000},
                                           BrokenFile{"CutInTheFooter",
                                                      [](const std::string& bytes, NifFile&) {
                                                          // Leaves 21861 - 2 = 21859 bytes, ending inside the
                                                          // last root index; the footer belongs to no block.
                                                          return bytes.substr(0, bytes.size() - 2);
                                                      },
                                                      Kind::cut_short, no_block, "", 21859},
                                           BrokenFile{
                                               "MoreBlocksThanTheFileHolds",
                                               [](const std::string&, NifFile& file) {
                                                   // The copy becomes block 15, one past the last real
                                                   // index of 14, and shares the type of block 6.
                                                   file.blocks.push_back(file.blocks[6]);
                                                   std::string broken = nif_bytes(file);
                                                   // The copied block holds 9296 bytes, and its header
                                                   // entries add 6: a two-byte type index and a
                                                   // four-byte size. Cutting 9296 bytes leaves 21861 +
                                                   // 6 = 21867. The cut takes the 8 bytes of the footer
                                                   // and all but 8 of the copy, so the file ends inside
                                                   // block 15.
                                                   return broken.substr(0, broken.size() - 9296);
                                               },
                                               Kind::cut_short, 15, "NiSkinPartition", 21867},
                                           BrokenFile{"TrailingBytes",
                                                      [](const std::string& bytes, NifFile&) {
                                                          // The detail counts the bytes after the footer,
                                                          // three here.
                                                          return bytes + "abc";
                                                      },
                                                      Kind::trailing_bytes, no_block, "", 3},
                                           BrokenFile{"BlockTypeOutOfRange",
                                                      [](const std::string&, NifFile& file) {
                                                          // Seven types have the indices 0 to 6, so 7 is the
                                                          // first one out of range. It names no type, which is
                                                          // why the expected block type is empty.
                                                          file.blocks[3].type = 7;
                                                          return nif_bytes(file);
                                                      },
                                                      Kind::block_type_out_of_range, 3, "", 7},
                                           BrokenFile{"NoRoot",
                                                      [](const std::string&, NifFile& file) {
                                                          file.roots.clear();
                                                          return nif_bytes(file);
                                                      },
                                                      Kind::root_not_a_node, no_block, "", 0},
                                           BrokenFile{"RootOutOfRange",
                                                      [](const std::string&, NifFile& file) {
                                                          // The blocks run from 0 to 14, so 15 is the first
                                                          // index past them. The failure is the same as for a
                                                          // file with no root at all.
                                                          file.roots[0] = 15;
                                                          return nif_bytes(file);
                                                      },
                                                      Kind::root_not_a_node, no_block, "", 0}),
                         [](const ::testing::TestParamInfo<BrokenFile>& info) {
                             return info.param.name;
                         });

}  // namespace
