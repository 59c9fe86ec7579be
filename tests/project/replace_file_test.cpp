/*
 * Checks that a ReplacementFile changes its target only on commit and leaves no temporary file
 * behind. The tests write through the stream, then commit or let the object go out of scope, and
 * compare the target's content with a listing of the whole scratch folder, where a leftover file
 * shows up as an extra name. Outside Windows they also cover modes, ownership, symbolic links,
 * pipes and devices. The umask belongs to the whole process, so a guard object restores it after
 * each use.
 */
#include "project/replace_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
    [[nodiscard]] std::set<std::string> listing() const {
        // A set gives a fixed order whatever order the directory is read in. The iterator does not
        // descend into linked folders by default, so a link counts as one name.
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
        // The result of fputs is not looked at: a failed write has to show in what commit returns.
        std::fputs(content, file.stream());
        return file.commit();
    }

    // Only the path is set up; no file exists there until a test writes one.
    std::string target;
};

TEST_F(ReplacementFileTest, CommitPutsTheNewContentInPlaceAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(replace(target, "new file"));
    EXPECT_EQ(read_file(target), "new file");
    // The second text is shorter on purpose: written over "new file" without truncation, it would
    // leave "shortile".
    ASSERT_TRUE(replace(target, "short"));
    EXPECT_EQ(read_file(target), "short");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

TEST_F(ReplacementFileTest, WithoutCommitTheOldFileStaysAndTheTemporaryFileGoes) {
    write_file(target, "old");
    {
        // The inner scope ends the object's life without a commit, so the checks after it see what
        // the destructor leaves.
        ReplacementFile file(target.c_str());
        ASSERT_NE(file.stream(), nullptr);
        std::fputs("half", file.stream());
        EXPECT_EQ(listing().size(), 2U) << "the temporary file is beside the target";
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
    // The target never existed here, so the folder must end up empty, without even an empty
    // merged.osp.
    EXPECT_EQ(listing(), std::set<std::string>{});
}

TEST_F(ReplacementFileTest, RefusesWhatCannotBeReplacedAndChangesNothing) {
    const std::vector<std::string> paths = test_support::unwritable_paths(folder);
    // Taken after unwritable_paths has been given the folder, so that entries it puts there count
    // as present from the start.
    const std::set<std::string> before = listing();
    for (const std::string& path : paths) {
        SCOPED_TRACE("path '" + path + "'");
        ReplacementFile file(path.c_str());
        EXPECT_EQ(file.stream(), nullptr);
        // Commit must also be callable on an object that has no stream, and report failure.
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(read_file(folder / "plain.txt"), "plain");
}

TEST_F(ReplacementFileTest, AFileThisUserMayNotWriteIsLeftAsItWas) {
    write_file(target, "protected");
    fs::permissions(target, fs::perms::owner_read);
    // Root passes permission checks, so the mode alone proves nothing. Append mode probes for
    // write access without truncating the content checked below.
    if (std::FILE* probe = std::fopen(target.c_str(), "a")) {
        (void)std::fclose(probe);
        GTEST_SKIP() << "this user may write read-only files (root: run as another user)";
    }
    // On POSIX, renaming over a file needs write permission on its folder, not on the file, so a
    // plain rename would succeed here. The refusal has to come from the target's own permissions.
    EXPECT_FALSE(replace(target, "new"));
    EXPECT_EQ(read_file(target), "protected");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

#ifndef _WIN32

// Sets the process's file mode creation mask for one test.
class ScopedUmask {
public:
    // umask sets the new mask and returns the old one in the same call, which is the value to
    // restore.
    explicit ScopedUmask(mode_t mask) : saved_(umask(mask)) {}
    ~ScopedUmask() { umask(saved_); }

private:
    mode_t saved_;
};

mode_t mode_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    // Keeps the permission, set-ID and sticky bits and drops the file type bits, which would spoil
    // a comparison with a plain mode.
    return status.st_mode & 07777;
}

TEST_F(ReplacementFileTest, ANewFileGetsTheModeThatFopenGivesANewFile) {
    for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        // The mask is printed in decimal: 022 appears as 18.
        SCOPED_TRACE("umask " + std::to_string(mask));
        ScopedUmask scoped(mask);
        // Without this, the second round would replace the first round's file and keep its mode.
        // The expected modes are 0640 for mask 027 and 0600 for 077.
        fs::remove(target);
        ASSERT_TRUE(replace(target, "new"));
        EXPECT_EQ(mode_of(target), 0666 & ~mask);
    }
}

TEST_F(ReplacementFileTest, AReplacedFileKeepsItsMode) {
    ScopedUmask scoped(022);  // a new file would get 0644
    // None of these is 0644, so a mode taken from the umask would be noticed. 0664 has a group
    // write bit that mask 022 clears at creation.
    for (mode_t kept : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
        SCOPED_TRACE("mode " + std::to_string(kept));
        write_file(target, "old");
        ASSERT_EQ(chmod(target.c_str(), kept), 0);
        ASSERT_TRUE(replace(target, "new"));
        EXPECT_EQ(read_file(target), "new");
        EXPECT_EQ(mode_of(target), kept);
    }
}

// The temporary file is found beside the target while it is written.
std::string temporary_beside(const fs::path& folder, const std::string& target_name) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // rfind from position 0 is a prefix test: the temporary file's name must begin with
        // "merged.osp." when the target is merged.osp.
        if (name != target_name && name.rfind(target_name + ".", 0) == 0) {
            return entry.path().string();
        }
    }
    ADD_FAILURE() << "no temporary file beside " << target_name;
    return {};
}

