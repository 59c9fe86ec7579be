// One call run on a thread of its own while the caller does other work, as
// the two inputs of a run are loaded: the call and the caller share nothing
// until the caller has waited for it. Each system starts and joins threads
// through its own source (concurrent_call_posix.cpp, concurrent_call_win32.cpp:
// the C++ threads are missing from the MinGW-w64 compilers that build
// quorvel.exe). Where no thread can be started, the call runs on the
// caller's thread when it is waited for: the same work, in the order of the
// calls.
#ifndef QUORVEL_PROJECT_CONCURRENT_CALL_H
#define QUORVEL_PROJECT_CONCURRENT_CALL_H

#include <cstdint>
#include <exception>

// What a thread runs: `run(argument)`, which throws nothing.
struct ThreadEntry {
    void (*run)(void* argument) noexcept;
    void* argument;
};

// The system's calls for a thread: the platform's in the program, others in
// the tests.
struct ThreadCalls {
    // Starts `entry->run(entry->argument)` on a new thread; `entry` must stay
    // until the thread is joined.
    // @return true, with `thread` set to the system's handle of it; false
    // where the system cannot start one (no room for its stack, too many).
    bool (*start)(const ThreadEntry* entry, std::uintptr_t& thread);
    // Waits for `thread`, which `start` started, to end, and releases it.
    void (*join)(std::uintptr_t thread);
};

// pthread_create and pthread_join; on Windows CreateThread, and
// WaitForSingleObject and CloseHandle.
const ThreadCalls& system_thread_calls();

// A call started on a thread of its own by its constructor and waited for
// once, by wait(); an exception it throws is handed to the caller there.
class ConcurrentCall {
public:
    // Starts `work()` on a thread of `system`'s, where it starts one.
    // `work` must stay until the call has returned.
    template <typename Work>
    explicit ConcurrentCall(Work& work, const ThreadCalls& system = system_thread_calls())
        : ConcurrentCall([](void* callable) { (*static_cast<Work*>(callable))(); }, &work, system) {
    }

    // Waits for a call on its thread, which may still use the caller's
    // objects. A call that got no thread and was not waited for is not run.
    ~ConcurrentCall();

    ConcurrentCall(const ConcurrentCall&) = delete;
    ConcurrentCall& operator=(const ConcurrentCall&) = delete;

    // Returns once the call has returned: its thread waited for, or the
    // call run here where it got none; a later wait() returns at once.
    // @return what the call threw, or null.
    [[nodiscard]] std::exception_ptr wait();

    // Whether the call runs on a thread of its own.
    [[nodiscard]] bool has_own_thread() const { return started_; }

private:
    ConcurrentCall(void (*invoke)(void* callable), void* callable, const ThreadCalls& system);

    // The thread's entry: runs the call, keeping what it throws.
    static void run(void* self) noexcept;

    void (*invoke_)(void* callable);
    void* callable_;
    const ThreadCalls& system_;
    ThreadEntry entry_;
    std::uintptr_t thread_ = 0;
    bool started_ = false;
    bool waited_ = false;
    std::exception_ptr thrown_;
};

#endif  // QUORVEL_PROJECT_CONCURRENT_CALL_H
