// A program started from a file manager on Linux runs without a console of
// its own, and a terminal stays open after its program: nothing to hold.
#include "console_window.h"

namespace {

unsigned long no_attached_processes() { return 0; }

bool input_is_no_console() { return false; }

void no_wait() {}

}  // namespace

const ConsoleCalls& system_console_calls() {
    static const ConsoleCalls calls{no_attached_processes, input_is_no_console, no_wait};
    return calls;
}
