// The save meeting what a file system or a user can do to it, made to happen
// on purpose: run with the fault injector preloaded (LD_PRELOAD), which
// reads its settings from the environment at every call, so that each test
// sets them for the one call under test.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "replace/replace_file.h"
#include "replace_test_support.h"
#include "support/deadline.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef QUORVEL_ADDRESS_SANITIZER
// The injector is preloaded ahead of AddressSanitizer's runtime, which would
// refuse to start; the options of the environment still apply over this.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "verify_asan_link_order=0";
}
#endif

namespace {

namespace fs = std::filesystem;
using namespace replace_test;
using test_support::read_file;
using test_support::write_file;

class ReplaceFaultTest : public test_support::ScratchFolderTest {
protected:
    void SetUp() override {
        if (std::getenv("LD_PRELOAD") == nullptr) {
            GTEST_SKIP() << "runs with the fault injector preloaded (ctest sets LD_PRELOAD)";
        }
        ScratchFolderTest::SetUp();
        target = path_of("merged.osp");
    }
    void TearDown() override {
        for (const char* name :
             {"QUORVEL_FAIL", "QUORVEL_PATH", "QUORVEL_ERRNO", "QUORVEL_MAKE", "QUORVEL_NAME_MAX",
              "QUORVEL_SIGNAL", "QUORVEL_PAUSE_MS", "QUORVEL_TRACE"}) {
            unsetenv(name);
        }
        ScratchFolderTest::TearDown();
    }

    // `operation` fails on the files opened under a path that `pattern`
    // matches: the folder as opened, merged.osp or its temporary files.
    static void fail(const char* operation, int error_number,
                     const std::string& pattern = "*merged.osp*") {
        setenv("QUORVEL_PATH", pattern.c_str(), 1);
        setenv("QUORVEL_FAIL", operation, 1);
        setenv("QUORVEL_ERRNO", std::to_string(error_number).c_str(), 1);
    }

    [[nodiscard]] std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // The files of a batch in the scratch folder, under `folder_lock`, each
    // made, written ("new") and finished as `sync` says: one.osd and two.nif
    // new, merged.osp over "old". A fault for the batch is set before, as the
    // injector watches a file from its open.
    [[nodiscard]] std::vector<std::unique_ptr<ReplacementFile>> finished_batch(
        ReplacementFile::Sync sync) {
        const test_support::Deadline deadline(std::chrono::seconds(10), "the batch's making");
        write_file(target, "old");
        folder_lock = std::make_unique<FolderLock>(folder.string().c_str());
        ReplacementFile::Options options;
        options.lock = false;
        std::vector<std::unique_ptr<ReplacementFile>> files;
        for (const char* name : {"one.osd", "two.nif", "merged.osp"}) {
            files.push_back(std::make_unique<ReplacementFile>(path_of(name).c_str(), options));
            std::FILE* stream = files.back()->create();
            EXPECT_NE(stream, nullptr) << files.back()->error();
            if (stream != nullptr) {
                std::fputs("new", stream);
            }
            EXPECT_TRUE(files.back()->finish(sync)) << files.back()->error();
        }
        return files;
    }

