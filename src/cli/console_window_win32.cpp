// The console of quorvel.exe on Windows. Explorer starts a console program
// in a new console of its own; cmd.exe, PowerShell and the cmd.exe of a .bat
// file run it in theirs, which then holds two processes or more.
#include <windows.h>

#include <cwchar>

#include "console_window.h"

namespace {

unsigned long console_process_count() {
    // Where the list is longer than the buffer, the call returns its length.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2);
}

bool standard_input_is_console() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// Reads the console itself, past the C runtime's buffer of standard input,
// which may still hold the end of the line that the answer was read from.
// In the console's line mode each read returns at Enter, a long line in
// parts; nothing is allocated, so that a run ending out of memory waits too.
void wait_for_enter_on_console() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    (void)FlushConsoleInputBuffer(input);
    wchar_t line[64];
    DWORD read = 0;
    while (ReadConsoleW(input, line, sizeof line / sizeof line[0], &read, nullptr) != 0 &&
           read > 0) {
        if (std::wmemchr(line, L'\r', read) != nullptr ||
            std::wmemchr(line, L'\n', read) != nullptr) {
            return;
        }
    }
}

}  // namespace

const ConsoleCalls& system_console_calls() {
    static const ConsoleCalls calls{console_process_count, standard_input_is_console,
                                    wait_for_enter_on_console};
    return calls;
}
