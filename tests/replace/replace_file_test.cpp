#include "replace/replace_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "replace/temporary_name.h"
#include "replace_test_support.h"
#include "support/deadline.h"
#include "support/test_support.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include "replace/replace_system.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "replace/replace_system.h"
#endif
#ifdef __linux__
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace replace_test;
using test_support::read_file;
using test_support::write_file;
using Kind = ReplacementFile::Kind;

class ReplacementFileTest : public SaveFolderTest {
protected:
    // The target, holding "protected" and read-only as its system marks it,
    // is refused, with the reason, and left as it was.
    void expect_refused_as_read_only() const {
        {
            ReplacementFile file(target.c_str());
            EXPECT_EQ(file.kind(), Kind::existing_file);
            EXPECT_FALSE(file.may_write());
            EXPECT_EQ(file.error(), error_text(EACCES));
            EXPECT_EQ(file.create(), nullptr);
        }
        EXPECT_EQ(read_file(target), "protected");
        EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
    }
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

// Regression: create() after a failed commit made a second temporary file in
// the first one's place, and the first stayed behind.
TEST_F(ReplacementFileTest, CreateGivesOneStreamAndLeavesNoTemporaryFileAfterACommit) {
    {
        ReplacementFile file(target.c_str());
        std::FILE* stream = file.create();
        ASSERT_NE(stream, nullptr);
        std::fputs("new", stream);
        write_file(target, "made meanwhile");
        ASSERT_FALSE(file.commit());
        EXPECT_EQ(file.create(), nullptr);
        EXPECT_EQ(file.error(), "the new content was made already");
    }
    EXPECT_EQ(read_file(target), "made meanwhile");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
    {
        ReplacementFile file(target.c_str());
        std::FILE* stream = file.create();
        ASSERT_NE(stream, nullptr);
        std::fputs("committed", stream);
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(file.create(), nullptr);
    }
    EXPECT_EQ(read_file(target), "committed");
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
        EXPECT_TRUE(eventually([&] { return waiting.load(); }, std::chrono::seconds(20)))
            << "the second writer did not wait";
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
    expect_refused_as_read_only();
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

#ifdef _WIN32

// Puts `stand_in` in the place of the system's call `seam` while it lives.
template <typename Call>
class StandIn {
public:
    StandIn(Call& seam, Call stand_in) : seam_(seam), real_(seam) { seam = stand_in; }
    ~StandIn() { seam_ = real_; }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

private:
    Call& seam_;
    Call real_;
};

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

// Another program (an editor, a virus scanner) holds the file for 0.2 s:
// without sharing it while the save opens it, and without sharing its
// deletion (which the save's own open allows) while the save replaces it.
// The save waits for it both times.
TEST_F(ReplacementFileTest, AFileHeldForAMomentByAnotherProgramIsWaitedFor) {
    for (bool while_replacing : {false, true}) {
        SCOPED_TRACE(while_replacing ? "while replacing" : "while opening");
        write_file(target, "old");
        const std::wstring wide = fs::path(target).wstring();
        auto hold = [&] {
            const DWORD sharing = while_replacing ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
            HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                      0, nullptr);
            EXPECT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
            return held;
        };
        HANDLE held = while_replacing ? INVALID_HANDLE_VALUE : hold();
        std::thread let_go;
        auto let_go_later = [&] {
            let_go = std::thread([&held] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                CloseHandle(held);
            });
        };
        if (!while_replacing) {
            let_go_later();
        }
        {
            ReplacementFile file(target.c_str());
            EXPECT_EQ(file.kind(), Kind::existing_file) << file.error();
            std::FILE* stream = file.create();
            EXPECT_NE(stream, nullptr) << file.error();
            if (stream != nullptr) {
                std::fputs("new", stream);
            }
            if (while_replacing) {
                held = hold();
                let_go_later();
            }
            EXPECT_TRUE(file.commit()) << file.error();
        }
        let_go.join();
        EXPECT_EQ(read_file(target), "new");
        EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
    }
}

// Runs this program's disabled test `name` in a process with a console of
// its own (Ctrl-C sent there reaches it alone), with `output` in
// QUORVEL_CHILD_OUTPUT. A child that finds no console ends with 77.
ChildEnd run_with_a_console_of_its_own(const wchar_t* name, const std::string& output) {
    return wait_for(start_disabled_test(std::wstring(L"ReplacementFileTest.") + name, output,
                                        CREATE_NEW_CONSOLE),
                    std::chrono::seconds(30));
}

constexpr DWORD no_console = 77;

// Run by the test below in a process of its own, with a console of its own:
// a save that Ctrl-C interrupts half way through the writing.
TEST_F(ReplacementFileTest, DISABLED_ChildInterruptedByCtrlC) {
    const char* output = std::getenv("QUORVEL_CHILD_OUTPUT");
    ASSERT_NE(output, nullptr);
    ReplacementFile file(output);
    std::FILE* stream = file.create();
    ASSERT_NE(stream, nullptr);
    std::fputs("half", stream);
    (void)std::fflush(stream);
    if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) == 0) {
        std::exit(no_console);
    }
    Sleep(20000);
    std::exit(3);  // the event did not end the process
}

