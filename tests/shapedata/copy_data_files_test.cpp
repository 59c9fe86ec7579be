/*
 * Runs CopiedDataFiles on real files in a scratch folder: a copy makes the folders it lacks, and
 * the destructor takes back files and folders unless keep() was called. The tests of what stays or
 * goes hold the object in an inner block and look at the disk after it, once the destructor has
 * run.
 */
#include "shapedata/copy_data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

using test_support::read_file;
using test_support::write_file;

class CopiedDataFilesTest : public test_support::ScratchFolderTest {
protected:
    DataFileCopy copy_of(const std::string& source, const std::string& target) {
        // None of these tests makes the source folder, In; the copies succeed without it.
        return {Outfit::first, path_of(source), path_of("In"), path_of(target),
                DataFileCopy::State::missing};
    }
};

// Bytes that a text-mode copy would change on Windows.
const std::string data_bytes = std::string("OSD\r\n\n\0\x1a end", 12);

TEST_F(CopiedDataFilesTest, CopiesTheBytesIntoTheFoldersItMakes) {
    write_file(folder / "a.osd", data_bytes);
    {
        CopiedDataFiles copied;
        FileFault fault;
        ASSERT_TRUE(copied.copy(copy_of("a.osd", "Out/ShapeData/M/Sub/a.osd"), fault))
            << fault.path;
        EXPECT_EQ(copied.count(), 1U);
        // Without this call the destructor would remove the copy before the read below the block.
        copied.keep();
    }
    EXPECT_EQ(read_file(folder / "Out/ShapeData/M/Sub/a.osd"), data_bytes);
}

TEST_F(CopiedDataFilesTest, RemovesWhatItMadeUnlessKept) {
    write_file(folder / "a.osd", data_bytes);
    std::filesystem::create_directories(folder / "Out/ShapeData");
    {
        CopiedDataFiles copied;
        FileFault fault;
        ASSERT_TRUE(copied.copy(copy_of("a.osd", "Out/ShapeData/M/Sub/a.osd"), fault))
            << fault.path;
        // This goes into M, which the first copy made, so M can go only after both b.osd and Sub
        // have gone.
        ASSERT_TRUE(copied.copy(copy_of("a.osd", "Out/ShapeData/M/b.osd"), fault)) << fault.path;
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "Out/ShapeData"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Out/ShapeData/M"));
}

TEST_F(CopiedDataFilesTest, NeverPutsACopyOverAFile) {
    write_file(folder / "a.osd", data_bytes);
    std::filesystem::create_directories(folder / "Out/M");
    write_file(folder / "Out/M/a.osd", "there");
    CopiedDataFiles copied;
    FileFault fault;
    // The copy is marked missing, as if the file had come after the check; its bytes must stay.
    EXPECT_FALSE(copied.copy(copy_of("a.osd", "Out/M/a.osd"), fault));
    EXPECT_EQ(fault.path, path_of("Out/M/a.osd"));
    EXPECT_EQ(fault.reason.kind, Reason::Kind::appeared_meanwhile);
    EXPECT_EQ(read_file(folder / "Out/M/a.osd"), "there");
    EXPECT_EQ(copied.count(), 0U);
}

// The copies kept stay, but not the folders that the failed one made.
TEST_F(CopiedDataFilesTest, AFailedCopyTakesBackTheFoldersItMade) {
    write_file(folder / "a.osd", data_bytes);
    std::filesystem::create_directories(folder / "Out");
    {
        CopiedDataFiles copied;
        FileFault fault;
        ASSERT_TRUE(copied.copy(copy_of("a.osd", "Out/ShapeData/A/a.osd"), fault)) << fault.path;
        // The fault names the source. A belongs to the copy before and is kept, while M must not
        // be left behind.
        EXPECT_FALSE(copied.copy(copy_of("missing.osd", "Out/ShapeData/M/Sub/a.osd"), fault));
        EXPECT_EQ(fault.path, path_of("missing.osd"));
        EXPECT_EQ(fault.reason.kind, Reason::Kind::system);
        EXPECT_EQ(copied.count(), 1U);
        copied.keep();
    }
    EXPECT_EQ(read_file(folder / "Out/ShapeData/A/a.osd"), data_bytes);
    EXPECT_FALSE(std::filesystem::exists(folder / "Out/ShapeData/M"));
}

}  // namespace
