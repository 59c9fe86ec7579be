#include "shapedata/placed_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shapedata/sha256.h"
#include "support/deadline.h"
#include "support/test_support.h"

namespace {

using test_support::read_file;
using test_support::write_file;
namespace fs = std::filesystem;

class PlacedFilesTest : public test_support::ScratchFolderTest {
protected:
    FileToPlace copy_of(const std::string& source, const std::string& target) {
        return {path_of(target), path_of(source), {}, path_of(source), false, {}, {}};
    }
};

// Bytes that a text-mode copy would change on Windows.
const std::string data_bytes = std::string("OSD\r\n\n\0\x1a end", 12);

std::string sha256_of(const std::string& bytes) {
    Sha256 hash;
    hash.add(bytes.data(), bytes.size());
    return hash.hex_digest();
}

TEST_F(PlacedFilesTest, CopiesTheBytesIntoTheFoldersItMakesAndHashesThem) {
    write_file(folder / "a.osd", data_bytes);
    {
        PlacedFiles placed;
        FileFault fault;
        ASSERT_TRUE(
            placed.place({copy_of("a.osd", "Out/ShapeData/M/Sub/a.osd"),
                          {path_of("Out/ShapeData/M/mesh.nif"), {}, "mesh", {}, false, {}, {}}},
                         fault))
            << fault.path;
        ASSERT_EQ(placed.placed().size(), 2U);
        EXPECT_EQ(placed.placed()[0].sha256, sha256_of(data_bytes));
        EXPECT_EQ(placed.placed()[1].sha256, sha256_of("mesh"));
        placed.keep();
    }
    EXPECT_EQ(read_file(folder / "Out/ShapeData/M/Sub/a.osd"), data_bytes);
    EXPECT_EQ(read_file(folder / "Out/ShapeData/M/mesh.nif"), "mesh");
}

// Bytes that no two places of a file share a run of.
std::string bytes_of_size(std::size_t size, unsigned seed) {
    std::string bytes;
    bytes.reserve(size);
    for (std::size_t at = 0; at < size; ++at) {
        bytes += static_cast<char>(((at + seed) * 2654435761U) >> 24U);
    }
    return bytes;
}

std::string portable_sha256_of(const std::string& bytes) {
    Sha256 hash(Sha256::Engine::portable);
    hash.add(bytes.data(), bytes.size());
    return hash.hex_digest();
}

// A copy of many pieces, each hashed while it is written: the hash is that of
// every byte, in order, and so are the bytes.
TEST_F(PlacedFilesTest, HashesACopyOfManyPiecesAsItsBytes) {
    const std::string bytes = bytes_of_size((std::size_t{9} << 19U) + 123, 0);
    write_file(folder / "big.osd", bytes);
    PlacedFiles placed;
    FileFault fault;
    ASSERT_TRUE(placed.place({copy_of("big.osd", "Out/ShapeData/M/big.osd")}, fault)) << fault.path;
    placed.keep();
    EXPECT_EQ(placed.placed()[0].sha256, portable_sha256_of(bytes));
    EXPECT_EQ(read_file(folder / "Out/ShapeData/M/big.osd"), bytes);
}

// Whole files are hashed on threads while the next are copied, small ones
// several to a thread, beside files copied piece by piece and files of bytes
// held in memory, whole or in pieces: each file's hash is its own bytes',
// whatever the order in which the threads end.
TEST_F(PlacedFilesTest, HashesEachFileOfABatchAsItsOwnBytes) {
    const std::size_t sizes[] = {0,       1,       20000,   (std::size_t{1} << 20U) - 1,
                                 3000000, 20000,   4194304, 4194305,
                                 64,      1500000, 5,       20000};
    std::vector<FileToPlace> files;
    std::vector<std::string> contents;
    for (std::size_t at = 0; at < std::size(sizes); ++at) {
        contents.push_back(bytes_of_size(sizes[at], static_cast<unsigned>(at)));
        const std::string name = std::to_string(at) + ".osd";
        if (at % 4 == 3) {
            files.push_back(
                {path_of("Out/ShapeData/M/" + name), {}, contents.back(), {}, false, {}, {}});
        } else if (at % 4 == 1) {
            // Held in pieces of a few sizes, the first empty.
            const auto held = std::make_shared<std::string>(contents.back());
            std::vector<std::string_view> pieces;
            for (std::size_t begin = 0, size = 0; begin < held->size() || size == 0;
                 begin += size, size = size * 3 + 1) {
                pieces.emplace_back(std::string_view(*held).substr(begin, size));
            }
            files.push_back({path_of("Out/ShapeData/M/" + name), {}, {}, {}, false, pieces, held});
        } else {
            write_file(folder / name, contents.back());
            files.push_back(copy_of(name, "Out/ShapeData/M/" + name));
        }
    }
    PlacedFiles placed;
    FileFault fault;
    ASSERT_TRUE(placed.place(files, fault)) << fault.path;
    placed.keep();
    ASSERT_EQ(placed.placed().size(), files.size());
    for (std::size_t at = 0; at < files.size(); ++at) {
        EXPECT_EQ(placed.placed()[at].sha256, portable_sha256_of(contents[at])) << at;
        EXPECT_EQ(read_file(folder / ("Out/ShapeData/M/" + std::to_string(at) + ".osd")),
                  contents[at])
            << at;
    }
}

// More files than one batch holds, each pending until it is put in place:
// a merge of outfits with many data files.
TEST_F(PlacedFilesTest, PlacesMoreFilesThanABatchHolds) {
    write_file(folder / "a.osd", data_bytes);
    const int count = 300;
    std::vector<FileToPlace> files;
    files.reserve(count);
    for (int at = 0; at < count; ++at) {
        files.push_back(copy_of("a.osd", "Out/ShapeData/M/" + std::to_string(at) + ".osd"));
    }
    PlacedFiles placed;
    FileFault fault;
    ASSERT_TRUE(placed.place(files, fault)) << fault.path;
    placed.keep();
    EXPECT_EQ(placed.placed().size(), files.size());
    for (int at : {0, 7, 8, 255, 256, count - 1}) {
        EXPECT_EQ(read_file(folder / ("Out/ShapeData/M/" + std::to_string(at) + ".osd")),
                  data_bytes)
            << at;
    }
}

TEST_F(PlacedFilesTest, TakesBackWhatItMadeUnlessKeptAndLeavesWhatWasThere) {
    write_file(folder / "a.osd", data_bytes);
    fs::create_directories(folder / "Out/ShapeData");
    {
        PlacedFiles placed;
        FileFault fault;
        ASSERT_TRUE(placed.place({copy_of("a.osd", "Out/ShapeData/M/Sub/a.osd"),
                                  copy_of("a.osd", "Out/ShapeData/M/b.osd")},
                                 fault))
            << fault.path;
    }
    EXPECT_TRUE(fs::exists(folder / "Out/ShapeData"));
    EXPECT_FALSE(fs::exists(folder / "Out/ShapeData/M"));
}

// A file that another program put at a copy's name after the copy is not
// the copy: it stays, and the take-back says so.
TEST_F(PlacedFilesTest, LeavesAFileThatTookACopysNameMeanwhile) {
    write_file(folder / "a.osd", data_bytes);
    PlacedFiles placed;
    FileFault fault;
    ASSERT_TRUE(placed.place({copy_of("a.osd", "Out/a.osd"), copy_of("a.osd", "Out/b.osd")}, fault))
        << fault.path;
    fs::remove(folder / "Out/a.osd");
    write_file(folder / "Out/a.osd", "someone else's");
    std::vector<FileFault> left;
    placed.take_back(left);
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].path, path_of("Out/a.osd"));
    EXPECT_EQ(read_file(folder / "Out/a.osd"), "someone else's");
    EXPECT_FALSE(fs::exists(folder / "Out/b.osd"));
}