// Ctrl-C during the save: the temporary file goes, and the process ends with
// the status Windows gives an interrupted program, never 0.
TEST_F(ReplacementFileTest, CtrlCDuringTheSaveRemovesTheTemporaryFileAndEndsAsInterrupted) {
    write_file(target, "old");
    const ChildEnd end = run_with_a_console_of_its_own(L"DISABLED_ChildInterruptedByCtrlC", target);
    if (end.status == no_console) {
        GTEST_SKIP() << "no console to send Ctrl-C in";
    }
    EXPECT_TRUE(end.in_time);
    EXPECT_EQ(end.status, 0xC000013AU);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

// Set by the handler of the program's own in the child below.
HANDLE ctrl_c_reached = nullptr;

BOOL WINAPI note_ctrl_c(DWORD event) {
    if (event != CTRL_C_EVENT) {
        return FALSE;
    }
    SetEvent(ctrl_c_reached);
    return TRUE;
}

// Run by the test below in a process of its own, with a console of its own:
// the program installs a handler of its own, then Ctrl-C follows a save
// that was committed and one that was given up.
TEST_F(ReplacementFileTest, DISABLED_ChildCtrlCAfterASave) {
    const char* output = std::getenv("QUORVEL_CHILD_OUTPUT");
    ASSERT_NE(output, nullptr);
    ctrl_c_reached = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(ctrl_c_reached, nullptr);
    EXPECT_NE(SetConsoleCtrlHandler(note_ctrl_c, TRUE), 0);
    bool sent = true;
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "after a committed save" : "after a save given up");
        {
            ReplacementFile file(output);
            std::FILE* stream = file.create();
            EXPECT_NE(stream, nullptr) << file.error();
            if (stream != nullptr) {
                std::fputs(commit ? "new" : "given up", stream);
                if (commit) {
                    EXPECT_TRUE(file.commit()) << file.error();
                }
            }
        }
        sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
        if (!sent) {
            break;
        }
        EXPECT_EQ(WaitForSingleObject(ctrl_c_reached, 20000), WAIT_OBJECT_0);
    }
    SetConsoleCtrlHandler(note_ctrl_c, FALSE);
    CloseHandle(ctrl_c_reached);
    if (!sent) {
        std::exit(no_console);
    }
}

// Once a save is over, committed or given up, its handler is gone: Ctrl-C
// reaches the handler that the program installed before it (the one added
// last is called first), and the process goes on.
TEST_F(ReplacementFileTest, CtrlCAfterASaveReachesTheProgramsOwnHandler) {
    write_file(target, "old");
    const ChildEnd end = run_with_a_console_of_its_own(L"DISABLED_ChildCtrlCAfterASave", target);
    if (end.status == no_console) {
        GTEST_SKIP() << "no console to send Ctrl-C in";
    }
    EXPECT_TRUE(end.in_time);
    EXPECT_EQ(end.status, 0U) << "0xC000013A: the save's handler ended the process";
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

// The old file under the backup name that ReplaceFileW moves it to, held by
// the stand-in below as another program (a virus scanner) could hold it.
HANDLE held_backup = INVALID_HANDLE_VALUE;

// Swaps the files, then holds the backup without sharing its deletion: the
// save's removal of it fails for as long as it is held.
bool replace_and_hold_the_backup(const wchar_t* replaced, const wchar_t* replacement,
                                 const wchar_t* backup) {
    if (ReplaceFileW(replaced, replacement, backup, 0, nullptr, nullptr) == 0) {
        return false;
    }
    held_backup =
        CreateFileW(backup, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    return true;
}

// Moves the old file to the backup name, and another program takes its name
// before the new one could: the old file cannot go back.
bool replace_half_way_and_lose_the_name(const wchar_t* replaced, const wchar_t* /*replacement*/,
                                        const wchar_t* backup) {
    if (MoveFileExW(replaced, backup, 0) != 0) {
        write_file(fs::path(replaced), "another program's");
    }
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return false;
}

// Run by the test below in a process of its own, with a console of its own:
// a save whose swap goes as QUORVEL_CHILD_SWAP says, then Ctrl-C, with the
// backup let go of.
TEST_F(ReplacementFileTest, DISABLED_ChildCtrlCAfterTheSwap) {
    const char* output = std::getenv("QUORVEL_CHILD_OUTPUT");
    const char* swap = std::getenv("QUORVEL_CHILD_SWAP");
    ASSERT_NE(output, nullptr);
    ASSERT_NE(swap, nullptr);
    const bool held = std::string(swap) == "held";
    {
        const StandIn<replace_system::ReplaceCall> stand_in(
            replace_system::replace_call,
            held ? replace_and_hold_the_backup : replace_half_way_and_lose_the_name);
        ReplacementFile file(output);
        std::FILE* stream = file.create();
        ASSERT_NE(stream, nullptr) << file.error();
        std::fputs("new", stream);
        EXPECT_EQ(file.commit(), held) << file.error();
    }
    if (held) {
        ASSERT_NE(held_backup, INVALID_HANDLE_VALUE) << GetLastError();
        CloseHandle(held_backup);
    }
    if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) == 0) {
        std::exit(no_console);
    }
    Sleep(20000);
    std::exit(3);  // the event did not end the process
}