    std::string target;
    std::unique_ptr<FolderLock> folder_lock;
};

using Sync = ReplacementFile::Sync;

// syncfs fails on the folder's file system: no file of the batch is put in
// place, since put_in_place() syncs first what no sync covered, and when the
// batch goes its temporary files go.
TEST_F(ReplaceFaultTest, AFileSystemThatCannotBeSyncedPutsNoFileOfTheBatchInPlace) {
    fail("syncfs", EIO, folder.string());
    std::vector<std::unique_ptr<ReplacementFile>> files = finished_batch(Sync::with_the_others);
    EXPECT_FALSE(files.front()->sync_file_system());
    EXPECT_EQ(files.front()->error(), error_text(EIO));
    for (const auto& file : files) {
        EXPECT_FALSE(file->put_in_place());
        EXPECT_EQ(file->error(), error_text(EIO));
    }
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(listing().size(), 4U) << "the temporary files wait beside the old file";
    files.clear();
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

// The rename of one file of a batch fails: that file is as it was, with the
// system's reason, and the others are put in place.
TEST_F(ReplaceFaultTest, ARenameThatFailsInABatchLeavesThatFileAsItWas) {
    fail("rename", EACCES, "two.nif.*.tmp");
    std::vector<std::unique_ptr<ReplacementFile>> files = finished_batch(Sync::with_the_others);
    ASSERT_TRUE(files.front()->sync_file_system()) << files.front()->error();
    EXPECT_TRUE(files[0]->put_in_place()) << files[0]->error();
    EXPECT_FALSE(files[1]->put_in_place());
    EXPECT_EQ(files[1]->error(), error_text(EACCES));
    EXPECT_TRUE(files[2]->put_in_place()) << files[2]->error();
    files.clear();
    EXPECT_EQ(read_file(path_of("one.osd")), "new");
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(listing(), (std::set<std::string>{"merged.osp", "one.osd"}));
}

// The lines of the injector's trace of the save's calls.
std::vector<std::string> trace_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::string text = read_file(path);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The folder refuses its sync after the renames: the batch stays in place,
// and the refusal is not a failure.
TEST_F(ReplaceFaultTest, AFolderThatCannotBeSyncedKeepsTheBatchInPlace) {
    fail("fsync", EIO, folder.string());
    const std::string trace = folder.string() + ".trace";
    setenv("QUORVEL_TRACE", trace.c_str(), 1);
    std::vector<std::unique_ptr<ReplacementFile>> files = finished_batch(Sync::with_the_others);
    ASSERT_TRUE(files.front()->sync_file_system()) << files.front()->error();
    for (const auto& file : files) {
        EXPECT_TRUE(file->put_in_place()) << file->error();
    }
    files.front()->sync_folder();
    files.clear();
    const std::vector<std::string> lines = trace_lines(trace);
    fs::remove(trace);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "fsync " + folder.string()), 1)
        << "the folder's sync was made, and failed";
    for (const char* name : {"one.osd", "two.nif", "merged.osp"}) {
        EXPECT_EQ(read_file(path_of(name)), "new") << name;
    }
    EXPECT_EQ(listing(), (std::set<std::string>{"merged.osp", "one.osd", "two.nif"}));
}

struct BatchSync {
    const char* label;
    Sync sync;
    enum class Asked { never, of_the_first, of_each } asked;  // sync_file_system()
    long syncs_of_the_file_system;
    long syncs_of_files;
};

// A batch left to a sync of its file system syncs it once, before the first
// rename, whether sync_file_system() is asked of one file, of each, or of
// none; a batch synced now syncs each file and never the file system.
TEST_F(ReplaceFaultTest, ABatchSyncsItsFileSystemOnceBeforeTheFirstRename) {
    using Asked = BatchSync::Asked;
    const BatchSync batch_syncs[] = {
        {"synced now", Sync::now, Asked::of_the_first, 0, 3},
        {"with the others, asked of the first", Sync::with_the_others, Asked::of_the_first, 1, 0},
        {"with the others, asked of each", Sync::with_the_others, Asked::of_each, 1, 0},
        {"with the others, never asked", Sync::with_the_others, Asked::never, 1, 0},
    };
    const std::string trace = folder.string() + ".trace";
    for (const BatchSync& batch_sync : batch_syncs) {
        SCOPED_TRACE(batch_sync.label);
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::remove(trace);
        setenv("QUORVEL_TRACE", trace.c_str(), 1);
        std::vector<std::unique_ptr<ReplacementFile>> files = finished_batch(batch_sync.sync);
        for (const auto& file : files) {
            if (batch_sync.asked == Asked::of_each ||
                (batch_sync.asked == Asked::of_the_first && file == files.front())) {
                EXPECT_TRUE(file->sync_file_system()) << file->error();
            }
        }
        for (const auto& file : files) {
            EXPECT_TRUE(file->put_in_place()) << file->error();
        }
        unsetenv("QUORVEL_TRACE");
        const std::vector<std::string> lines = trace_lines(trace);
        auto is = [](const char* operation, const char* ending) {
            return [operation, ending](const std::string& line) {
                const std::string start = std::string(operation) + " ";
                const std::string end = ending;
                return line.rfind(start, 0) == 0 && line.size() >= end.size() &&
                       line.compare(line.size() - end.size(), end.size(), end) == 0;
            };
        };
        const auto file_system_sync = is("syncfs", "");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), file_system_sync),
                  batch_sync.syncs_of_the_file_system);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), is("fsync", ".tmp")),
                  batch_sync.syncs_of_files);
        const auto first_rename = std::find_if(lines.begin(), lines.end(), is("rename", ""));
        EXPECT_NE(first_rename, lines.end());
        EXPECT_EQ(std::find_if(first_rename, lines.end(), file_system_sync), lines.end())
            << "the file system is synced before the first rename";
        for (const char* name : {"one.osd", "two.nif", "merged.osp"}) {
            EXPECT_EQ(read_file(path_of(name)), "new") << name;
        }
    }
    fs::remove(trace);
}