// A private project stays private while its new content is written, and a
// new file is never more open than fopen makes it.
TEST_F(ReplacementFileTest, TheNewContentHasItsModeBeforeItsFirstByte) {
    ScopedUmask scoped(022);
    for (mode_t kept : {mode_t{0600}, mode_t{0640}}) {
        SCOPED_TRACE("mode " + std::to_string(kept));
        write_file(target, "old");
        ASSERT_EQ(chmod(target.c_str(), kept), 0);
        ReplacementFile file(target.c_str());
        ASSERT_NE(file.stream(), nullptr);
        std::string temporary = temporary_beside(folder, "merged.osp");
        EXPECT_EQ(fs::file_size(temporary), 0U);
        EXPECT_EQ(mode_of(temporary), kept);
    }
    // With no target left there is no mode to keep, so the last check expects 0666 without the
    // bits of 022, which is 0644.
    fs::remove(target);
    ReplacementFile file(target.c_str());
    ASSERT_NE(file.stream(), nullptr);
    EXPECT_EQ(mode_of(temporary_beside(folder, "merged.osp")), mode_t{0644});
}

TEST_F(ReplacementFileTest, AReplacedFileKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    const uid_t owner = 65534;  // nobody
    const gid_t group = 65534;
    write_file(target, "old");
    ASSERT_EQ(chown(target.c_str(), owner, group), 0);
    // Set after chown, because a change of owner can clear the set-ID bits.
    ASSERT_EQ(chmod(target.c_str(), 06754), 0);
    ASSERT_TRUE(replace(target, "new"));
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
    EXPECT_EQ(status.st_mode & 07777, mode_t{06754})
        << "the set-ID bits survive the change of owner";
}

TEST_F(ReplacementFileTest, EveryLinkOfAChainIsFollowedAndStaysALink) {
    fs::create_directories(folder / "real" / "deeper");
    write_file(folder / "real" / "deeper" / "target.osp", "old");
    // merged.osp -> real/link.osp -> deeper/target.osp (relative to real/)
    fs::create_symlink(fs::path("deeper") / "target.osp", folder / "real" / "link.osp");
    // A relative link is resolved from the folder that holds it, so deeper/target.osp means
    // real/deeper/target.osp. Resolving it from the scratch folder would miss the file.
    fs::create_symlink(fs::path("real") / "link.osp", target);
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "real" / "link.osp")));
    EXPECT_EQ(read_file(folder / "real" / "deeper" / "target.osp"), "new");
    EXPECT_EQ(listing(), (std::set<std::string>{"merged.osp", "real", "real/link.osp",
                                                "real/deeper", "real/deeper/target.osp"}));
}

TEST_F(ReplacementFileTest, ALinkToAFileNotYetMadeGetsThatFile) {
    fs::create_directory(folder / "real");
    fs::create_symlink(fs::path("real") / "new.osp", target);
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_EQ(read_file(folder / "real" / "new.osp"), "new");
}

TEST_F(ReplacementFileTest, ALoopOfLinksIsRefused) {
    fs::create_symlink("other.osp", target);
    // The two links point at each other, so following them must stop with a refusal instead of
    // running on.
    fs::create_symlink("merged.osp", folder / "other.osp");
    const std::set<std::string> before = listing();
    ReplacementFile file(target.c_str());
    EXPECT_EQ(file.stream(), nullptr);
    EXPECT_EQ(listing(), before);
}

TEST_F(ReplacementFileTest, APipeIsWrittenDirectly) {
    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    // A reader first, so that opening the pipe for writing does not wait.
    int reader = open(target.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The 16 bytes fit in the pipe's buffer, so the write finishes although nothing is read until
    // afterwards.
    ASSERT_TRUE(replace(target, "through the pipe"));
    char received[64] = {};
    EXPECT_EQ(read(reader, received, sizeof received - 1), 16);
    close(reader);
    EXPECT_STREQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(target));
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

TEST_F(ReplacementFileTest, ADeviceIsWrittenDirectlyAndReportsItsFailures) {
    ASSERT_TRUE(replace("/dev/null", "into nothing"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    if (fs::is_character_file("/dev/full")) {
        // This short text fits in the stream's buffer, so fputs can succeed; the device's error
        // appears only when the buffer is flushed, and commit must report it.
        EXPECT_FALSE(replace("/dev/full", "onto a full disk"));
    }
}

#endif  // _WIN32

}  // namespace
