// The save of the files that a run writes beside a project: its options,
// files finished, synced and put in place as one batch, the identity of a
// file put in place and its removal by it, and a folder's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "replace/replace_file.h"
#include "replace_test_support.h"
#include "support/deadline.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/xattr.h>
#endif

// Shows an identity in failures, and a way of syncing in the names of cases.
void PrintTo(const FileIdentity& identity, std::ostream* out) {
    *out << "{" << identity.volume << ", " << identity.index << "}";
}
void PrintTo(ReplacementFile::Sync sync, std::ostream* out) {
    *out << (sync == ReplacementFile::Sync::now ? "now" : "with the others");
}

namespace {

namespace fs = std::filesystem;
using namespace replace_test;
using test_support::read_file;
using test_support::write_file;
using Kind = ReplacementFile::Kind;
using Options = ReplacementFile::Options;
using Sync = ReplacementFile::Sync;

class ReplaceBatchTest : public SaveFolderTest {
protected:
    // Empties the scratch folder, for the next case of a table.
    void start_afresh() const {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
};

// Writes `content` through `file` and commits it.
bool commit(ReplacementFile& file, const char* content) {
    std::FILE* stream = file.create();
    if (stream == nullptr) {
        return false;
    }
    std::fputs(content, stream);
    return file.commit();
}

// Makes `link` a symbolic link to `to`, to a folder where `folder` says.
// @return false where the system makes none (Wine says that it made one, and
// made nothing).
bool made_link(const fs::path& to, const fs::path& link, bool folder) {
    std::error_code error;
    if (folder) {
        fs::create_directory_symlink(to, link, error);
    } else {
        fs::create_symlink(to, link, error);
    }
    return !error && fs::is_symlink(fs::symlink_status(link));
}

constexpr const char* no_links =
    "this system makes no symbolic links (Wine's CreateSymbolicLinkW "
    "makes nothing)";

// Who the file at `path` is, a link itself where it is one, as the system
// tells it by another call than the save's; zero where nothing is there.
FileIdentity identity_at(const fs::path& path) {
    FileIdentity identity;
#ifdef _WIN32
    HANDLE file =
        CreateFileW(path.wstring().c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileInformationByHandle(file, &information) != 0) {
            identity = {information.dwVolumeSerialNumber,
                        (static_cast<unsigned long long>(information.nFileIndexHigh) << 32U) |
                            information.nFileIndexLow,
                        (static_cast<unsigned long long>(information.ftLastWriteTime.dwHighDateTime)
                         << 32U) |
                            information.ftLastWriteTime.dwLowDateTime};
        }
        CloseHandle(file);
    }
#else
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0) {
        identity = {status.st_dev, status.st_ino,
                    static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ULL +
                        static_cast<unsigned long long>(status.st_mtim.tv_nsec)};
    }
#endif
    return identity;
}

// ---- Options ----------------------------------------------------------------

struct LinkAtTheEnd {
    const char* label;
    bool dangling;  // the link points to no file
    bool follow_links;
};

// Shows a link by its label in the names of cases.
void PrintTo(const LinkAtTheEnd& link, std::ostream* out) { *out << link.label; }

class ALinkAtTheLastPartTest : public ReplaceBatchTest,
                               public ::testing::WithParamInterface<LinkAtTheEnd> {};

// merged.osp -> real.osp: without following links nothing is made or
// written, whether real.osp exists or not; following them, real.osp is
// written and the link stays.
TEST_P(ALinkAtTheLastPartTest, IsRefusedBeforeAnythingIsMadeOrFollowedAsAsked) {
    const LinkAtTheEnd& link = GetParam();
    const fs::path pointed = folder / "real.osp";
    if (!link.dangling) {
        write_file(pointed, "old");
    }
    if (!made_link("real.osp", target, false)) {
        GTEST_SKIP() << no_links;
    }
#ifdef _WIN32
    if (link.dangling && link.follow_links) {
        GTEST_SKIP() << "Windows opens no file through a link to a file not yet made";
    }
#endif
    const std::set<std::string> before = listing();
    Options options;
    options.follow_links = link.follow_links;
    ReplacementFile file(target.c_str(), options);
    if (!link.follow_links) {
        EXPECT_EQ(file.kind(), Kind::refused);
#ifdef _WIN32
        EXPECT_NE(file.error(), "") << "the system's words";
#else
        EXPECT_EQ(file.error(), error_text(ELOOP));
#endif
        EXPECT_EQ(file.create(), nullptr);
        EXPECT_EQ(listing(), before) << "nothing is made";
        EXPECT_EQ(fs::exists(pointed), !link.dangling);
        if (!link.dangling) {
            EXPECT_EQ(read_file(pointed), "old");
        }
        return;
    }
    EXPECT_EQ(file.kind(), link.dangling ? Kind::new_file : Kind::existing_file) << file.error();
    ASSERT_TRUE(commit(file, "new")) << file.error();
    EXPECT_EQ(read_file(pointed), "new");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
}

