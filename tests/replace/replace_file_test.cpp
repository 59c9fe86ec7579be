#include "replace/replace_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "replace/temporary_name.h"
#include "support/test_support.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;
using Kind = ReplacementFile::Kind;

class ReplacementFileTest : public test_support::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        target = path_of("merged.osp");
    }

    // Everything below the scratch folder, links included, by relative path.
    [[nodiscard]] std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            names.insert(entry.path().lexically_relative(folder).generic_string());
        }
        return names;
    }

    // Writes `content` through a ReplacementFile for `path` and commits it.
    static bool replace(const std::string& path, const char* content) {
        ReplacementFile file(path.c_str());
        std::FILE* stream = file.create();
        if (stream == nullptr) {
            return false;
        }
        std::fputs(content, stream);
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
        std::FILE* stream = file.create();
        ASSERT_NE(stream, nullptr);
        std::fputs("half", stream);
        EXPECT_EQ(listing().size(), 2U) << "the temporary file is beside the target";
    }
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

TEST_F(ReplacementFileTest, AnExceptionLeavesNoTemporaryFile) {
    try {
        ReplacementFile file(target.c_str());
        std::FILE* stream = file.create();
        ASSERT_NE(stream, nullptr);
        std::fputs("half", stream);
        throw std::runtime_error("thrown while writing");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(listing(), std::set<std::string>{});
}

// The existing content comes from the file that was opened: what another
// program puts at the path later is neither read nor replaced.
TEST_F(ReplacementFileTest, ReadsAndReplacesOnlyTheFileItOpened) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets no other program put a file in place of one that is open";
#endif
    write_file(target, "opened");
    ReplacementFile file(target.c_str());
    ASSERT_EQ(file.kind(), Kind::existing_file);
    write_file(path_of("other.osp"), "put there later");
    fs::rename(path_of("other.osp"), target);

    std::FILE* existing = file.read_existing();
    ASSERT_NE(existing, nullptr);
    char read[16] = {};
    EXPECT_EQ(std::fread(read, 1, sizeof read - 1, existing), 6U);
    EXPECT_STREQ(read, "opened");
    (void)std::fclose(existing);

    std::FILE* stream = file.create();
    ASSERT_NE(stream, nullptr);
    std::fputs("new", stream);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error(), "another program changed the file during the save");
    EXPECT_EQ(read_file(target), "put there later");
}

TEST_F(ReplacementFileTest, ANewFileThatAnotherProgramMadeMeanwhileIsNotReplaced) {
    {
        ReplacementFile file(target.c_str());
        ASSERT_EQ(file.kind(), Kind::new_file);
        std::FILE* stream = file.create();
        ASSERT_NE(stream, nullptr);
        std::fputs("new", stream);
        write_file(target, "made meanwhile");
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(read_file(target), "made meanwhile");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

// Runs that write one file take turns: the second waits, says so first,
// and goes on only once the first is done.
TEST_F(ReplacementFileTest, ASecondWriterWaitsUntilTheFirstIsDone) {
    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "an existing file" : "a new file");
        fs::remove(target);
        if (existing) {
            write_file(target, "old");
        }
        auto first = std::make_unique<ReplacementFile>(target.c_str());
        std::atomic<bool> waiting{false};
        std::atomic<bool> second_opened{false};
        std::atomic<bool> first_done{false};
        bool opened_after_the_first = false;
        std::thread second([&] {
            ReplacementFile file(target.c_str(), [&] { waiting = true; });
            opened_after_the_first = first_done;
            second_opened = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!waiting && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(waiting) << "the second writer did not wait";
        EXPECT_FALSE(second_opened);
        if (std::FILE* stream = first->create()) {
            std::fputs("first", stream);
        }
        EXPECT_TRUE(first->commit());
        first_done = true;
        first.reset();
        second.join();
        EXPECT_TRUE(opened_after_the_first);
    }
}

struct Refusal {
    const char* label;
    std::string path;
    int error;  // errno whose words error() gives
};

TEST_F(ReplacementFileTest, RefusesWhatCannotBeReplacedSaysWhyAndChangesNothing) {
    const std::vector<std::string> paths = test_support::unwritable_paths(folder);
    const Refusal refusals[] = {{"missing folder", paths[0], ENOENT},
                                {"folder", paths[1], EISDIR},
                                {"through a regular file", paths[2], ENOTDIR},
                                {"empty path", paths[3], ENOENT}};
    const std::set<std::string> before = listing();
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.label);
        ReplacementFile file(refusal.path.c_str());
        EXPECT_EQ(file.kind(), Kind::refused);
        EXPECT_FALSE(file.may_write());
        EXPECT_EQ(file.create(), nullptr);
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), error_text(refusal.error));
    }
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(read_file(folder / "plain.txt"), "plain");
}

