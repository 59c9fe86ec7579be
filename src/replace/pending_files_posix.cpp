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

// The signals of the save's contract (replace_file.h) that have names: a
// user's Ctrl-C or Ctrl-\, a closed terminal, kill, a timer, a file size
// limit reached half way through the writing, abort(), a trap, a system
// call that a filter refused. The real-time ones follow at run time.
constexpr int named_ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
    SIGPROF,   SIGXCPU, SIGXFSZ, SIGPIPE, SIGABRT, SIGTRAP, SIGSYS,
#ifdef __linux__
    SIGPOLL,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Calls `visit` with each ending signal: the named ones, then every
// real-time one, which the C library numbers only at run time.
template <typename Visit>
void for_each_ending_signal(Visit visit) {
    for (int signal_number : named_ending_signals) {
        visit(signal_number);
    }
#ifdef SIGRTMIN
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        visit(signal_number);
    }
#endif
}

struct Entry {
    volatile sig_atomic_t in_use;
    int folder;
    char name[longest + 1];
};

Entry entries[capacity];
sigset_t taken_over;  // the signals whose default action was replaced
int entered = 0;

// The ending signals as a set: blocked during a Hold and while the handler
// runs. Made once, never in a signal handler.
const sigset_t& ending_set() {
    static const sigset_t set = [] {
        sigset_t made;
        sigemptyset(&made);
        for_each_ending_signal([&](int signal_number) { sigaddset(&made, signal_number); });
        return made;
    }();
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
    sigemptyset(&taken_over);
    for_each_ending_signal([](int signal_number) {
        struct sigaction current {};
        // Only a signal that would end the process is taken over. One that
        // is ignored (nohup) stays ignored, and one that the program handles
        // itself (a fuzzer's timer, say) stays its own: its handler may
        // return, and the save must then go on with its temporary file.
        if (sigaction(signal_number, nullptr, &current) != 0 ||
            (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) {
            return;
        }
        struct sigaction cleanup {};
        cleanup.sa_handler = remove_all_and_end;
        cleanup.sa_mask = ending_set();
        if (sigaction(signal_number, &cleanup, nullptr) == 0) {
            sigaddset(&taken_over, signal_number);
        }
    });
}

void uninstall() {
    for_each_ending_signal([](int signal_number) {
        if (sigismember(&taken_over, signal_number) == 1) {
            restore_default(signal_number);
        }
    });
}

}  // namespace

Hold::Hold() { (void)sigprocmask(SIG_BLOCK, &ending_set(), &saved_); }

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