INSTANTIATE_TEST_SUITE_P(EachLink, ALinkAtTheLastPartTest,
                         ::testing::Values(LinkAtTheEnd{"ToAFileRefused", false, false},
                                           LinkAtTheEnd{"ToAFileFollowed", false, true},
                                           LinkAtTheEnd{"DanglingRefused", true, false},
                                           LinkAtTheEnd{"DanglingFollowed", true, true}),
                         [](const ::testing::TestParamInfo<LinkAtTheEnd>& info) {
                             return info.param.label;
                         });

// via -> real: a link among the folders on the way is followed, links at the
// last part not.
TEST_F(ReplaceBatchTest, WithoutFollowingLinksTheFoldersOnTheWayAreFollowed) {
    fs::create_directories(folder / "real");
    if (!made_link("real", folder / "via", true)) {
        GTEST_SKIP() << no_links;
    }
    Options options;
    options.follow_links = false;
    for (const char* content : {"new", "replaced"}) {
        SCOPED_TRACE(content);
        ReplacementFile file(path_of("via/merged.osp").c_str(), options);
        ASSERT_TRUE(commit(file, content)) << file.error();
        EXPECT_EQ(read_file(folder / "real" / "merged.osp"), content);
    }
}

struct HeldLock {
    const char* label;
    bool existing;     // the file exists
    bool folder_lock;  // held: a FolderLock of the file's folder, else the file's own lock
};

// Another writer holds the lock that would cover the file: one without a
// lock of its own is made, writes and commits without waiting for it.
TEST_F(ReplaceBatchTest, AWriterWithoutALockOfItsOwnDoesNotWait) {
    const HeldLock held_locks[] = {
        {"the lock of an existing file", true, false},
        {"the lock of a new file", false, false},
        {"a FolderLock of a new file's folder", false, true},
    };
    for (const HeldLock& held : held_locks) {
        SCOPED_TRACE(held.label);
        start_afresh();
        if (held.existing) {
            write_file(target, "old");
        }
        auto first = held.folder_lock ? nullptr : std::make_unique<ReplacementFile>(target.c_str());
        auto folder_lock =
            held.folder_lock ? std::make_unique<FolderLock>(folder.string().c_str()) : nullptr;
        std::atomic<bool> waited{false};
        std::atomic<bool> done{false};
        bool committed = false;
        std::thread second([&] {
            Options options;
            options.lock = false;
            ReplacementFile file(target.c_str(), options, [&] { waited = true; });
            committed = commit(file, "second");
            done = true;
        });
        EXPECT_TRUE(eventually([&] { return done.load(); }, std::chrono::seconds(10)))
            << "the writer without a lock of its own waited";
        EXPECT_FALSE(waited);
        first.reset();
        folder_lock.reset();
        second.join();
        EXPECT_TRUE(committed);
        EXPECT_EQ(read_file(target), "second");
    }
}

#ifndef _WIN32

struct NewFileMode {
    const char* label;
    unsigned mode;
    mode_t mask;       // the umask
    bool default_acl;  // the folder has one
};

