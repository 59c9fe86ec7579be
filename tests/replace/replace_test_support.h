// What the tests of the save share: a whole save, children that run a save
// and are waited for with a deadline (forked on POSIX systems, this
// program's disabled tests on Windows), and ACLs in the form Linux keeps
// them in.
#ifndef QUORVEL_TESTS_REPLACE_REPLACE_TEST_SUPPORT_H
#define QUORVEL_TESTS_REPLACE_REPLACE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include "replace/replace_file.h"
#include "support/test_support.h"

namespace replace_test {

// Waits, looking every millisecond, until `holds()` or until `limit` has
// passed.
// @return whether it held.
template <typename Condition>
bool eventually(Condition holds, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A scratch folder for a save, and the path of its output there, merged.osp,
// not yet made.
class SaveFolderTest : public test_support::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        target = path_of("merged.osp");
    }

    // Everything below the scratch folder, links included, by relative path.
    [[nodiscard]] std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const std::filesystem::directory_entry& entry :
             std::filesystem::recursive_directory_iterator(folder)) {
            names.insert(entry.path().lexically_relative(folder).generic_string());
        }
        return names;
    }

    std::string target;
};

// Writes `content` through a ReplacementFile for `path` and commits it.
inline bool replace(const std::string& path, const char* content) {
    ReplacementFile file(path.c_str());
    std::FILE* stream = file.create();
    if (stream == nullptr) {
        return false;
    }
    std::fputs(content, stream);
    return file.commit();
}

#ifdef _WIN32

// How a child process ended: its exit code, or still running at the
// deadline (then it is ended, so that a hang fails the test instead of
// ctest's timeout).
struct ChildEnd {
    bool in_time = false;
    DWORD status = 0;
    [[nodiscard]] bool exited_with(DWORD code) const { return in_time && status == code; }
};

// Starts this program's disabled test `name` ("Suite.DISABLED_Name") in a
// process of its own, made with the creation `flags` (CREATE_NEW_CONSOLE
// gives it a console of its own), with `output` in QUORVEL_CHILD_OUTPUT.
// @return the process, or null, the test failed, where it did not start.
inline HANDLE start_disabled_test(const std::wstring& name, const std::string& output,
                                  DWORD flags) {
    wchar_t program[MAX_PATH];
    if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0 ||
        SetEnvironmentVariableA("QUORVEL_CHILD_OUTPUT", output.c_str()) == 0) {
        ADD_FAILURE() << "Windows error " << GetLastError();
        return nullptr;
    }
    std::wstring command = L"\"" + std::wstring(program) +
                           L"\" --gtest_also_run_disabled_tests --gtest_filter=" + name;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, flags,
                                        nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableA("QUORVEL_CHILD_OUTPUT", nullptr);
    if (started == 0) {
        ADD_FAILURE() << "CreateProcessW: Windows error " << GetLastError();
        return nullptr;
    }
    CloseHandle(child.hThread);
    return child.hProcess;
}

// Waits for `child` until `deadline` has passed, and lets go of it.
inline ChildEnd wait_for(HANDLE child, std::chrono::milliseconds deadline) {
    ChildEnd end;
    if (child == nullptr) {
        return end;
    }
    end.in_time = WaitForSingleObject(child, static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0;
    if (!end.in_time) {
        TerminateProcess(child, 1);
        WaitForSingleObject(child, INFINITE);
    }
    GetExitCodeProcess(child, &end.status);
    CloseHandle(child);
    return end;
}

#else

// How a child ended: its wait status, or still running at the deadline
// (then it is killed, so that a hang fails the test instead of ctest's
// timeout).
struct ChildEnd {
    bool in_time = false;
    int status = 0;
    [[nodiscard]] bool exited_with(int code) const {
        return in_time && WIFEXITED(status) && WEXITSTATUS(status) == code;
    }
    [[nodiscard]] bool signalled_by(int signal_number) const {
        return in_time && WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
    }
};

// Waits for `child` until `deadline` has passed.
inline ChildEnd wait_for(pid_t child, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    ChildEnd end;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(child, &end.status, WNOHANG) == child) {
            end.in_time = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    (void)kill(child, SIGKILL);
    (void)waitpid(child, &end.status, 0);
    return end;
}

// A signal and its name, for the names of cases.
struct NamedSignal {
    std::string name;
    int number;
};

// Shows a signal by its name in the names of cases and in failures.
inline void PrintTo(const NamedSignal& signal, std::ostream* out) { *out << signal.name; }

// Every signal that a save takes over while its temporary file exists: each
// whose default ends the process, but the faults of the code itself
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE), and every real-time one.
inline std::vector<NamedSignal> ending_signals() {
    std::vector<NamedSignal> signals{
        {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},       {"SIGQUIT", SIGQUIT},
        {"SIGTERM", SIGTERM},     {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2},
        {"SIGALRM", SIGALRM},     {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
        {"SIGXCPU", SIGXCPU},     {"SIGXFSZ", SIGXFSZ},     {"SIGPIPE", SIGPIPE},
        {"SIGABRT", SIGABRT},     {"SIGTRAP", SIGTRAP},     {"SIGSYS", SIGSYS},
#ifdef __linux__
        {"SIGPOLL", SIGPOLL},     {"SIGPWR", SIGPWR},
#ifdef SIGSTKFLT
        {"SIGSTKFLT", SIGSTKFLT},
#endif
#endif
#ifdef SIGEMT
        {"SIGEMT", SIGEMT},
#endif
    };
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        signals.push_back({"SIGRTMIN_plus_" + std::to_string(number - SIGRTMIN), number});
    }
#endif
    return signals;
}

// Runs `body` in a forked child, which ends with what it returns.
template <typename Body>
pid_t start_child(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(body());
    }
    return child;
}

// ACLs as Linux keeps them: a version, then entries of a tag, permissions
// and an id, little-endian.
struct AclEntry {
    unsigned tag;
    unsigned permissions;
    unsigned id;
};

constexpr unsigned acl_user_obj = 0x01;
constexpr unsigned acl_user = 0x02;
constexpr unsigned acl_group_obj = 0x04;
constexpr unsigned acl_mask = 0x10;
constexpr unsigned acl_other = 0x20;
constexpr unsigned no_id = 0xFFFFFFFFU;
constexpr unsigned nobody = 65534;  // nobody, and nogroup

inline std::vector<char> acl_of(const std::vector<AclEntry>& entries) {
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

#ifdef __linux__
inline std::vector<char> attribute_of(const std::string& path, const char* name) {
    std::vector<char> value(4096);
    const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return value;
}
#endif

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

inline mode_t mode_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

#endif  // _WIN32

}  // namespace replace_test

#endif  // QUORVEL_TESTS_REPLACE_REPLACE_TEST_SUPPORT_H