TEST_F(ReplacementFileTest, AFileThisUserMayNotWriteIsLeftAsItWas) {
    write_file(target, "protected");
    fs::permissions(target, fs::perms::owner_read);
    if (std::FILE* probe = std::fopen(target.c_str(), "a")) {
        (void)std::fclose(probe);
        GTEST_SKIP() << "this user may write read-only files (as root, the test "
                        "unprivileged.as-nobody runs this one as nobody)";
    }
    ReplacementFile file(target.c_str());
    EXPECT_EQ(file.kind(), Kind::existing_file);
    EXPECT_FALSE(file.may_write());
    EXPECT_EQ(file.error(), error_text(EACCES));
    EXPECT_EQ(file.create(), nullptr);
    EXPECT_EQ(read_file(target), "protected");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

// A name as long as the file system allows still gets a temporary name
// that fits, cut between two characters.
TEST_F(ReplacementFileTest, ANameOfTheLongestLengthIsWritten) {
    std::string name(252, 'a');
    name += "\xC3\xA4";  // a two-byte character, 254 bytes
    name += 'z';
#ifdef _WIN32
    name = std::string(254, 'a');  // 255 UTF-16 units is the limit there
#endif
    ASSERT_TRUE(replace(path_of(name), "long"));
    EXPECT_EQ(read_file(path_of(name)), "long");

    const std::string temporary = temporary_name(name, 255, 0x0123456789abcdefULL);
    EXPECT_LE(temporary.size(), 255U);
    EXPECT_EQ(temporary.substr(temporary.size() - 21), ".0123456789abcdef.tmp");
    const std::string cut = temporary_name(std::string(233, 'a') + "\xC3\xA4", 255, 1);
    EXPECT_EQ(cut, std::string(233, 'a') + ".0000000000000001.tmp")
        << "a character is not cut in two";
}

#ifdef _WIN32

// ReplaceFileW keeps the old file's attributes but for hidden and system,
// which the save gives the new file itself.
TEST_F(ReplacementFileTest, AReplacedFileStaysHiddenAndASystemFile) {
    write_file(target, "old");
    const std::wstring wide = fs::path(target).wstring();
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_NE(SetFileAttributesW(wide.c_str(), kept), 0);
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(GetFileAttributesW(wide.c_str()) & kept, kept);
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

#else

// Sets the process's file mode creation mask for one test.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : saved_(umask(mask)) {}
    ~ScopedUmask() { umask(saved_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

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

// The temporary file is found beside the target while it is written.
std::string temporary_beside(const fs::path& folder, const std::string& target_name) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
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
        ASSERT_NE(file.create(), nullptr);
        std::string temporary = temporary_beside(folder, "merged.osp");
        EXPECT_EQ(fs::file_size(temporary), 0U);
        EXPECT_EQ(mode_of(temporary), kept);
    }
    fs::remove(target);
    ReplacementFile file(target.c_str());
    ASSERT_NE(file.create(), nullptr);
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
    fs::create_symlink(fs::path("real") / "link.osp", target);
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "real" / "link.osp")));
    EXPECT_EQ(read_file(folder / "real" / "deeper" / "target.osp"), "new");
    EXPECT_EQ(listing(), (std::set<std::string>{"merged.osp", "real", "real/link.osp",
                                                "real/deeper", "real/deeper/target.osp"}));
}