struct Swap {
    const char* label;
    const char* swap;          // QUORVEL_CHILD_SWAP
    const char* at_the_name;   // what the output holds after
    const char* under_backup;  // what stays under the backup name, or null
};

// The backup name is in the table of pending files for as long as it is the
// old content beside the new: where another program held it past the save's
// removal, Ctrl-C after the save removes it. Where it is the old file itself,
// which could not go back to its name, nothing removes it.
TEST_F(ReplacementFileTest, CtrlCRemovesABackupLeftBesideTheNewFileAndNeverTheOldFile) {
    const Swap swaps[] = {
        {"the backup held past the save's removal", "held", "new", nullptr},
        {"the old file that could not go back", "lost", "another program's", "old"},
    };
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.label);
        fs::remove_all(folder);
        fs::create_directories(folder);
        write_file(target, "old");
        ASSERT_NE(SetEnvironmentVariableA("QUORVEL_CHILD_SWAP", swap.swap), 0);
        const ChildEnd end =
            run_with_a_console_of_its_own(L"DISABLED_ChildCtrlCAfterTheSwap", target);
        SetEnvironmentVariableA("QUORVEL_CHILD_SWAP", nullptr);
        if (end.status == no_console) {
            GTEST_SKIP() << "no console to send Ctrl-C in";
        }
        EXPECT_TRUE(end.in_time);
        EXPECT_NE(end.status, 3U) << "the event did not end the process";
        if (swap.under_backup == nullptr) {
            EXPECT_EQ(end.status, 0xC000013AU) << "the save's handler did not end the process";
        }
        EXPECT_EQ(read_file(target), swap.at_the_name);
        std::set<std::string> expected{"merged.osp"};
        if (swap.under_backup != nullptr) {
            const std::string backup = temporary_beside(folder, "merged.osp");
            EXPECT_EQ(read_file(backup), swap.under_backup);
            expected.insert(fs::path(backup).filename().string());
        }
        EXPECT_EQ(listing(), expected);
    }
}