// NFS says EINVAL to RENAME_NOREPLACE, an old kernel ENOSYS: a new file is
// then linked into place, which fails as the flag would where another
// program made the name meanwhile, and is never renamed over that file.
TEST_F(ReplaceFaultTest, ANewFileWhereTheSystemCannotRenameWithoutReplacingIsLinked) {
    for (int error_number : {EINVAL, ENOSYS}) {
        for (bool made_meanwhile : {false, true}) {
            SCOPED_TRACE(error_text(error_number) + (made_meanwhile ? ", made meanwhile" : ""));
            fs::remove(target);
            fail("renameat2", error_number);
            if (made_meanwhile) {
                setenv("QUORVEL_MAKE", "1", 1);
            } else {
                unsetenv("QUORVEL_MAKE");
            }
            EXPECT_EQ(replace(target, "new"), !made_meanwhile);
            EXPECT_EQ(read_file(target), made_meanwhile ? "made meanwhile" : "new");
            EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
        }
    }
}

// Another program makes the name between the last check and the rename.
TEST_F(ReplaceFaultTest, ANewFileMadeJustBeforeTheRenameIsNotReplaced) {
    setenv("QUORVEL_PATH", "*merged.osp*", 1);
    setenv("QUORVEL_FAIL", "renameat2", 1);
    setenv("QUORVEL_MAKE", "1", 1);
    ReplacementFile file(target.c_str());
    std::FILE* stream = file.create();
    ASSERT_NE(stream, nullptr);
    std::fputs("new", stream);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error(), error_text(EEXIST));
    EXPECT_EQ(read_file(target), "made meanwhile");
}

struct AclCallFailure {
    const char* label;
    const char* operation;
    bool old_file_has_acl;
    bool folder_has_default_acl;
    bool new_file;
    bool on_the_folder;  // the call fails on the folder, not on the files
};

// exFAT, vfat and ramfs keep no ACLs and say ENOTSUP: the save goes on with
// the mode alone.
TEST_F(ReplaceFaultTest, AFileSystemWithoutAclsIsSavedTo) {
    const std::vector<char> acl = acl_of({{acl_user_obj, 6, no_id},
                                          {acl_user, 6, nobody},
                                          {acl_group_obj, 4, no_id},
                                          {acl_mask, 6, no_id},
                                          {acl_other, 0, no_id}});
    const std::vector<char> default_acl = acl_of({{acl_user_obj, 7, no_id},
                                                  {acl_user, 7, nobody},
                                                  {acl_group_obj, 5, no_id},
                                                  {acl_mask, 7, no_id},
                                                  {acl_other, 5, no_id}});
    const AclCallFailure failures[] = {
        {"reading the old file's ACL", "fgetxattr", false, false, false, false},
        {"removing what the folder gave", "fremovexattr", false, true, false, false},
        {"setting the old file's ACL", "fsetxattr", true, false, false, false},
        {"reading the folder's default ACL", "fgetxattr", false, true, true, true},
        {"setting a new file's ACL", "fsetxattr", false, true, true, false},
    };
    for (const AclCallFailure& failure : failures) {
        SCOPED_TRACE(failure.label);
        unsetenv("QUORVEL_FAIL");
        fs::remove(target);
        (void)removexattr(folder.c_str(), "system.posix_acl_default");
        if (failure.folder_has_default_acl &&
            setxattr(folder.c_str(), "system.posix_acl_default", default_acl.data(),
                     default_acl.size(), 0) != 0) {
            GTEST_SKIP() << "this file system keeps no ACLs: " << error_text(errno);
        }
        if (!failure.new_file) {
            write_file(target, "old");
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
            if (failure.old_file_has_acl) {
                ASSERT_EQ(
                    setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0),
                    0);
            }
        }
        fail(failure.operation, ENOTSUP,
             failure.on_the_folder ? folder.string() : std::string("*merged.osp*"));
        EXPECT_TRUE(replace(target, "new"));
        unsetenv("QUORVEL_FAIL");
        EXPECT_EQ(read_file(target), "new");
        EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
    }
}