TEST_F(PlacedFilesTest, NeverPutsANewFileOverOneThatIsThere) {
    write_file(folder / "a.osd", data_bytes);
    fs::create_directories(folder / "Out/M");
    write_file(folder / "Out/M/a.osd", "there");
    PlacedFiles placed;
    FileFault fault;
    EXPECT_FALSE(placed.place({copy_of("a.osd", "Out/M/a.osd")}, fault));
    EXPECT_EQ(fault.path, path_of("Out/M/a.osd"));
    EXPECT_EQ(fault.reason.kind, Reason::Kind::appeared_meanwhile);
    EXPECT_EQ(read_file(folder / "Out/M/a.osd"), "there");
    EXPECT_TRUE(placed.placed().empty());
}

#ifndef _WIN32
// A pipe that took the name of quorvel's own earlier file since the check is
// not that file: refused, never opened (its open would wait for a reader).
TEST_F(PlacedFilesTest, ReplacesNoPipeThatTookTheNameOfItsOwnFile) {
    write_file(folder / "a.osd", data_bytes);
    fs::create_directories(folder / "Out");
    ASSERT_EQ(mkfifo(path_of("Out/a.osd").c_str(), 0644), 0);
    const test_support::Deadline deadline(std::chrono::seconds(10), "a copy over a pipe");
    PlacedFiles placed;
    FileFault fault;
    FileToPlace file = copy_of("a.osd", "Out/a.osd");
    file.replaces = true;
    EXPECT_FALSE(placed.place({file}, fault));
    EXPECT_EQ(fault.reason.kind, Reason::Kind::appeared_meanwhile);
    EXPECT_TRUE(fs::is_fifo(folder / "Out/a.osd"));
}
#endif

