// The process around a run: set up here, as the library that the tests link
// too sets up nothing of the process.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "console_window.h"
#include "messages.h"
#include "run_tool.h"

namespace {

// Set where an allocation failed, for the terminate handler: on any thread,
// the one that loads osp_2 too.
std::atomic<bool> allocation_failed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handlers may read it");

// How the program was started: decided once, before the run, and read by
// the terminate handler too.
Started started = Started::from_a_shell;

// Called by operator new, the replacement one too, where memory runs out:
// noted, then thrown as operator new would throw it.
void note_allocation_failure() {
    allocation_failed = true;
    throw std::bad_alloc();
}

// The C++ runtime ends the process through std::terminate when it cannot
// allocate even the exception that would report a failed allocation (an
// allocator that cannot map its first block); the run then ends as on any
// lack of memory, only without the unwinding. Anything else that ends in
// std::terminate (a pure virtual call, say) is no lack of memory.
[[noreturn]] void on_terminate() {
    std::printf("%s\n",
                plain_text(allocation_failed ? Message::out_of_memory : Message::unexpected_error));
    (void)std::fflush(stdout);
    (void)hold_window_until_enter(started, system_console_calls(), stdout);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler(note_allocation_failure);
    std::set_terminate(on_terminate);
#ifdef SIGPIPE
    // Standard output on a pipe that its reader has closed: the write fails,
    // and the status says so, rather than the signal ending the process.
    (void)std::signal(SIGPIPE, SIG_IGN);
#endif
    const ConsoleCalls& console = system_console_calls();
    started = how_started(console);
    const int status = run_tool(argc, argv, started);
    // Started from Explorer, the run has a window of its own, which would
    // close with the program before its last lines could be read.
    (void)hold_window_until_enter(started, console, stdout);
    return status;
}
