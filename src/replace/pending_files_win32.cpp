// The temporary files of saves under way, removed before Ctrl-C, Ctrl-Break
// or a closed console ends the process.
#ifndef _WIN32
#error "the Windows calls: other systems compile the _posix source instead"
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>

#include "pending_files.h"

namespace pending_files {
namespace {

// The status with which Windows ends a program that Ctrl-C interrupted.
constexpr UINT interrupted_status = 0xC000013AU;  // STATUS_CONTROL_C_EXIT

// Taken while a temporary file is made, renamed or removed, and by the
// console's handler, which runs on a thread of its own.
SRWLOCK table_lock = SRWLOCK_INIT;
std::wstring entries[capacity];
int entered = 0;

// Taken by a Hold around the table's lock, never by the handler: the
// handler is installed and removed under this one, with the table's lock
// let go. Wine calls the handlers holding a lock that SetConsoleCtrlHandler
// takes too, and the handler waits for the table's lock: a removal with that
// lock held would wait for a handler that waits for it.
SRWLOCK handling_lock = SRWLOCK_INIT;
bool installed = false;

// Runs on a thread of its own while the program goes on: the files are
// removed with the lock held, so that no save is between two steps, and the
// process ends at once, as Windows ends an interrupted program, so that the
// program's own end (status 0 after a save) cannot come first. The lock is
// never let go: nothing of the save may go on. An event in the moment
// between the end of a Hold and the handler's removal ends the process too,
// with nothing to remove: passed on, it could end the process while the
// next save makes its file.
BOOL WINAPI remove_all_and_end(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
        return FALSE;
    }
    AcquireSRWLockExclusive(&table_lock);
    for (const std::wstring& entry : entries) {
        if (!entry.empty()) {
            // Shared for deletion: gone once the process's handle closes.
            DeleteFileW(entry.c_str());
        }
    }
    TerminateProcess(GetCurrentProcess(), interrupted_status);
    return TRUE;
}

}  // namespace

Hold::Hold() {
    AcquireSRWLockExclusive(&handling_lock);
    // Before any file is made: an event that comes meanwhile reaches the
    // handler, which waits for the table's lock.
    if (!installed) {
        installed = SetConsoleCtrlHandler(remove_all_and_end, TRUE) != 0;
    }
    AcquireSRWLockExclusive(&table_lock);
}

Hold::~Hold() {
    const bool none_pending = entered == 0;
    ReleaseSRWLockExclusive(&table_lock);
    if (none_pending && installed) {
        installed = SetConsoleCtrlHandler(remove_all_and_end, FALSE) == 0;
    }
    ReleaseSRWLockExclusive(&handling_lock);
}

bool add(const Location& location) {
    std::wstring* free = std::find_if(std::begin(entries), std::end(entries),
                                      [](const std::wstring& entry) { return entry.empty(); });
    if (free == std::end(entries) || std::wcslen(location.path) > longest) {
        return false;
    }
    ++entered;
    *free = location.path;
    return true;
}

void remove(const Location& location) {
    std::wstring* entry =
        std::find_if(std::begin(entries), std::end(entries), [&](const std::wstring& entered_path) {
            return !entered_path.empty() && entered_path == location.path;
        });
    if (entry != std::end(entries)) {
        entry->clear();
        --entered;
    }
}

}  // namespace pending_files
