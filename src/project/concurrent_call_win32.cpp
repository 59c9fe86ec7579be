// Threads of Windows, each with the stack the program's header gives the
// main thread.
#include <windows.h>

#include "concurrent_call.h"

namespace {

DWORD WINAPI enter_thread(LPVOID entry) {
    const auto& called = *static_cast<const ThreadEntry*>(entry);
    called.run(called.argument);
    return 0;
}

bool start_windows_thread(const ThreadEntry* entry, std::uintptr_t& thread) {
    // The entry is only read.
    const HANDLE started =
        CreateThread(nullptr, 0, enter_thread, const_cast<ThreadEntry*>(entry), 0, nullptr);
    if (started == nullptr) {
        return false;
    }
    thread = reinterpret_cast<std::uintptr_t>(started);
    return true;
}

void join_windows_thread(std::uintptr_t thread) {
    const auto started = reinterpret_cast<HANDLE>(thread);
    // Fails only for a handle that is not a thread's.
    (void)WaitForSingleObject(started, INFINITE);
    (void)CloseHandle(started);
}

}  // namespace

const ThreadCalls& system_thread_calls() {
    static const ThreadCalls calls{start_windows_thread, join_windows_thread};
    return calls;
}
