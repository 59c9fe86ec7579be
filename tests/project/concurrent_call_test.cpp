#include "project/concurrent_call.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#endif

#include <atomic>
#include <chrono>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>

#include "support/deadline.h"

namespace {

// Calls of a system that starts no thread.
bool refuse_to_start(const ThreadEntry* /*entry*/, std::uintptr_t& /*thread*/) { return false; }
void join_nothing(std::uintptr_t /*thread*/) {
    ADD_FAILURE() << "a thread never started was joined";
}
const ThreadCalls no_threads{refuse_to_start, join_nothing};

// The system's calls, each join counted.
std::atomic<int> joins{0};
bool start_counted(const ThreadEntry* entry, std::uintptr_t& thread) {
    return system_thread_calls().start(entry, thread);
}
void join_counted(std::uintptr_t thread) {
    ++joins;
    system_thread_calls().join(thread);
}
const ThreadCalls counted_threads{start_counted, join_counted};

// Waits until `flag` is set.
void wait_for(const std::atomic<bool>& flag) {
    while (!flag) {
        std::this_thread::yield();
    }
}

// The call starts before the caller waits for it, and runs while the caller
// does its own work: a call run only in wait(), or at once in the
// constructor, leaves one of the two waiting for the other for ever. wait()
// returns only after the call's last step.
TEST(ConcurrentCallTest, RunsTheCallOnItsOwnThreadWhileTheCallerWorks) {
    const test_support::Deadline deadline(std::chrono::seconds(10), "a concurrent call");
    std::atomic<bool> started{false};
    std::atomic<bool> caller_worked{false};
    std::atomic<bool> finished{false};
    std::thread::id ran_on;
    auto work = [&] {
        ran_on = std::this_thread::get_id();
        started = true;
        wait_for(caller_worked);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
    };
    ConcurrentCall call(work);
    ASSERT_TRUE(call.has_own_thread());
    wait_for(started);
    caller_worked = true;
    EXPECT_EQ(call.wait(), nullptr);
    EXPECT_TRUE(finished);
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

// A call that is not waited for still ends before the objects it uses go.
TEST(ConcurrentCallTest, DestructionWaitsForACallUnderWay) {
    const test_support::Deadline deadline(std::chrono::seconds(10), "a concurrent call");
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    auto work = [&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    };
    {
        const ConcurrentCall call(work);
        wait_for(started);
    }
    EXPECT_TRUE(finished);
}

// The thread is joined once, by wait() or else by the destructor: a second
// join of one thread is undefined.
TEST(ConcurrentCallTest, JoinsItsThreadOnce) {
    auto work = [] {};
    for (const bool waited : {true, false}) {
        SCOPED_TRACE(waited ? "waited for" : "not waited for");
        joins = 0;
        {
            ConcurrentCall call(work, counted_threads);
            ASSERT_TRUE(call.has_own_thread());
            if (waited) {
                EXPECT_EQ(call.wait(), nullptr);
                EXPECT_EQ(joins, 1);
                EXPECT_EQ(call.wait(), nullptr);
            }
        }
        EXPECT_EQ(joins, 1);
    }
}

// Where no thread can be started, the call runs on the caller's thread when
// it is waited for, after what the caller did before: the order of the
// calls, as without threads; not waited for, it does not run.
TEST(ConcurrentCallTest, WithoutAThreadRunsTheCallWhenWaitedFor) {
    int runs = 0;
    std::thread::id ran_on;
    auto work = [&] {
        ++runs;
        ran_on = std::this_thread::get_id();
    };
    {
        const ConcurrentCall call(work, no_threads);
        EXPECT_FALSE(call.has_own_thread());
    }
    EXPECT_EQ(runs, 0);
    ConcurrentCall call(work, no_threads);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(call.wait(), nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(call.wait(), nullptr);
    EXPECT_EQ(runs, 1);
}

// What the call throws reaches the caller from wait(), a lack of memory
// above all, with a thread and without one.
TEST(ConcurrentCallTest, HandsTheCallerWhatTheCallThrew) {
    auto out_of_memory = [] { throw std::bad_alloc(); };
    auto failing = [] { throw std::runtime_error("the call failed"); };
    for (const ThreadCalls* system : {&system_thread_calls(), &no_threads}) {
        SCOPED_TRACE(system == &no_threads ? "without a thread" : "on its own thread");
        ConcurrentCall lacking(out_of_memory, *system);
        const std::exception_ptr lack = lacking.wait();
        ASSERT_NE(lack, nullptr);
        EXPECT_THROW(std::rethrow_exception(lack), std::bad_alloc);
        ConcurrentCall failed(failing, *system);
        const std::exception_ptr thrown = failed.wait();
        ASSERT_NE(thrown, nullptr);
        try {
            std::rethrow_exception(thrown);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "the call failed");
        }
    }
}

#ifndef _WIN32
// A signal that ends the run is handled on the main thread, which holds it
// off while it changes what the handler reads (the table of pending files):
// a thread of a call that took one meanwhile would run the handler beside
// that change. The thread blocks every signal; its caller keeps its own mask.
TEST(ConcurrentCallTest, ThreadBlocksEverySignalAndTheCallerKeepsItsMask) {
    sigset_t none{};
    sigset_t before{};
    sigemptyset(&none);
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &none, &before), 0);
    sigset_t on_the_thread{};
    auto work = [&] { (void)pthread_sigmask(SIG_SETMASK, nullptr, &on_the_thread); };
    ConcurrentCall call(work);
    ASSERT_TRUE(call.has_own_thread());
    EXPECT_EQ(call.wait(), nullptr);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGRTMIN, SIGRTMAX}) {
        EXPECT_EQ(sigismember(&on_the_thread, signal), 1) << signal;
    }
    sigset_t after{};
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, &after), 0);
    EXPECT_EQ(sigismember(&after, SIGINT), 0);
}
#endif

}  // namespace
