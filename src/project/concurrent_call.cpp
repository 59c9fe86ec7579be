#include "concurrent_call.h"

ConcurrentCall::ConcurrentCall(void (*invoke)(void* callable), void* callable,
                               const ThreadCalls& system)
    : invoke_(invoke), callable_(callable), system_(system), entry_{&ConcurrentCall::run, this} {
    started_ = system_.start(&entry_, thread_);
}

ConcurrentCall::~ConcurrentCall() {
    if (started_ && !waited_) {
        system_.join(thread_);
    }
}

std::exception_ptr ConcurrentCall::wait() {
    if (!waited_) {
        waited_ = true;
        if (started_) {
            system_.join(thread_);
        } else {
            run(this);
        }
    }
    return thrown_;
}

void ConcurrentCall::run(void* self) noexcept {
    auto& call = *static_cast<ConcurrentCall*>(self);
    try {
        call.invoke_(call.callable_);
    } catch (...) {
        // Taken over by the caller in wait(); std::bad_alloc above all,
        // which current_exception hands on without allocating.
        call.thrown_ = std::current_exception();
    }
}
