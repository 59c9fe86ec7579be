// Replacing a file only with a complete one, and the file services of the
// platform that the rest of the tool needs: it knows nothing of XML. The
// save's contract stands here alone; the layer of each system's calls
// (replace_system.h) and the table of pending files (pending_files.h) state
// only what each of their calls does.
#ifndef QUORVEL_REPLACE_REPLACE_FILE_H
#define QUORVEL_REPLACE_REPLACE_FILE_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The path that the file system's calls take for `path`, a narrow string in
// the code page of the process. On POSIX systems a path is its bytes. On
// Windows it is the code page in which fopen, and so TinyXML-2, reads a name
// (UTF-8 under the manifest), converted from that code page (CP_ACP) to the
// wide path of every call; a path whose whole form is longer than 238
// characters, so that the temporary file's beside it would pass 259, gets
// the long form (\\?\), which works where Windows's long paths are off.
std::filesystem::path native_path(const char* path);

// Opens the file at `path` for reading in binary mode, as fopen does, by the
// same path the save would take.
// @return the stream, or null with errno set.
std::FILE* open_for_reading(const char* path);

// A stream that is closed when it goes, a read one: its fclose's result says
// nothing of what was read.
struct FileCloser {
    void operator()(std::FILE* file) const { (void)std::fclose(file); }
};
using ReadingStream = std::unique_ptr<std::FILE, FileCloser>;

// The size in bytes of the regular file that `stream` reads; none for
// anything else (a device, a pipe, a folder), whose size the system does not
// know, and where the system cannot tell.
std::optional<std::uint64_t> regular_file_size(std::FILE* stream);

// The system's words for the error number `error` (errno), as strerror gives
// them.
std::string error_text(int error);