// What open(2) gives a file that it creates with the mode is the measure:
// the mode less the umask, or the folder's default ACL cut to the mode.
TEST_F(ReplaceBatchTest, ANewFileGetsWhatOpenGivesAFileMadeWithItsMode) {
    const NewFileMode modes[] = {
        {"0644 under umask 022", 0644, 022, false},
        {"0660 under umask 027", 0660, 027, false},
        {"0640 under umask 077", 0640, 077, false},
        {"0640 under a default ACL", 0640, 077, true},
        {"0600 under a default ACL", 0600, 022, true},
    };
    const std::vector<char> default_acl = acl_of({{acl_user_obj, 7, no_id},
                                                  {acl_user, 7, nobody},
                                                  {acl_group_obj, 5, no_id},
                                                  {acl_mask, 7, no_id},
                                                  {acl_other, 5, no_id}});
    for (const NewFileMode& mode : modes) {
        SCOPED_TRACE(mode.label);
        start_afresh();
#ifdef __linux__
        if (mode.default_acl && setxattr(folder.c_str(), "system.posix_acl_default",
                                         default_acl.data(), default_acl.size(), 0) != 0) {
            GTEST_SKIP() << "this file system keeps no ACLs: " << error_text(errno);
        }
#else
        if (mode.default_acl) {
            GTEST_SKIP() << "the default ACLs are Linux's here";
        }
#endif
        const ScopedUmask scoped(mode.mask);
        const std::string reference = path_of("made by open.osd");
        const int descriptor =
            open(reference.c_str(), O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(mode.mode));
        ASSERT_GE(descriptor, 0);
        close(descriptor);
        Options options;
        options.new_file_mode = mode.mode;
        ReplacementFile file(target.c_str(), options);
        ASSERT_TRUE(commit(file, "new")) << file.error();
        EXPECT_EQ(mode_of(target), mode_of(reference));
        if (!mode.default_acl) {
            EXPECT_EQ(mode_of(target), mode.mode & ~mode.mask);
        }
#ifdef __linux__
        EXPECT_EQ(attribute_of(target, "system.posix_acl_access"),
                  attribute_of(reference, "system.posix_acl_access"));
#endif
    }
}

#endif  // _WIN32

// ---- A batch ----------------------------------------------------------------

// The files of a batch: a data file and a mesh made in a folder of their
// own, and a project over an old one, each folder under a FolderLock, as
// the run that writes them holds one (two new files' own locks in one
// folder would be one flock, which the second would wait for).
struct BatchFile {
    const char* name;
    const char* old;  // null: a new file
};
constexpr BatchFile batch_files[] = {{"ShapeData/Merged/Merged.osd", nullptr},
                                     {"ShapeData/Merged/Merged.nif", nullptr},
                                     {"SliderSets/Merged.osp", "old project"}};

class ABatchTest : public ReplaceBatchTest, public ::testing::WithParamInterface<Sync> {
protected:
    void SetUp() override {
        ReplaceBatchTest::SetUp();
        for (const fs::path& locked : {folder / "ShapeData" / "Merged", folder / "SliderSets"}) {
            fs::create_directories(locked);
            folder_locks.push_back(std::make_unique<FolderLock>(locked.string().c_str()));
        }
        for (const BatchFile& file : batch_files) {
            if (file.old != nullptr) {
                write_file(folder / file.name, file.old);
            }
        }
    }

    static std::string new_content(const BatchFile& file) {
        return std::string("new ") + file.name;
    }

    // Every file of the batch made, written and finished as the test's
    // parameter says.
    [[nodiscard]] std::vector<std::unique_ptr<ReplacementFile>> finished_batch() const {
        std::vector<std::unique_ptr<ReplacementFile>> files;
        Options options;
        options.lock = false;
        for (const BatchFile& file : batch_files) {
            files.push_back(
                std::make_unique<ReplacementFile>((folder / file.name).string().c_str(), options));
            std::FILE* stream = files.back()->create();
            EXPECT_NE(stream, nullptr) << files.back()->error();
            if (stream != nullptr) {
                std::fputs(new_content(file).c_str(), stream);
            }
            EXPECT_EQ(fs::exists(folder / file.name), file.old != nullptr) << file.name;
            EXPECT_TRUE(files.back()->finish(GetParam())) << files.back()->error();
        }
        return files;
    }

    // The first `in_place` files of the batch hold their new content, the
    // others their old one or nothing, and `temporary_files` temporary files
    // are beside them.
    void expect_at_their_names(std::size_t in_place, std::size_t temporary_files) const {
        for (std::size_t at = 0; at < std::size(batch_files); ++at) {
            const BatchFile& file = batch_files[at];
            const fs::path path = folder / file.name;
            if (at < in_place) {
                EXPECT_EQ(read_file(path), new_content(file));
            } else if (file.old != nullptr) {
                EXPECT_EQ(read_file(path), file.old);
            } else {
                EXPECT_FALSE(fs::exists(path)) << file.name << " is at its name unfinished";
            }
        }
        std::size_t temporary = 0;
        for (const std::string& name : listing()) {
            temporary += name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 ? 1 : 0;
        }
        EXPECT_EQ(temporary, temporary_files);
    }

