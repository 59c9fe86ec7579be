// A bound of its own for a test whose fault would be a loop or a wait that
// never ends, so that the fault fails that test in seconds instead of
// running into the timeout of the whole run.
#ifndef QUORVEL_TESTS_SUPPORT_DEADLINE_H
#define QUORVEL_TESTS_SUPPORT_DEADLINE_H

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace test_support {

// While it lives, a watcher waits `limit` for it to go; past that, it says
// that `what` did not end and ends the test program with status 1, since
// nothing can stop a thread that never returns. Held by the test, around the
// steps that could hang.
class Deadline {
public:
    Deadline(std::chrono::seconds limit, std::string what)
        : what_(std::move(what)), watcher_([this, limit] { watch(limit); }) {}
    ~Deadline() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        watcher_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "%s did not end within %lld s\n", what_.c_str(),
                         static_cast<long long>(limit.count()));
            (void)std::fflush(stderr);
            std::_Exit(1);
        }
    }

    std::string what_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watcher_;  // last: it starts once the rest is made
};

}  // namespace test_support

#endif  // QUORVEL_TESTS_SUPPORT_DEADLINE_H
