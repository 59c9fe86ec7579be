#include "console_window.h"

bool hold_window_until_enter(const ConsoleCalls& console, std::FILE* output) {
    if (console.attached_process_count() != 1 || !console.input_is_console()) {
        return false;
    }
    // The line must show before the wait; a failed write changes no status,
    // which the run has decided already.
    (void)std::fputs("Press Enter to close this window.\n", output);
    (void)std::fflush(output);
    console.wait_for_enter();
    return true;
}
