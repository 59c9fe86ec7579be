// Threads of POSIX systems.
#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <cstring>

#include "concurrent_call.h"

namespace {

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a thread fits its handle");

extern "C" void* enter_thread(void* entry) {
    const auto& called = *static_cast<const ThreadEntry*>(entry);
    called.run(called.argument);
    return nullptr;
}

// The stack of a thread, 8 MiB: the main thread's on Linux, under the usual
// limit, and glibc's default for a thread; a load keeps a block of 64 KiB on
// it, more than some C libraries give a thread (musl 128 KiB in all).
constexpr std::size_t thread_stack_bytes = std::size_t{8} << 20U;

bool start_posix_thread(const ThreadEntry* entry, std::uintptr_t& thread) {
    pthread_attr_t attributes{};
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_t started{};
    // The thread starts with every signal blocked, as it inherits them: a
    // signal that ends the run is then handled on the main thread, never
    // while the main thread holds it off to change what its handler reads.
    sigset_t all{};
    sigset_t before{};
    (void)sigfillset(&all);
    const bool blocked = pthread_sigmask(SIG_SETMASK, &all, &before) == 0;
    // The entry is only read.
    const bool created =
        blocked && pthread_attr_setstacksize(&attributes, thread_stack_bytes) == 0 &&
        pthread_create(&started, &attributes, enter_thread, const_cast<ThreadEntry*>(entry)) == 0;
    if (blocked) {
        (void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    (void)pthread_attr_destroy(&attributes);
    if (!created) {
        return false;
    }
    thread = 0;
    std::memcpy(&thread, &started, sizeof started);
    return true;
}

void join_posix_thread(std::uintptr_t thread) {
    pthread_t started{};
    std::memcpy(&started, &thread, sizeof started);
    // Fails only for a thread that is not there to be joined.
    (void)pthread_join(started, nullptr);
}

}  // namespace

const ThreadCalls& system_thread_calls() {
    static const ThreadCalls calls{start_posix_thread, join_posix_thread};
    return calls;
}