TEST_F(ReplacementFileTest, ALinkToAFileNotYetMadeGetsThatFileAndNothingBeforeTheSave) {
    fs::create_directories(folder / "real" / "deeper");
    fs::create_symlink(fs::path("deeper") / "new.osp", folder / "real" / "link.osp");
    fs::create_symlink(fs::path("real") / "link.osp", target);
    const std::set<std::string> before = listing();
    {
        ReplacementFile file(target.c_str());
        EXPECT_EQ(file.kind(), Kind::new_file);
        EXPECT_EQ(listing(), before) << "nothing is made before the save";
    }
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_EQ(read_file(folder / "real" / "deeper" / "new.osp"), "new");
}

// In a folder that everyone may write, with the sticky bit, as /tmp: a link
// of another user to a file not yet made is not followed, as the system
// would not follow a link of that user's to a file that exists.
TEST_F(ReplacementFileTest, ALinkOfAnotherUserInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may make a link that another user owns";
    }
    const fs::path shared = folder / "shared";
    const fs::path guarded = folder / "guarded";
    fs::create_directories(shared);
    fs::create_directories(guarded);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(guarded.c_str(), 0700), 0);
    const fs::path link = shared / "out.osp";
    fs::create_symlink(guarded / "victim.osp", link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);  // nobody's
    ReplacementFile file(link.c_str());
    EXPECT_EQ(file.kind(), Kind::refused);
    EXPECT_EQ(file.error(), error_text(EACCES));
    EXPECT_FALSE(fs::exists(guarded / "victim.osp"));

    ASSERT_EQ(lchown(link.c_str(), 0, 0), 0);  // this user's own link is followed
    ASSERT_TRUE(replace(link.string(), "new"));
    EXPECT_EQ(read_file(guarded / "victim.osp"), "new");
}

TEST_F(ReplacementFileTest, ALoopOfLinksIsRefused) {
    fs::create_symlink("other.osp", target);
    fs::create_symlink("merged.osp", folder / "other.osp");
    const std::set<std::string> before = listing();
    ReplacementFile file(target.c_str());
    EXPECT_EQ(file.kind(), Kind::refused);
    EXPECT_EQ(file.error(), error_text(ELOOP));
    EXPECT_EQ(file.create(), nullptr);
    EXPECT_EQ(listing(), before);
}

TEST_F(ReplacementFileTest, APipeIsWrittenDirectlyAndNeverRead) {
    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    // A reader first, so that opening the pipe for writing does not wait.
    int reader = open(target.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        ReplacementFile file(target.c_str());
        EXPECT_EQ(file.kind(), Kind::device);
        EXPECT_EQ(file.read_existing(), nullptr);
        std::FILE* stream = file.create();
        ASSERT_NE(stream, nullptr);
        std::fputs("through the pipe", stream);
        ASSERT_TRUE(file.commit());
    }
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
        ReplacementFile file("/dev/full");
        std::FILE* stream = file.create();
        ASSERT_NE(stream, nullptr);
        std::fputs("onto a full disk", stream);
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), error_text(ENOSPC));
    }
}

// SIGINT, SIGTERM and SIGHUP in the middle of a save: the temporary file is
// removed, the old file stays, and the process ends by the signal.
TEST_F(ReplacementFileTest, ASignalDuringTheSaveRemovesTheTemporaryFile) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal_number));
        write_file(target, "old");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ReplacementFile file(target.c_str());
            std::FILE* stream = file.create();
            if (stream != nullptr) {
                std::fputs("half", stream);
                (void)std::fflush(stream);
                (void)raise(signal_number);
            }
            _exit(3);  // not reached where the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(read_file(target), "old");
        EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
    }
}

