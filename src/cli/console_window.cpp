#include "console_window.h"

#include "cli/messages.h"

bool hold_window_until_enter(const ConsoleCalls& console, std::FILE* output) {
    if (console.attached_process_count() != 1 || !console.input_is_console()) {
        return false;
    }
    // The line must show before the wait; a failed write changes no status,
    // which the run has decided already.
    (void)std::fprintf(output, "%s\n", plain_text(Message::press_enter));
    (void)std::fflush(output);
    console.wait_for_enter();
    return true;
}