// The read-only attribute, set directly: the file is left alone.
TEST_F(ReplacementFileTest, AFileMarkedReadOnlyIsLeftAlone) {
    write_file(target, "protected");
    const std::wstring wide = fs::path(target).wstring();
    ASSERT_NE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    expect_refused_as_read_only();
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ReplaceFileW failing as the system can: the old file is at its name
// afterwards, with its content, and nothing else is left.
struct ReplaceFailure {
    const char* label;
    DWORD error;
    bool moved_the_old_file_away;  // the first half was done
};
ReplaceFailure current_failure{};

bool failing_replace(const wchar_t* replaced, const wchar_t* /*replacement*/,
                     const wchar_t* backup) {
    if (current_failure.moved_the_old_file_away) {
        MoveFileExW(replaced, backup, 0);
    }
    SetLastError(current_failure.error);
    return false;
}

TEST_F(ReplacementFileTest, AReplaceThatFailsHalfWayPutsTheOldFileBack) {
    const ReplaceFailure failures[] = {
        {"the new file could not take the name", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true},
        {"nothing was moved", ERROR_UNABLE_TO_MOVE_REPLACEMENT, false},
        {"the old file could not be moved", ERROR_UNABLE_TO_REMOVE_REPLACED, false},
    };
    const replace_system::ReplaceCall real = replace_system::replace_call;
    for (const ReplaceFailure& failure : failures) {
        SCOPED_TRACE(failure.label);
        write_file(target, "old");
        current_failure = failure;
        replace_system::replace_call = failing_replace;
        {
            ReplacementFile file(target.c_str());
            std::FILE* stream = file.create();
            ASSERT_NE(stream, nullptr);
            std::fputs("new", stream);
            EXPECT_FALSE(file.commit());
        }
        replace_system::replace_call = real;
        EXPECT_EQ(read_file(target), "old");
        EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
    }
}

// GetSecurityInfo failing as the system can: where the old file's access
// control list cannot be read, the file is not replaced, as a temporary file
// made without that list could be open to more than the old one; where the
// file system keeps no lists, there is nothing to keep, and it is saved to.
struct SecurityFailure {
    const char* label;
    DWORD error;
    bool saved;
};
DWORD current_security_error = ERROR_SUCCESS;

unsigned long failing_security(void* /*file*/, void** descriptor) {
    *descriptor = nullptr;
    return current_security_error;
}

TEST_F(ReplacementFileTest, AnOldFileWhoseAccessListCannotBeReadIsNotReplaced) {
    const SecurityFailure failures[] = {
        {"the list may not be read", ERROR_ACCESS_DENIED, false},
        {"no memory to read it", ERROR_NOT_ENOUGH_MEMORY, false},
        {"a file system that keeps no lists", ERROR_NOT_SUPPORTED, true},
        {"a file system without the call", ERROR_INVALID_FUNCTION, true},
    };
    const replace_system::SecurityCall real = replace_system::security_call;
    for (const SecurityFailure& failure : failures) {
        SCOPED_TRACE(failure.label);
        write_file(target, "old");
        current_security_error = failure.error;
        replace_system::security_call = failing_security;
        bool committed = false;
        std::string error;
        {
            ReplacementFile file(target.c_str());
            if (std::FILE* stream = file.create()) {
                std::fputs("new", stream);
                committed = file.commit();
            }
            error = file.error();
        }
        replace_system::security_call = real;
        EXPECT_EQ(committed, failure.saved) << error;
        EXPECT_EQ(read_file(target), failure.saved ? "new" : "old");
        if (failure.error == ERROR_ACCESS_DENIED) {
            EXPECT_EQ(error, error_text(EACCES));
        } else if (!failure.saved) {
            EXPECT_NE(error, "") << "the system's words";
        }
        EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
    }
}

// Stand-ins for the save's calls that first make a file where the save is
// about to, as another program could: at the first temporary name, or at the
// name that a new file is moved to.
std::wstring made_by_another_program;

void* create_after_another_program(const wchar_t* path, unsigned long access, unsigned long sharing,
                                   void* security, unsigned long disposition,
                                   unsigned long attributes) {
    if (made_by_another_program.empty()) {
        made_by_another_program = path;
        write_file(fs::path(path), "another program's");
    }
    return CreateFileW(path, access, sharing, static_cast<SECURITY_ATTRIBUTES*>(security),
                       disposition, attributes, nullptr);
}

bool move_after_another_program(const wchar_t* from, const wchar_t* to, unsigned long flags) {
    made_by_another_program = to;
    write_file(fs::path(to), "another program's");
    return MoveFileExW(from, to, flags) != 0;
}

// A file that stands at the temporary name is another program's: the save
// takes another name, and that file keeps its name and its bytes.
TEST_F(ReplacementFileTest, AFileAtTheTemporaryNameIsLeftAsItWas) {
    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over an old file" : "a new file");
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (existing) {
            write_file(target, "old");
        }
        made_by_another_program.clear();
        bool saved = false;
        {
            const StandIn<replace_system::CreateCall> stand_in(replace_system::create_call,
                                                               create_after_another_program);
            saved = replace(target, "new");
        }
        ASSERT_FALSE(made_by_another_program.empty()) << "no temporary file was made";
        EXPECT_TRUE(saved);
        EXPECT_EQ(read_file(target), "new");
        const fs::path standing(made_by_another_program);
        EXPECT_EQ(read_file(standing), "another program's");
        EXPECT_EQ(listing(), (std::set<std::string>{"merged.osp", standing.filename().string()}));
    }
}

// A new file that another program made just before the move is that
// program's: the move fails, and it is left as it was.
TEST_F(ReplacementFileTest, ANewFileMadeJustBeforeTheMoveIsNotReplaced) {
    made_by_another_program.clear();
    {
        const StandIn<replace_system::MoveCall> stand_in(replace_system::move_call,
                                                         move_after_another_program);
        ReplacementFile file(target.c_str());
        ASSERT_EQ(file.kind(), Kind::new_file);
        std::FILE* stream = file.create();
        ASSERT_NE(stream, nullptr);
        std::fputs("new", stream);
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), error_text(EEXIST));
    }
    EXPECT_EQ(read_file(target), "another program's");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

// The DACL of `path` in the security descriptor string format.
std::string access_list_of(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring wide = fs::path(path).wstring();
    if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return "unreadable";
    }
    char* text = nullptr;
    std::string list = "unconvertible";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr) != 0) {
        list = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return list;
}