// eCryptfs takes names of 143 bytes: a temporary name longer than the
// folder takes cannot be made there.
TEST_F(ReplaceFaultTest, TheTemporaryNameFitsTheFoldersLimitOnAName) {
    const std::string name(140, 'n');
    setenv("QUORVEL_NAME_MAX", "143", 1);
    EXPECT_TRUE(replace(path_of(name), "new"));
    EXPECT_EQ(read_file(path_of(name)), "new");
    EXPECT_EQ(listing(), std::set<std::string>{name});
}

// A signal that comes while the temporary file is being made waits until the
// file is in the table of pending files, and then removes it.
TEST_F(ReplaceFaultTest, ASignalWhileTheTemporaryFileIsMadeRemovesIt) {
    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over an old file" : "a new file");
        fs::remove(target);
        if (existing) {
            write_file(target, "old");
        }
        setenv("QUORVEL_PATH", "*merged.osp.*.tmp", 1);
        setenv("QUORVEL_FAIL", "openat", 1);
        setenv("QUORVEL_SIGNAL", std::to_string(SIGTERM).c_str(), 1);
        const pid_t child = start_child([&] {
            ReplacementFile file(target.c_str());
            return file.create() != nullptr ? 0 : 3;
        });
        ASSERT_GT(child, 0);
        const ChildEnd end = wait_for(child, std::chrono::seconds(20));
        EXPECT_TRUE(end.signalled_by(SIGTERM)) << end.status;
        EXPECT_EQ(listing(),
                  existing ? std::set<std::string>{"merged.osp"} : std::set<std::string>{});
    }
}

// Each signal that ends the process, sent from outside while the temporary
// file is made and given the old file's access, each step waiting a moment:
// the first wait is before the file is in the table of pending files, where
// the signal must wait too. The temporary file is removed, the old file is
// as it was, and the process ends by that signal.
class ASignalDuringTheSaveTest : public ReplaceFaultTest,
                                 public ::testing::WithParamInterface<NamedSignal> {};

TEST_P(ASignalDuringTheSaveTest, RemovesTheTemporaryFileAndEndsTheProcessByIt) {
    const int signal_number = GetParam().number;
    write_file(target, "old");
    setenv("QUORVEL_PATH", "*merged.osp.*.tmp", 1);
    setenv("QUORVEL_PAUSE_MS", "300", 1);
    const pid_t child = start_child([&] {
        const struct rlimit no_core { 0, 0 };
        (void)setrlimit(RLIMIT_CORE, &no_core);
        ReplacementFile file(target.c_str());
        std::FILE* stream = file.create();
        if (stream == nullptr) {
            return 3;
        }
        std::fputs("new", stream);
        return file.commit() ? 0 : 4;
    });
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (listing().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(listing().size(), 2U) << "no temporary file was made";
    (void)kill(child, signal_number);
    const ChildEnd end = wait_for(child, std::chrono::seconds(10));
    EXPECT_TRUE(end.signalled_by(signal_number)) << end.status;
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

INSTANTIATE_TEST_SUITE_P(EveryEndingSignal, ASignalDuringTheSaveTest,
                         ::testing::ValuesIn(ending_signals()),
                         [](const ::testing::TestParamInfo<NamedSignal>& info) {
                             return info.param.name;
                         });

// ---- Another user watching the folder -------------------------------------

// A child as nobody that opens, for reading and for writing, every temporary
// file as soon as it is made or its access changes, and reports each open
// that the system allowed, one line per open, to `report`.
pid_t start_watcher(const fs::path& folder, int report, int ready) {
    return start_child([&] {
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
            return 2;
        }
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_ATTRIB) < 0) {
            return 2;
        }
        (void)write(ready, "r", 1);
        alignas(struct inotify_event) char events[4096];
        for (;;) {
            const ssize_t length = read(watch, events, sizeof events);
            if (length <= 0) {
                return 2;
            }
            for (char* at = events; at < events + length;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(at);
                at += sizeof(struct inotify_event) + event->len;
                const std::string name = event->len > 0 ? event->name : "";
                if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) {
                    continue;
                }
                for (int access : {O_RDWR, O_RDONLY}) {
                    const int opened = open((folder / name).c_str(), access | O_NOFOLLOW);
                    if (opened >= 0) {
                        const std::string line =
                            name + (access == O_RDWR ? " read-write\n" : " read-only\n");
                        (void)write(report, line.data(), line.size());
                        (void)close(opened);
                    }
                }
            }
        }
    });
}

