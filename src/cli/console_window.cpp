#include "console_window.h"

#include "cli/messages.h"

Started how_started(const ConsoleCalls& console) {
    return console.attached_process_count() == 1 && console.input_is_console()
               ? Started::from_explorer
               : Started::from_a_shell;
}

bool hold_window_until_enter(Started started, const ConsoleCalls& console, std::FILE* output) {
    if (started != Started::from_explorer) {
        return false;
    }
    // The line must show before the wait; a failed write changes no status,
    // which the run has decided already.
    (void)std::fprintf(output, "%s\n", plain_text(Message::press_enter));
    (void)std::fflush(output);
    console.wait_for_enter();
    return true;
}