// An old file that this user alone may open, in a folder that lets everyone
// read what is made in it: the temporary file has the old file's list from
// its creation, while its content is written, never the folder's.
TEST_F(ReplacementFileTest, TheTemporaryFileHasTheOldFilesAccessListFromItsCreation) {
    HANDLE token = nullptr;
    ASSERT_NE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token), 0);
    alignas(TOKEN_USER) char user[256];
    DWORD size = 0;
    const BOOL told = GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    CloseHandle(token);
    ASSERT_NE(told, 0);
    char* user_sid = nullptr;
    ASSERT_NE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &user_sid), 0);
    const std::string private_list = std::string("D:P(A;;FA;;;") + user_sid + ")";
    LocalFree(user_sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_NE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
                  private_list.c_str(), SDDL_REVISION_1, &descriptor, nullptr),
              0);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE old = CreateFileW(fs::path(target).wstring().c_str(), GENERIC_WRITE, 0, &attributes,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    LocalFree(descriptor);
    ASSERT_NE(old, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(old);
    const std::string old_list = access_list_of(target);
    write_file(path_of("made by any program.osp"), "");
    ASSERT_NE(access_list_of(path_of("made by any program.osp")), old_list)
        << "the folder's list is the old file's: nothing would tell them apart";
    fs::remove(path_of("made by any program.osp"));

    ReplacementFile file(target.c_str());
    std::FILE* stream = file.create();
    ASSERT_NE(stream, nullptr) << file.error();
    EXPECT_EQ(access_list_of(temporary_beside(folder, "merged.osp")), old_list);
    std::fputs("new", stream);
    EXPECT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(access_list_of(target), old_list);
}

// Paths a little shorter than 260 characters, whose temporary file's path is
// longer than that, and longer ones.
TEST_F(ReplacementFileTest, PathsAroundTheOldLimitAreWritten) {
    const std::size_t folder_length = fs::absolute(folder).wstring().size();
    for (std::size_t length : {230U, 239U, 245U, 259U, 270U}) {
        SCOPED_TRACE("a path of " + std::to_string(length) + " characters");
        ASSERT_LT(folder_length + 20, length);
        // The folder's name fills the path up to "\\merged.osp".
        const std::size_t name_length = length - folder_length - 2 - 10;
        const fs::path deep = folder / std::string(name_length, 'f');
        fs::create_directories(deep);
        const std::string path = (deep / "merged.osp").string();
        ASSERT_EQ(fs::absolute(path).wstring().size(), length);
        // Wine takes longer plain paths than Windows does: the form is
        // checked itself. The temporary file's path is 21 characters longer.
        const bool long_form = native_path(path.c_str()).wstring().rfind(L"\\\\?\\", 0) == 0;
        EXPECT_EQ(long_form, length + 21 > 259);
        ASSERT_TRUE(replace(path, "new")) << "new";
        ASSERT_TRUE(replace(path, "again")) << "replaced";
        EXPECT_EQ(read_file(native_path(path.c_str())), "again");
        // Removed by the system's calls: MinGW's remove_all does not end on
        // some long-form paths.
        EXPECT_NE(DeleteFileW(native_path(path.c_str()).c_str()), 0);
        EXPECT_NE(RemoveDirectoryW(native_path(deep.string().c_str()).c_str()), 0);
    }
}

#else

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

    // So is a link of the folder's owner, as the system follows it.
    fs::remove(guarded / "victim.osp");
    ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(replace(link.string(), "the owner's"));
    EXPECT_EQ(read_file(guarded / "victim.osp"), "the owner's");
}

