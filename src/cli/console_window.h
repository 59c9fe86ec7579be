// The end of a run in a console window that closes with the program: one
// that Windows opened for quorvel.exe alone, started from Explorer (a double
// click, or a file dropped on the program), takes the run's last lines with
// it unless the run waits.
#ifndef QUORVEL_CLI_CONSOLE_WINDOW_H
#define QUORVEL_CLI_CONSOLE_WINDOW_H

#include <cstdio>

// What the end of a run asks of the system's console: the platform's calls
// in the program, others in the tests.
struct ConsoleCalls {
    // The number of processes attached to the program's console: 1 where
    // Windows made the console for the program alone, more where a shell
    // (cmd.exe, PowerShell, the cmd.exe of a .bat file) shares it, 0 where
    // there is no console.
    unsigned long (*attached_process_count)();
    // Whether standard input reads that console, not a file or a pipe.
    bool (*input_is_console)();
    // Waits until Enter is pressed on the console or its input ends. Keys
    // typed before the call, and what the run left unread of its answer's
    // line, do not count.
    void (*wait_for_enter)();
};

// The platform's calls: on Windows the console's own; elsewhere calls that
// find no console, for a terminal outlives the program there.
const ConsoleCalls& system_console_calls();

// Ends a run in a window that closes with the program: where the program is
// the only process on its console and standard input is that console,
// prints "Press Enter to close this window." on a line of its own to
// `output`, flushes it, and waits for Enter. Anywhere else (a shell's
// window, a pipe, a script) it prints and reads nothing.
// @return true when it waited.
bool hold_window_until_enter(const ConsoleCalls& console, std::FILE* output);

#endif  // QUORVEL_CLI_CONSOLE_WINDOW_H
