// The temporary files of saves under way, removed before a signal ends the
// process.
#ifdef _WIN32
#error "the POSIX calls: Windows compiles the _win32 source instead"
#endif
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "pending_files.h"

namespace pending_files {
namespace {

// Every signal that a program can catch and whose default ends it. A user's
// Ctrl-C or Ctrl-\, a closed terminal, kill, a timer that a script set, and
// a file size limit (ulimit -f) reached half way through the writing all end
// the process with the temporary file removed.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
constexpr std::size_t signal_count = sizeof ending_signals / sizeof ending_signals[0];

struct Entry {
    volatile sig_atomic_t in_use;
    int folder;
    char name[longest + 1];
};

Entry entries[8];
bool handled[signal_count];  // taken over: its action was the default
int entered = 0;

// The ending signals as a set: blocked during a Hold and while the handler
// runs.
sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ending_signals) {
        sigaddset(&set, signal_number);
    }
    return set;
}

// Gives `signal_number` back the default action, which it had when it was
// taken over. Safe in a signal handler.
void restore_default(int signal_number) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    (void)sigaction(signal_number, &default_action, nullptr);
}

// Removes every pending temporary file, gives the signal back its default
// action and raises it again: once this returns, the process ends as the
// signal would have ended it without us. Only calls that are safe in a
// signal handler.
void remove_all_and_end(int signal_number) {
    for (Entry& entry : entries) {
        if (entry.in_use != 0) {
            (void)unlinkat(entry.folder, entry.name, 0);
            entry.in_use = 0;
        }
    }
    restore_default(signal_number);
    (void)raise(signal_number);
}

void install() {
    for (std::size_t at = 0; at < signal_count; ++at) {
        struct sigaction current {};
        (void)sigaction(ending_signals[at], nullptr, &current);
        // Only a signal that would end the process is taken over. One that
        // is ignored (nohup) stays ignored, and one that the program handles
        // itself (a fuzzer's timer, say) stays its own: its handler may
        // return, and the save must then go on with its temporary file.
        handled[at] = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
        if (handled[at]) {
            struct sigaction cleanup {};
            cleanup.sa_handler = remove_all_and_end;
            cleanup.sa_mask = ending_set();
            (void)sigaction(ending_signals[at], &cleanup, nullptr);
        }
    }
}

void uninstall() {
    for (std::size_t at = 0; at < signal_count; ++at) {
        if (handled[at]) {
            restore_default(ending_signals[at]);
        }
    }
}

}  // namespace

Hold::Hold() {
    const sigset_t held = ending_set();
    (void)sigprocmask(SIG_BLOCK, &held, &saved_);
}

Hold::~Hold() { (void)sigprocmask(SIG_SETMASK, &saved_, nullptr); }

bool add(const Location& location) {
    const std::size_t length = std::strlen(location.name);
    Entry* free = std::find_if(std::begin(entries), std::end(entries),
                               [](const Entry& entry) { return entry.in_use == 0; });
    if (free == std::end(entries) || length > longest) {
        return false;
    }
    if (entered++ == 0) {
        install();
    }
    free->folder = location.folder;
    std::memcpy(free->name, location.name, length + 1);
    free->in_use = 1;
    return true;
}

void remove(const Location& location) {
    for (Entry& entry : entries) {
        if (entry.in_use != 0 && entry.folder == location.folder &&
            std::strcmp(entry.name, location.name) == 0) {
            entry.in_use = 0;
            if (--entered == 0) {
                uninstall();
            }
            return;
        }
    }
}

}  // namespace pending_files