// A run that waits twice, because the file it waited for was replaced and
// the new one is held too, says so once.
TEST_F(ReplacementFileTest, AWriterThatWaitsTwiceSaysSoOnce) {
    write_file(target, "old");
    auto first = std::make_unique<ReplacementFile>(target.c_str());
    std::atomic<int> told{0};
    std::atomic<bool> second_opened{false};
    std::thread second([&] {
        ReplacementFile file(target.c_str(), [&] { ++told; });
        second_opened = true;
    });
    (void)eventually([&] { return told != 0; }, std::chrono::seconds(20));
    ASSERT_EQ(told, 1) << "the second writer did not wait";
    if (std::FILE* stream = first->create()) {
        std::fputs("first", stream);
    }
    EXPECT_TRUE(first->commit());
    // The new file is held before the first lets go of the old one.
    auto third = std::make_unique<ReplacementFile>(target.c_str());
    first.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(second_opened) << "the second writer did not wait for the third";
    third.reset();
    second.join();
    EXPECT_EQ(told, 1);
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

// An open of the pipe that waited for a writer would wait for ever: the
// deadline turns it into a failure.
TEST_F(ReplacementFileTest, APipeIsWrittenDirectlyAndNeverRead) {
    const test_support::Deadline deadline(std::chrono::seconds(10), "the save into a pipe");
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

// What a signal does in the process before the save starts.
enum class AtStart { default_action, ignored, handled };

struct Ending {
    const char* label;
    std::size_t name_length;  // of the output's name
    int signal_number;
    AtStart at_start;  // ignored: as under nohup; handled: by a program the save is part of
};

volatile std::sig_atomic_t handled_signals = 0;

void count_signal(int /*signal_number*/) { handled_signals = handled_signals + 1; }

// Every signal that can be caught and whose default ends a process, in the
// middle of a save: the temporary file is removed, the old file stays, and
// the process ends by the signal; a temporary name of the longest length
// among them. One that was ignored at the start stays ignored, and one that
// the program handles itself stays its own: the save goes on. Each child has
// a deadline, so that a handler that never lets the
// signal end the process fails here.
TEST_F(ReplacementFileTest, ASignalDuringTheSaveRemovesTheTemporaryFileAndEndsTheProcess) {
    const Ending endings[] = {
        {"SIGHUP", 10, SIGHUP, AtStart::default_action},
        {"SIGINT", 10, SIGINT, AtStart::default_action},
        {"SIGQUIT", 10, SIGQUIT, AtStart::default_action},
        {"SIGTERM", 10, SIGTERM, AtStart::default_action},
        {"SIGUSR1", 10, SIGUSR1, AtStart::default_action},
        {"SIGUSR2", 10, SIGUSR2, AtStart::default_action},
        {"SIGALRM", 10, SIGALRM, AtStart::default_action},
        {"SIGVTALRM", 10, SIGVTALRM, AtStart::default_action},
        {"SIGPROF", 10, SIGPROF, AtStart::default_action},
        {"SIGXCPU", 10, SIGXCPU, AtStart::default_action},
        {"SIGXFSZ", 10, SIGXFSZ, AtStart::default_action},
        {"a name of 255 bytes", 255, SIGTERM, AtStart::default_action},
        {"SIGHUP under nohup", 10, SIGHUP, AtStart::ignored},
        {"SIGXFSZ ignored", 10, SIGXFSZ, AtStart::ignored},
        // A timer of the program's own (a fuzzer's, say) whose handler
        // returns: the save goes on, with its temporary file.
        {"SIGALRM with a handler", 10, SIGALRM, AtStart::handled},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.label);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string name = std::string(ending.name_length - 4, 'n') + ".osp";
        const std::string output = path_of(name);
        write_file(output, "old");
        const pid_t child = start_child([&] {
            if (ending.at_start == AtStart::ignored) {
                (void)std::signal(ending.signal_number, SIG_IGN);
            } else if (ending.at_start == AtStart::handled) {
                (void)std::signal(ending.signal_number, count_signal);
            }
            ReplacementFile file(output.c_str());
            std::FILE* stream = file.create();
            if (stream == nullptr) {
                return 3;
            }
            std::fputs("half", stream);
            (void)std::fflush(stream);
            (void)raise(ending.signal_number);
            std::fputs(" and the rest", stream);
            if (!file.commit()) {
                return 4;
            }
            return ending.at_start == AtStart::handled && handled_signals != 1 ? 5 : 0;
        });
        ASSERT_GT(child, 0);
        const ChildEnd end = wait_for(child, std::chrono::seconds(5));
        if (ending.at_start != AtStart::default_action) {
            EXPECT_TRUE(end.exited_with(0)) << end.status;
            EXPECT_EQ(read_file(output), "half and the rest");
        } else {
            EXPECT_TRUE(end.signalled_by(ending.signal_number)) << end.status;
            EXPECT_EQ(read_file(output), "old");
        }
        EXPECT_EQ(listing(), std::set<std::string>{name});
    }
}

// During a save every ending signal is taken over; after it, committed or
// not, each has its default action back.
TEST_F(ReplacementFileTest, AfterASaveEverySignalHasItsDefaultActionBack) {
    write_file(target, "old");
    const std::vector<NamedSignal> ending = ending_signals();
    const pid_t child = start_child([&] {
        auto with_default_action = [&] {
            std::size_t count = 0;
            for (const NamedSignal& signal : ending) {
                struct sigaction current {};
                if (sigaction(signal.number, nullptr, &current) == 0 &&
                    (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
                    ++count;
                }
            }
            return count;
        };
        for (const NamedSignal& signal : ending) {
            (void)std::signal(signal.number, SIG_DFL);
        }
        for (bool commit : {true, false}) {
            {
                ReplacementFile file(target.c_str());
                std::FILE* stream = file.create();
                if (stream == nullptr) {
                    return 3;
                }
                if (with_default_action() != 0) {
                    return 4;
                }
                std::fputs(commit ? "new" : "abandoned", stream);
                if (commit && !file.commit()) {
                    return 5;
                }
            }
            if (with_default_action() != ending.size()) {
                return commit ? 6 : 7;
            }
        }
        return 0;
    });
    const ChildEnd end = wait_for(child, std::chrono::seconds(20));
    EXPECT_TRUE(end.exited_with(0)) << end.status;
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
}

struct StepBeforeASignal {
    const char* label;
    bool put_in_place;  // committed; else only finished
    const char* left;   // at the name after the signal
};

// Once the new file is in place, the file is whole whatever comes: a signal
// then ends the process with the new project there. A file finished and not
// put in place is a pending temporary file still: the signal removes it, and
// the old file stays.
TEST_F(ReplacementFileTest, ASignalAfterTheRenameOrTheFinishLeavesAWholeFile) {
    const StepBeforeASignal steps[] = {
        {"after the rename", true, "new"},
        {"after the finish", false, "old"},
    };
    for (const StepBeforeASignal& step : steps) {
        SCOPED_TRACE(step.label);
        write_file(target, "old");
        const pid_t child = start_child([&] {
            ReplacementFile file(target.c_str());
            std::FILE* stream = file.create();
            if (stream == nullptr) {
                return 3;
            }
            std::fputs("new", stream);
            if (!(step.put_in_place ? file.commit()
                                    : file.finish(ReplacementFile::Sync::with_the_others))) {
                return 4;
            }
            (void)raise(SIGTERM);
            return 0;
        });
        const ChildEnd end = wait_for(child, std::chrono::seconds(20));
        EXPECT_TRUE(end.signalled_by(SIGTERM)) << end.status;
        EXPECT_EQ(read_file(target), step.left);
        EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
    }
}

// A pipe is written as any program writes one: the open waits for a reader,
// and the bytes reach the reader that comes, late or not.
TEST_F(ReplacementFileTest, APipeWaitsForItsReaderAndReachesIt) {
    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    const std::string project(1000, 'p');
    const pid_t child = start_child([&] {
        ReplacementFile file(target.c_str());
        std::FILE* stream = file.create();
        if (stream == nullptr) {
            return 3;
        }
        std::fputs(project.c_str(), stream);
        return file.commit() ? 0 : 4;
    });
    ASSERT_GT(child, 0);
    // No reader yet: the save may not be done, and may not say it is.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the save ended without a reader";

    const int reader = open(target.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd wanted {
            reader, POLLIN, 0
        };
        if (poll(&wanted, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t length = read(reader, buffer, sizeof buffer);
        if (length == 0) {
            break;  // the writer closed it
        }
        if (length > 0) {
            received.append(buffer, static_cast<std::size_t>(length));
        }
    }
    close(reader);
    const ChildEnd end = wait_for(child, std::chrono::seconds(10));
    EXPECT_TRUE(end.exited_with(0)) << end.status;
    EXPECT_EQ(received, project);
    EXPECT_TRUE(fs::is_fifo(target));
}

// What was opened as a pipe and is a file by the time of the writing is not
// written. The pipe has no writer: an open that waited for one would wait
// for ever, which the deadline turns into a failure.
TEST_F(ReplacementFileTest, APipeReplacedBeforeTheWritingIsNotWritten) {
    const test_support::Deadline deadline(std::chrono::seconds(10), "the open of a pipe");
    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    ReplacementFile file(target.c_str());
    ASSERT_EQ(file.kind(), Kind::device);
    fs::rename(target, path_of("aside"));
    write_file(target, "put there later");
    EXPECT_EQ(file.create(), nullptr);
    EXPECT_EQ(file.error(), "the file was replaced by another program");
    EXPECT_EQ(read_file(target), "put there later");
}

// A relative link under a folder deeper than a whole path may be (4096
// bytes) is followed as any other: the folder is found link by link from
// descriptors, never by the whole path.
TEST_F(ReplacementFileTest, ARelativeLinkUnderAVeryDeepFolderIsFollowed) {
    const std::string step(200, 'd');
    const int start = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(start, 0);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    int depth = 0;
    for (; depth < 22; ++depth) {
        ASSERT_EQ(mkdir(step.c_str(), 0700), 0);
        ASSERT_EQ(chdir(step.c_str()), 0);
    }
    write_file("target.osp", "old");
    ASSERT_EQ(symlink("target.osp", "link.osp"), 0);
    {
        ReplacementFile file("link.osp");
        EXPECT_EQ(file.kind(), Kind::existing_file) << file.error();
        if (std::FILE* stream = file.create()) {
            std::fputs("new", stream);
        }
        EXPECT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(read_file("target.osp"), "new");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("link.osp")));
    // Removed step by step: the whole path is too long for any call.
    (void)unlink("link.osp");
    (void)unlink("target.osp");
    for (; depth > 0; --depth) {
        ASSERT_EQ(chdir(".."), 0);
        ASSERT_EQ(rmdir(step.c_str()), 0);
    }
    ASSERT_EQ(fchdir(start), 0);
    close(start);
}

#endif  // _WIN32

#ifdef __linux__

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

// A folder that got a default ACL after the file was made: the replaced
// file stays without an ACL, its group bits as they were, and the folder's
// named user gains nothing.
TEST_F(ReplacementFileTest, AReplacedFileGetsNothingOfTheFoldersDefaultAcl) {
    write_file(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0660), 0);
    const std::vector<char> default_acl = acl_of({{acl_user_obj, 7, no_id},
                                                  {acl_user, 7, nobody},
                                                  {acl_group_obj, 7, no_id},
                                                  {acl_mask, 7, no_id},
                                                  {acl_other, 5, no_id}});
    if (setxattr(folder.c_str(), "system.posix_acl_default", default_acl.data(), default_acl.size(),
                 0) != 0) {
        GTEST_SKIP() << "this file system keeps no ACLs: " << error_text(errno);
    }
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_EQ(attribute_of(target, "system.posix_acl_access"), std::vector<char>{});
    EXPECT_EQ(mode_of(target), mode_t{0660});
}

struct GroupNotKept {
    const char* label;
    mode_t mode;
    std::vector<AclEntry> acl;  // root's file's, none where empty
    mode_t expected_mode;
    std::vector<AclEntry> expected_acl;
};

// nobody replaces root's file, which nobody may write: the new file is
// nobody's, of the group nogroup, which the old file did not let in; that
// group gets nothing, in the mode or in the ACL's entry of the owning group.
TEST_F(ReplacementFileTest, WhereTheGroupCannotBeKeptTheNewGroupGetsNoAccess) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may make a file that nobody replaces";
    }
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    const GroupNotKept cases[] = {
        {"mode 0666, no ACL", 0666, {}, 0606, {}},
        {"mode 0640, ACL u:nobody:rw",
         0640,
         {{acl_user_obj, 6, no_id},
          {acl_user, 6, nobody},
          {acl_group_obj, 4, no_id},
          {acl_mask, 6, no_id},
          {acl_other, 0, no_id}},
         0660,
         {{acl_user_obj, 6, no_id},
          {acl_user, 6, nobody},
          {acl_group_obj, 0, no_id},
          {acl_mask, 6, no_id},
          {acl_other, 0, no_id}}},
    };
    for (const GroupNotKept& kept : cases) {
        SCOPED_TRACE(kept.label);
        write_file(target, "old");
        ASSERT_EQ(chown(target.c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(target.c_str(), kept.mode), 0);
        if (!kept.acl.empty()) {
            const std::vector<char> acl = acl_of(kept.acl);
            if (setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) !=
                0) {
                GTEST_SKIP() << "this file system keeps no ACLs: " << error_text(errno);
            }
        }
        const pid_t child = start_child([&] {
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
                return 2;
            }
            return replace(target, "nobody's") ? 0 : 1;
        });
        const ChildEnd end = wait_for(child, std::chrono::seconds(20));
        ASSERT_TRUE(end.exited_with(0)) << end.status;
        struct stat status {};
        ASSERT_EQ(stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_gid, nobody);
        EXPECT_EQ(status.st_mode & 07777, kept.expected_mode);
        EXPECT_EQ(attribute_of(target, "system.posix_acl_access"),
                  kept.expected_acl.empty() ? std::vector<char>{} : acl_of(kept.expected_acl));
    }
}