struct Watched {
    const char* label;
    mode_t mode;
    std::vector<AclEntry> acl;  // the old file's, none where empty
    bool folder_default_acl;    // a default ACL that lets nobody in
};

// Every step of the temporary file's access waits a moment, and another
// user's watcher tries to open it at each: it never may, where the old file
// shuts that user out. A probe at the end shows that the watcher sees.
TEST_F(ReplaceFaultTest, AnotherUserCannotOpenTheTemporaryFileAtAnyStep) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may watch as another user";
    }
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const Watched cases[] = {
        {"an ACL that shuts nobody out of a file everyone may write",
         0666,
         {{acl_user_obj, 6, no_id},
          {acl_user, 0, nobody},
          {acl_group_obj, 6, no_id},
          {acl_mask, 6, no_id},
          {acl_other, 6, no_id}},
         false},
        {"a file without an ACL in a folder whose default ACL lets nobody in", 0660, {}, true},
    };
    for (const Watched& watched : cases) {
        SCOPED_TRACE(watched.label);
        (void)removexattr(folder.c_str(), "system.posix_acl_default");
        fs::remove(target);
        write_file(target, "old");
        ASSERT_EQ(chmod(target.c_str(), watched.mode), 0);
        if (!watched.acl.empty()) {
            const std::vector<char> acl = acl_of(watched.acl);
            if (setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) !=
                0) {
                GTEST_SKIP() << "this file system keeps no ACLs: " << error_text(errno);
            }
        }
        if (watched.folder_default_acl) {
            const std::vector<char> acl = acl_of({{acl_user_obj, 7, no_id},
                                                  {acl_user, 7, nobody},
                                                  {acl_group_obj, 7, no_id},
                                                  {acl_mask, 7, no_id},
                                                  {acl_other, 5, no_id}});
            ASSERT_EQ(
                setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
        }
        int report[2];
        int ready[2];
        ASSERT_EQ(pipe2(report, O_CLOEXEC | O_NONBLOCK), 0);
        ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
        const pid_t watcher = start_watcher(folder, report[1], ready[1]);
        char signal = 0;
        ASSERT_EQ(read(ready[0], &signal, 1), 1) << "the watcher did not start";

        setenv("QUORVEL_PATH", "*merged.osp.*.tmp", 1);
        setenv("QUORVEL_PAUSE_MS", "100", 1);
        EXPECT_TRUE(replace(target, "new"));
        unsetenv("QUORVEL_PAUSE_MS");
        unsetenv("QUORVEL_PATH");

        // The probe: a file that anyone may open.
        const std::string probe = path_of("probe.tmp");
        write_file(probe, "probe");
        ASSERT_EQ(chmod(probe.c_str(), 0666), 0);
        std::string reported;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reported.find("probe.tmp read-write") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            char buffer[512];
            const ssize_t length = read(report[0], buffer, sizeof buffer);
            if (length > 0) {
                reported.append(buffer, static_cast<std::size_t>(length));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        (void)kill(watcher, SIGKILL);
        (void)waitpid(watcher, nullptr, 0);
        for (int descriptor : {report[0], report[1], ready[0], ready[1]}) {
            (void)close(descriptor);
        }
        fs::remove(probe);
        ASSERT_NE(reported.find("probe.tmp read-write"), std::string::npos)
            << "the watcher saw nothing: " << reported;
        reported.erase(reported.find("probe.tmp"));
        EXPECT_EQ(reported, "") << "nobody opened the temporary file";
    }
}

}  // namespace