#endif  // _WIN32

#ifdef __linux__

// ACLs in the form Linux keeps them in: a version, then entries of a tag,
// permissions and an id, little-endian.
struct AclEntry {
    unsigned tag;
    unsigned permissions;
    unsigned id;
};

std::vector<char> acl_of(const std::vector<AclEntry>& entries) {
    std::vector<char> acl{2, 0, 0, 0};
    for (const AclEntry& entry : entries) {
        const unsigned fields[] = {entry.tag, entry.permissions};
        for (unsigned field : fields) {
            acl.push_back(static_cast<char>(field & 0xFFU));
            acl.push_back(static_cast<char>(field >> 8U));
        }
        for (int shift = 0; shift < 32; shift += 8) {
            acl.push_back(static_cast<char>((entry.id >> static_cast<unsigned>(shift)) & 0xFFU));
        }
    }
    return acl;
}

std::vector<char> attribute_of(const std::string& path, const char* name) {
    std::vector<char> value(4096);
    const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return value;
}

constexpr unsigned acl_user_obj = 0x01;
constexpr unsigned acl_user = 0x02;
constexpr unsigned acl_group_obj = 0x04;
constexpr unsigned acl_mask = 0x10;
constexpr unsigned acl_other = 0x20;
constexpr unsigned no_id = 0xFFFFFFFFU;

// setfacl -m u:nobody:rw,g::---,m::rw: the mode's group bits show the mask,
// so a plain copy of the mode would give the owning group rw and take the
// named user's access away.
TEST_F(ReplacementFileTest, AReplacedFileKeepsItsAccessControlListAndUserAttributes) {
    write_file(target, "old");
    const std::vector<char> acl = acl_of({{acl_user_obj, 6, no_id},
                                          {acl_user, 6, 65534},
                                          {acl_group_obj, 0, no_id},
                                          {acl_mask, 6, no_id},
                                          {acl_other, 0, no_id}});
    if (setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "this file system keeps no ACLs: " << error_text(errno);
    }
    const bool has_user_attributes = setxattr(target.c_str(), "user.note", "kept", 4, 0) == 0;
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_EQ(attribute_of(target, "system.posix_acl_access"), acl);
    EXPECT_EQ(mode_of(target), mode_t{0660});
    if (has_user_attributes) {
        EXPECT_EQ(attribute_of(target, "user.note"), (std::vector<char>{'k', 'e', 'p', 't'}));
    }
}

// What the kernel gives a file that a program creates in the folder is the
// measure: the folder's default ACL, masked by the mode 0666, the umask not
// applied, the same as the ACL of a file made there with open(2).
TEST_F(ReplacementFileTest, ANewFileInAFolderWithADefaultAclGetsWhatAnyNewFileGets) {
    const std::vector<char> default_acl = acl_of({{acl_user_obj, 7, no_id},
                                                  {acl_user, 7, 65534},
                                                  {acl_group_obj, 5, no_id},
                                                  {acl_mask, 7, no_id},
                                                  {acl_other, 5, no_id}});
    if (setxattr(folder.c_str(), "system.posix_acl_default", default_acl.data(), default_acl.size(),
                 0) != 0) {
        GTEST_SKIP() << "this file system keeps no ACLs: " << error_text(errno);
    }
    ScopedUmask scoped(077);
    const std::string reference = path_of("made by open.osp");
    const int descriptor = open(reference.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_EQ(attribute_of(target, "system.posix_acl_access"),
              attribute_of(reference, "system.posix_acl_access"));
    EXPECT_EQ(mode_of(target), mode_of(reference));
    EXPECT_EQ(mode_of(target), mode_t{0664});
}

#endif  // __linux__

}  // namespace