TEST_F(PlacedFilesTest, ReplacesQuorvelsOwnFileWhereToldToAndTakesNoReplacedFileBack) {
    write_file(folder / "a.osd", data_bytes);
    fs::create_directories(folder / "Out");
    write_file(folder / "Out/a.osd", "an earlier copy");
    {
        PlacedFiles placed;
        FileFault fault;
        FileToPlace file = copy_of("a.osd", "Out/a.osd");
        file.replaces = true;
        ASSERT_TRUE(placed.place({file}, fault)) << fault.path;
        EXPECT_TRUE(placed.placed()[0].replaced);
    }
    EXPECT_EQ(read_file(folder / "Out/a.osd"), data_bytes);
}

// A link at a name written would have the copy written where it points,
// outside ShapeData: refused, and nothing written anywhere.
TEST_F(PlacedFilesTest, WritesThroughNoLinkAtAName) {
    write_file(folder / "a.osd", data_bytes);
    fs::create_directories(folder / "Out");
    fs::create_directories(folder / "Elsewhere");
    std::error_code error;
    fs::create_symlink(folder / "Elsewhere/a.osd", folder / "Out/a.osd", error);
    if (error) {
        GTEST_SKIP() << "no symbolic link can be made here (Wine makes none): " << error.message();
    }
    PlacedFiles placed;
    FileFault fault;
    EXPECT_FALSE(placed.place({copy_of("a.osd", "Out/a.osd")}, fault));
    EXPECT_EQ(fault.path, path_of("Out/a.osd"));
    EXPECT_FALSE(fs::exists(folder / "Elsewhere/a.osd"));
    EXPECT_TRUE(fs::is_symlink(folder / "Out/a.osd"));
}

#ifndef _WIN32
// A copy gets its source's mode less the umask, as cp gives it.
TEST_F(PlacedFilesTest, GivesACopyTheModeOfItsSource) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}}) {
        const std::string name = "source" + std::to_string(mode);
        write_file(folder / name, data_bytes);
        ASSERT_EQ(chmod(path_of(name).c_str(), mode), 0);
        const mode_t mask = umask(022);
        PlacedFiles placed;
        FileFault fault;
        const bool made = placed.place({copy_of(name, "Out/" + name)}, fault);
        umask(mask);
        ASSERT_TRUE(made) << fault.path;
        struct stat status {};
        ASSERT_EQ(stat(path_of("Out/" + name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, mode & ~mode_t{022}) << std::oct << mode;
        placed.keep();
    }
}
#endif

// A failed copy leaves no temporary file and no half copy at its name; what
// was put in place before it is the caller's to take back.
TEST_F(PlacedFilesTest, AFailedCopyLeavesNothingOfItself) {
    write_file(folder / "a.osd", data_bytes);
    PlacedFiles placed;
    FileFault fault;
    EXPECT_FALSE(placed.place(
        {copy_of("a.osd", "Out/A/a.osd"), copy_of("missing.osd", "Out/M/Sub/a.osd")}, fault));
    EXPECT_EQ(fault.path, path_of("missing.osd"));
    EXPECT_EQ(fault.reason.kind, Reason::Kind::system);
    std::vector<FileFault> left;
    placed.take_back(left);
    EXPECT_TRUE(left.empty());
    EXPECT_FALSE(fs::exists(folder / "Out"));
}

}  // namespace
