// The table of the files that saves under way may leave behind (their
// temporary files, and on Windows the backup of a swap), removed when the
// process is ended from outside by the signals or console events that the
// save's contract names (replace_file.h). Each system's source keeps the
// table and the handling.
#ifndef QUORVEL_REPLACE_PENDING_FILES_H
#define QUORVEL_REPLACE_PENDING_FILES_H

#include <cstddef>

#ifndef _WIN32
#include <csignal>
#endif

namespace pending_files {

// Where a temporary file is: on POSIX systems its folder's descriptor and
// its name there, on Windows its whole path.
struct Location {
#ifdef _WIN32
    const wchar_t* path;
#else
    int folder;
    const char* name;
#endif
};

// How many files the table holds at once: a batch of files written
// together, each pending until it is put in place, and a save beside them.
constexpr std::size_t capacity = 264;

// The longest name (POSIX) or path (Windows), in units, that the table
// holds.
#ifdef _WIN32
constexpr std::size_t longest = 32767;
#else
constexpr std::size_t longest = 255;
#endif

// Held while a temporary file is made, renamed or removed, so that the table
// tells the truth whenever the process is ended: the signals are blocked
// (POSIX); the console's handler is installed and the table's lock taken,
// and at the end, where the table is empty, the handler is removed again
// (Windows). An end that comes meanwhile takes effect once the hold ends.
class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

#ifndef _WIN32
private:
    sigset_t saved_{};  // the signal mask before
#endif
};

// With a Hold: enters the file that `location` names, the first entry
// installing the handling on POSIX systems (for the signals whose action is
// still the default).
// @return false, with nothing entered, where the table is full or the name
// too long for it: such a file must not be made.
bool add(const Location& location);

// With a Hold: takes the file out of the table, the last one giving the
// process its handling of before back (on Windows at the end of the Hold).
void remove(const Location& location);

}  // namespace pending_files

#endif  // QUORVEL_REPLACE_PENDING_FILES_H
