// Threads of POSIX systems, each with the system's default stack, which is
// the size of the main thread's where that size is limited.
#include <pthread.h>

#include <cstring>

#include "concurrent_call.h"

namespace {

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a thread fits its handle");

extern "C" void* enter_thread(void* entry) {
    const auto& called = *static_cast<const ThreadEntry*>(entry);
    called.run(called.argument);
    return nullptr;
}

bool start_posix_thread(const ThreadEntry* entry, std::uintptr_t& thread) {
    pthread_t started{};
    // The entry is only read.
    if (pthread_create(&started, nullptr, enter_thread, const_cast<ThreadEntry*>(entry)) != 0) {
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