    std::vector<std::unique_ptr<FolderLock>> folder_locks;
};

// Written, finished, synced, then put in place one by one: at every step each
// file is whole at its name or not there (its old content there), and each
// identity is of the file at its name.
TEST_P(ABatchTest, EachFileIsCompleteOrAbsentAtEveryStep) {
    const test_support::Deadline deadline(std::chrono::seconds(10), "the batch");
    std::vector<std::unique_ptr<ReplacementFile>> files = finished_batch();
    expect_at_their_names(0, 3);
    ASSERT_TRUE(files.front()->sync_file_system()) << files.front()->error();
    expect_at_their_names(0, 3);
    for (std::size_t at = 0; at < files.size(); ++at) {
        SCOPED_TRACE(batch_files[at].name);
        EXPECT_EQ(files[at]->identity(), FileIdentity{}) << "not yet in place";
        ASSERT_TRUE(files[at]->put_in_place()) << files[at]->error();
        expect_at_their_names(at + 1, files.size() - at - 1);
        EXPECT_FALSE(files[at]->identity() == FileIdentity{});
        EXPECT_EQ(files[at]->identity(), identity_at(folder / batch_files[at].name));
    }
    files.front()->sync_folder();
    files.back()->sync_folder();
    files.clear();
    expect_at_their_names(3, 0);
}

// One file put in place, then the batch given up: the others' temporary
// files go with their ReplacementFiles, and their names hold what they held.
TEST_P(ABatchTest, AFileFinishedButNotPutInPlaceGoesWithItsReplacementFile) {
    const test_support::Deadline deadline(std::chrono::seconds(10), "the batch");
    std::vector<std::unique_ptr<ReplacementFile>> files = finished_batch();
    ASSERT_TRUE(files.front()->put_in_place()) << files.front()->error();
    expect_at_their_names(1, 2);
    files.clear();
    expect_at_their_names(1, 0);
}

INSTANTIATE_TEST_SUITE_P(EachSync, ABatchTest, ::testing::Values(Sync::now, Sync::with_the_others),
                         [](const ::testing::TestParamInfo<Sync>& info) {
                             return info.param == Sync::now ? "SyncedNow" : "SyncedWithTheOthers";
                         });

// The steps of the batch come in their order and each once; put_in_place()
// of a file that no sync_file_system() covered syncs it itself. The file in
// place is the one of the identity, and one put at its name after is not.
TEST_F(ReplaceBatchTest, EachStepOfABatchComesInItsOrderAndOnce) {
    write_file(target, "old");
    ReplacementFile file(target.c_str());
    std::FILE* stream = file.create();
    ASSERT_NE(stream, nullptr) << file.error();
    std::fputs("new", stream);
    EXPECT_FALSE(file.put_in_place());
    EXPECT_EQ(file.error(), "the new content was not finished");
    ASSERT_TRUE(file.finish(Sync::with_the_others)) << file.error();
    EXPECT_FALSE(file.finish(Sync::now));
    EXPECT_EQ(file.error(), "the new content was finished already");
    EXPECT_EQ(read_file(target), "old");
    ASSERT_TRUE(file.put_in_place()) << file.error();
    const FileIdentity placed = file.identity();
    EXPECT_TRUE(file.put_in_place()) << "once in place, it stays so";
    EXPECT_TRUE(file.sync_file_system());
    file.sync_folder();
    EXPECT_EQ(file.identity(), placed);
    EXPECT_EQ(placed, identity_at(target));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
    ASSERT_TRUE(replace(target, "another"));
    EXPECT_FALSE(identity_at(target) == placed) << "another file at the name is another";
}

// ---- Removal by identity ----------------------------------------------------

struct Leftover {
    const char* label;
    enum class At { ours, another_file, nothing, no_folder } at;
    bool removed;
    const char* error;
    const char* left;  // at the name after, or null for nothing
};