// The file at a path, opened once, and new content for it: the save.
//
// 1. The constructor opens the path once, the system following every
//    symbolic link as it does for any program, so that its protections of
//    links (fs.protected_symlinks) hold: open(O_RDONLY|O_NONBLOCK), which
//    waits for no writer of a pipe, or CreateFileW sharing everything. It
//    finds the folder of what it reached and the name there: on POSIX
//    systems link by link, from one folder's descriptor to the next, never
//    by a whole path, refusing a link that the system would not follow (in
//    a folder that everyone may write, with the sticky bit, a link of
//    neither this user nor the folder's owner); on Windows by
//    GetFinalPathNameByHandleW, or the path as named where the system does
//    not tell. A loop of links, a folder, a path through a file and the
//    empty path are refused. A path that names nothing (on POSIX systems a
//    link to a file not yet made among them) leads to the folder the file
//    would be made in; nothing is made. A device or a pipe is not held
//    open; an existing file that cannot be opened to read is unreadable.
// 2. It takes the lock that runs writing the same file take turns by: flock
//    on the file, or on the folder for a file not yet made (POSIX); a mutex
//    named after the file's whole path (Windows). Whoever waits calls
//    `before_waiting` once first. After the lock, and again before the
//    rename, it checks that the name in the folder still names the file
//    opened (its device and inode, or volume and index), or still nothing;
//    where another run replaced it before the lock, it opens the path again.
// 3. read_existing() reads the file through the open, never by the path.
// 4. create() makes the temporary file in that folder: the file's name, a
//    dot, sixteen random hex digits and ".tmp", the name cut short between
//    two characters where the folder takes no longer one. It is created
//    anew, never opened where the name exists (O_EXCL, CREATE_NEW): on POSIX
//    systems open to this user alone (mode 0600), on Windows with the old
//    file's access control list from its creation (a list that cannot be
//    read fails the save; a file system that keeps none, and a new file, get
//    the folder's). On POSIX systems, before its first byte, it gets the old
//    file's owner and group where this user may give them (the group alone
//    where only that may be given, and a group that differs gets no
//    access), then its ACL (system.posix_acl_access, none where it has
//    none), mode and user.* attributes, never more open on the way than at
//    the end; a new file gets what any program's new file gets there, the
//    folder's default ACL included. A failure to give the mode or the ACL
//    fails the save.
// 5. commit() checks the stream's error flag, flushes it, syncs the file to
//    the disk, closes it, checks the name (2) and puts the file in its place:
//    renameat over the old file; for a new file never over one that another
//    program made meanwhile (RENAME_NOREPLACE, else a hard link; a plain
//    rename only where the file system has neither); on Windows ReplaceFileW
//    over the old file, which keeps its ACL, attributes and streams (the
//    hidden, system, archive and not-indexed attributes are given first),
//    through a backup name for the moment of the swap, or a new file's
//    MoveFileExW, written through; each retried for about a second while
//    another program holds the file. Then the folder is synced (POSIX); a
//    folder that refuses does not undo the save. Windows documents no call
//    that syncs a folder: a replacement reaches the disk when the system
//    writes it back.
// 6. On every path that does not commit, an exception's unwinding included,
//    the temporary file is removed; the lock goes with the ReplacementFile.
//
// On POSIX systems the steps after the open go through the file's
// descriptor and its folder's, never by the path again; the Win32 calls
// take whole paths, so on Windows they go by the whole path that the open
// reached, looked up again each time. Any failure before the rename leaves
// the old file as it was, and every failure keeps its reason (error()), in
// the system's words.
//
// From its creation until it is renamed or removed, the temporary file is
// in the table of pending files, as is, on Windows, the backup of the swap
// while it holds the old content beside the new: where the process is
// ended from outside, they are removed first, the old file stays as it was,
// and the process ends as it would have. On POSIX systems that is every
// signal whose default ends the process, the real-time ones included, but
// for the faults of the code itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE), after
// which nothing may be trusted; and only a signal whose action is still the
// default, which it gets back after: one ignored, or handled by the
// program, stays so. On Windows it is Ctrl-C, Ctrl-Break, a closed console,
// a log-off and a shutdown, which end the process with
// STATUS_CONTROL_C_EXIT. After the rename the file is whole, whatever comes.
//
// Other hard links to the old file keep the old content. A device or a pipe
// cannot be replaced and holds nothing to lose: it is written directly,
// opened again by its path as any program opens it (a pipe waits for its
// reader; on POSIX systems only where it is still the one that was opened),
// and never read.
class ReplacementFile {
public:
    // What the path names.
    enum class Kind {
        refused,        // nothing can be written there: error() says why
        unreadable,     // an existing file that cannot be read: error() says why
        new_file,       // nothing yet: the file is made
        existing_file,  // a regular file, replaced whole
        device,         // a device or a pipe, written directly
    };

    explicit ReplacementFile(const char* path, const std::function<void()>& before_waiting = {});
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    [[nodiscard]] Kind kind() const;

    // A stream that reads the existing file from its start, through the
    // descriptor opened; the caller closes it.
    // @return null, with error() set, when there is no existing file or the
    // stream cannot be made.
    [[nodiscard]] std::FILE* read_existing();

    // Whether the new content may go in place of what the path names: false,
    // with error() set, for a refused or unreadable path, for an existing
    // file that this user may not write (a read-only one: for every user but
    // root on POSIX systems), and for a folder or file that the system keeps
    // from changing (chattr +a, +i).
    [[nodiscard]] bool may_write();

    // Makes the temporary file (step 4), or opens the device, and returns
    // where the new content goes, opened in text mode so that line ends are
    // the platform's. One stream a ReplacementFile: once one was given,
    // committed or not, every later call returns null.
    // @return null, with error() set, when no such file could be made or one
    // was given already.
    [[nodiscard]] std::FILE* create();

    // Ends the writing and puts the new content in place (step 5).
    // @return true when the new content is in place (a device's written and
    // closed); false, with the old file as it was and error() set, when a
    // write, the flush, the sync, the close or the rename failed, when the
    // name changed, or when create() gave no stream.
    [[nodiscard]] bool commit();

    // Why the last step failed, in the system's words where the system gave
    // an error.
    [[nodiscard]] const std::string& error() const;

    // The state of the save; defined by replace_file.cpp.
    struct State;

private:
    std::unique_ptr<State> state_;
};

#endif  // QUORVEL_REPLACE_REPLACE_FILE_H