// chattr +a or +i on the folder, or +i on the file: nothing could be renamed
// there, so nothing is made there, and the reason says so.
TEST_F(ReplacementFileTest, AFolderOrFileThatCannotChangeIsRefusedFirst) {
    write_file(target, "old");
    const struct {
        const char* label;
        std::string path;
        int flag;
    } kept_from_changing[] = {{"append-only folder", folder.string(), FS_APPEND_FL},
                              {"immutable folder", folder.string(), FS_IMMUTABLE_FL},
                              {"immutable file", target, FS_IMMUTABLE_FL}};
    for (const auto& kept : kept_from_changing) {
        SCOPED_TRACE(kept.label);
        const int descriptor = open(kept.path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(descriptor, 0);
        int flags = 0;
        if (ioctl(descriptor, FS_IOC_GETFLAGS, &flags) != 0) {
            close(descriptor);
            GTEST_SKIP() << "this file system keeps no such flags: " << error_text(errno);
        }
        int set = flags | kept.flag;
        if (ioctl(descriptor, FS_IOC_SETFLAGS, &set) != 0) {
            close(descriptor);
            GTEST_SKIP() << "this user or file system may not set them: " << error_text(errno);
        }
        {
            ReplacementFile file(target.c_str());
            EXPECT_FALSE(file.may_write());
            EXPECT_EQ(file.error(), error_text(EPERM));
            EXPECT_EQ(file.create(), nullptr);
        }
        EXPECT_EQ(listing(), std::set<std::string>{"merged.osp"});
        (void)ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
        close(descriptor);
    }
}

// A read-only file system is named as such, not as a permission.
TEST_F(ReplacementFileTest, AReadOnlyFileSystemIsNamed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may mount a file system";
    }
    const std::string mounted = path_of("read-only");
    fs::create_directories(mounted);
    if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "mounting is not allowed here: " << error_text(errno);
    }
    write_file(mounted + "/merged.osp", "old");
    const bool read_only =
        mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (read_only) {
        for (const char* name : {"merged.osp", "new.osp"}) {
            SCOPED_TRACE(name);
            const std::string path = mounted + "/" + name;
            ReplacementFile file(path.c_str());
            if (file.may_write()) {
                EXPECT_EQ(file.create(), nullptr);
            }
            EXPECT_EQ(file.error(), error_text(EROFS));
        }
    }
    (void)umount(mounted.c_str());
    ASSERT_TRUE(read_only) << error_text(errno);
}

#endif  // __linux__

#ifndef _WIN32
// Before Linux 5.8 syncfs says success where a file's write-back failed: a
// batch there is synced file by file, or a copy could take its name before
// its bytes are on the disk.
TEST(SyncErrorsTest, ComeFromSyncfsFromLinux58On) {
    const std::pair<const char*, bool> releases[] = {{"6.1.0-18-amd64", true},
                                                     {"5.8.0", true},
                                                     {"5.10.102.1-microsoft-standard-WSL2", true},
                                                     {"5.7.19", false},
                                                     {"4.19.0-27-amd64", false},
                                                     {"4.4.0-19041-Microsoft", false},
                                                     {"10.0", true},
                                                     {"", false},
                                                     {"linux", false},
                                                     {"5", false},
                                                     {"5.", false}};
    for (const auto& [release, reports] : releases) {
        EXPECT_EQ(replace_system::release_reports_sync_errors(release), reports) << release;
    }
}
#endif

}  // namespace