// remove_if_still removes the file put at the name, leaves one put there
// after it, and is done where nothing is there.
TEST_F(ReplaceBatchTest, RemoveIfStillRemovesOnlyTheFilePutThere) {
    using At = Leftover::At;
    const Leftover leftovers[] = {
        {"the file put there", At::ours, true, "", nullptr},
        {"another file put at the name after", At::another_file, false,
         "another file has taken the name", "another's"},
        {"nothing at the name", At::nothing, true, "", nullptr},
        {"no folder", At::no_folder, true, "", "ours"},
    };
    for (const Leftover& leftover : leftovers) {
        SCOPED_TRACE(leftover.label);
        start_afresh();
        ReplacementFile file(target.c_str());
        ASSERT_TRUE(commit(file, "ours")) << file.error();
        std::string path = target;
        if (leftover.at == At::another_file) {
            ASSERT_TRUE(replace(target, "another's"));
        } else if (leftover.at == At::nothing) {
            fs::remove(target);
        } else if (leftover.at == At::no_folder) {
            path = path_of("gone/merged.osp");
        }
        std::string error;
        EXPECT_EQ(remove_if_still(path.c_str(), file.identity(), error), leftover.removed);
        EXPECT_EQ(error, leftover.error);
        EXPECT_EQ(fs::exists(target), leftover.left != nullptr);
        if (leftover.left != nullptr) {
            EXPECT_EQ(read_file(target), leftover.left);
        }
    }
}

// A link at the name to the file put there is another file: the link and
// the file stay.
TEST_F(ReplaceBatchTest, RemoveIfStillRemovesNothingThroughALink) {
    ReplacementFile file(target.c_str());
    ASSERT_TRUE(commit(file, "ours")) << file.error();
    const fs::path link = folder / "link.osp";
    if (!made_link("merged.osp", link, false)) {
        GTEST_SKIP() << no_links;
    }
    std::string error;
    EXPECT_FALSE(remove_if_still(link.string().c_str(), file.identity(), error));
    EXPECT_EQ(error, "another file has taken the name");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(read_file(target), "ours");
}

// ---- A folder's lock --------------------------------------------------------

// In a process of its own: once "go" is in side/, takes the lock of locked/,
// saying first that it waits ("w" added to side/waiting), then marks that it
// holds it (side/taken).
// @return 0; 2 where "go" did not come.
int take_the_folder_lock_when_told(const fs::path& scratch) {
    const fs::path side = scratch / "side";
    if (!eventually([&] { return fs::exists(side / "go"); }, std::chrono::seconds(20))) {
        return 2;
    }
    const FolderLock lock((scratch / "locked").string().c_str(), [&] {
        const std::string told = fs::exists(side / "waiting") ? read_file(side / "waiting") : "";
        write_file(side / "waiting", told + "w");
    });
    write_file(side / "taken", "");
    return 0;
}

#ifdef _WIN32
// Run by the test below in a process of its own.
TEST_F(ReplaceBatchTest, DISABLED_ChildTakesTheFolderLock) {
    const char* scratch = std::getenv("QUORVEL_CHILD_OUTPUT");
    ASSERT_NE(scratch, nullptr);
    std::exit(take_the_folder_lock_when_told(scratch));
}
#endif

// Two processes lock one folder: the second says once that it waits, and has
// the lock only once the first has let go of it.
TEST_F(ReplaceBatchTest, TwoProcessesTakeTurnsByAFoldersLock) {
    fs::create_directories(folder / "locked");
    fs::create_directories(folder / "side");
    // Started before the lock is taken: a forked child would hold it too.
#ifdef _WIN32
    HANDLE child = start_disabled_test(L"ReplaceBatchTest.DISABLED_ChildTakesTheFolderLock",
                                       folder.string(), 0);
#else
    const pid_t child = start_child([&] { return take_the_folder_lock_when_told(folder); });
#endif
    auto held = std::make_unique<FolderLock>((folder / "locked").string().c_str());
    write_file(folder / "side" / "go", "");
    EXPECT_TRUE(eventually([&] { return fs::exists(folder / "side" / "waiting"); },
                           std::chrono::seconds(20)))
        << "the second process did not wait";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(folder / "side" / "taken"))
        << "the second process took the lock that the first held";
    held.reset();
    const ChildEnd end = wait_for(child, std::chrono::seconds(20));
    EXPECT_TRUE(end.exited_with(0)) << end.status;
    EXPECT_TRUE(fs::exists(folder / "side" / "taken"));
    EXPECT_EQ(read_file(folder / "side" / "waiting"), "w") << "said once";
}

}  // namespace
