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

// How the program was started, as its console tells: decided once, at the
// start of the run, for everything that the run does otherwise in a window
// of its own.
enum class Started {
    // In a console that a shell shares (cmd.exe, PowerShell, a .bat file),
    // with standard input from a file or a pipe, or without a console.
    from_a_shell,
    // Alone on a console that Windows made for it, which is also its
    // standard input: Explorer's double click, or files dropped on it.
    from_explorer,
};

// @return from_explorer where `console` has the program as its only process
// and is its standard input, else from_a_shell.
Started how_started(const ConsoleCalls& console);

// Ends a run in a window that closes with the program: where `started` is
// from_explorer, prints "Press Enter to close this window." on a line of its
// own to `output`, flushes it, and waits for Enter on `console`. Started
// from a shell, it prints and reads nothing.
// @return true when it waited.
bool hold_window_until_enter(Started started, const ConsoleCalls& console, std::FILE* output);

#endif  // QUORVEL_CLI_CONSOLE_WINDOW_H
