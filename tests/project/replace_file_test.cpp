#include "project/replace_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "support/test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

class ReplacementFileTest : public test_support::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        target = path_of("merged.osp");
    }

    // Everything below the scratch folder, links included, by relative path.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            names.insert(entry.path().lexically_relative(folder).generic_string());
        }
        return names;
    }

    // Writes `content` through a ReplacementFile for `path` and commits it.
    static bool replace(const std::string& path, const char* content) {
        ReplacementFile file(path.c_str());
        if (file.stream() == nullptr) {
            return false;
        }
        std::fputs(content, file.stream());
        return file.commit();
    }

    std::string target;
};

TEST_F(ReplacementFileTest, CommitPutsTheNewContentInPlaceAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(replace(target, "new file"));
    EXPECT_EQ(read_file(target), "new file");
    ASSERT_TRUE(replace(target, "short"));
    EXPECT_EQ(read_file(target), "short");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

TEST_F(ReplacementFileTest, WithoutCommitTheOldFileStaysAndTheTemporaryFileGoes) {
    write_file(target, "old");
    {
        ReplacementFile file(target.c_str());
        ASSERT_NE(file.stream(), nullptr);
        std::fputs("half", file.stream());
        EXPECT_EQ(listing().size(), 2u) << "the temporary file is beside the target";
    }
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

TEST_F(ReplacementFileTest, AnExceptionLeavesNoTemporaryFile) {
    try {
        ReplacementFile file(target.c_str());
        ASSERT_NE(file.stream(), nullptr);
        std::fputs("half", file.stream());
        throw std::runtime_error("thrown while writing");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(listing(), std::set<std::string>{});
}

TEST_F(ReplacementFileTest, RefusesWhatCannotBeReplacedAndChangesNothing) {
    fs::create_directory(folder / "folder");
    write_file(folder / "plain.txt", "plain");
    const std::set<std::string> before = listing();
    for (const std::string& path : {path_of("missing/merged.osp"), path_of("folder"),
                                    path_of("plain.txt/merged.osp"), std::string()}) {
        SCOPED_TRACE("path '" + path + "'");
        ReplacementFile file(path.c_str());
        EXPECT_EQ(file.stream(), nullptr);
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(read_file(folder / "plain.txt"), "plain");
}

TEST_F(ReplacementFileTest, AFileThisUserMayNotWriteIsLeftAsItWas) {
    write_file(target, "protected");
    fs::permissions(target, fs::perms::owner_read);
    if (std::FILE* probe = std::fopen(target.c_str(), "a")) {
        std::fclose(probe);
        GTEST_SKIP() << "this user may write read-only files (root: run as another user)";
    }
    EXPECT_FALSE(replace(target, "new"));
    EXPECT_EQ(read_file(target), "protected");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

#ifndef _WIN32

// Sets the process's file mode creation mask for one test.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : saved_(umask(mask)) {}
    ~ScopedUmask() { umask(saved_); }

private:
    mode_t saved_;
};

mode_t mode_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST_F(ReplacementFileTest, ANewFileGetsTheModeThatFopenGivesANewFile) {
    for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        ScopedUmask scoped(mask);
        fs::remove(target);
        ASSERT_TRUE(replace(target, "new"));
        EXPECT_EQ(mode_of(target), 0666 & ~mask);
    }
}

TEST_F(ReplacementFileTest, AReplacedFileKeepsItsMode) {
    ScopedUmask scoped(022);  // a new file would get 0644
    for (mode_t kept : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
        SCOPED_TRACE("mode " + std::to_string(kept));
        write_file(target, "old");
        ASSERT_EQ(chmod(target.c_str(), kept), 0);
        ASSERT_TRUE(replace(target, "new"));
        EXPECT_EQ(read_file(target), "new");
        EXPECT_EQ(mode_of(target), kept);
    }
}

TEST_F(ReplacementFileTest, EveryLinkOfAChainIsFollowedAndStaysALink) {
    fs::create_directories(folder / "real" / "deeper");
    write_file(folder / "real" / "deeper" / "target.osp", "old");
    // merged.osp -> real/link.osp -> deeper/target.osp (relative to real/)
    fs::create_symlink(fs::path("deeper") / "target.osp", folder / "real" / "link.osp");
    fs::create_symlink(fs::path("real") / "link.osp", target);
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "real" / "link.osp")));
    EXPECT_EQ(read_file(folder / "real" / "deeper" / "target.osp"), "new");
    EXPECT_EQ(listing(), (std::set<std::string>{"merged.osp", "real", "real/link.osp",
                                                "real/deeper", "real/deeper/target.osp"}));
}

TEST_F(ReplacementFileTest, ADeviceIsWrittenDirectlyAndReportsItsFailures) {
    ASSERT_TRUE(replace("/dev/null", "into nothing"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    if (fs::is_character_file("/dev/full")) {
        EXPECT_FALSE(replace("/dev/full", "onto a full disk"));
    }
}

#endif  // _WIN32

}  // namespace
