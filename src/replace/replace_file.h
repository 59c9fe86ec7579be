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
//    Without Options::follow_links, a symbolic link at the path's last part
//    (on Windows a reparse point that stands for another name: a symbolic
//    link, a junction) is refused, dangling or not, before anything is made,
//    in the system's words (ELOOP, as O_NOFOLLOW gives it;
//    ERROR_STOPPED_ON_SYMLINK), and a link put at the name later is taken
//    for a change of the file (2, 5); the folders on the way are followed
//    all the same.
// 2. It takes the lock that runs writing the same file take turns by: flock
//    on the file, or on the folder for a file not yet made (POSIX); a mutex
//    named after the file's whole path (Windows). Whoever waits calls
//    `before_waiting` once first. After the lock, and again before the
//    rename, it checks that the name in the folder still names the file
//    opened (its device and inode, or volume and index), or still nothing;
//    where another run replaced it before the lock, it opens the path again.
//    Without Options::lock it takes no lock, the caller holding one that
//    covers the file (a FolderLock of its folder); the checks stay. On
//    POSIX systems a new file's lock is its folder's: in one process a
//    second new file of that folder that takes its own, or a FolderLock of
//    it, would wait for the first for ever, so that files written together
//    take none under a FolderLock.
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
//    the end. A failure to give the mode or the ACL fails the save. A new
//    file is created with the permission bits of Options::new_file_mode
//    (0666, as fopen asks), and so has what open(2) gives it: the folder's
//    default ACL cut to them where the folder has one, else those bits less
//    the umask.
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
//    Files written as one batch take step 5 in its parts: finish() each
//    (the checks, the flush, the sync and the close), sync_file_system(),
//    put_in_place() each (the name's check and the rename), and
//    sync_folder() once for each folder; commit() is the three on one file.
//    On Linux a file finished with Sync::with_the_others is not synced
//    alone: one syncfs of its folder's file system, through whichever
//    file's sync_file_system() comes first, covers every file there that
//    was closed before the sync began and made after that file's folder
//    was opened (a sync reports the failures to write back since its
//    descriptor was opened); put_in_place() makes the sync first where
//    none covers the file yet, so that no file is renamed before it is on
//    the disk. Elsewhere finish() syncs each file.
//    Once in place, identity() is the file's: the device and inode of the
//    temporary file, taken before its close (on Windows its volume serial
//    and file index), by which remove_if_still() later removes the file
//    only while its name still names it.
// 6. On every path that does not put the file in place, an exception's
//    unwinding included, the temporary file is removed: a file finished
//    and not put in place stays a pending temporary file (below) until it
//    is put in place or the ReplacementFile goes. The lock goes with the
//    ReplacementFile.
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
// Who a file is, as the file system knows it (device and inode, or volume
// and file index), and when its content was last written: the same after a
// rename, another for a file that took its name, even where the file system
// gave the new one the inode that the old one freed.
struct FileIdentity {
    unsigned long long volume = 0;
    unsigned long long index = 0;
    unsigned long long written = 0;  // the time of the last write, in the system's units
    [[nodiscard]] bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index && written == other.written;
    }
};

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

    // How the save treats the path, for the files a run writes beside the
    // project (data files, a mesh, a group file) as for the project.
    struct Options {
        // false: a symbolic link at the path's last part is refused (the
        // folders on the way are followed as the system follows them), so
        // that nothing is written where a link points (step 1).
        bool follow_links = true;
        // false: no lock of its own is taken; the caller holds one that
        // covers the file (a FolderLock).
        bool lock = true;
        // The mode a new file is made with, as open(2) takes it: its
        // permission bits (0777), with the umask, or the folder's default
        // ACL, applied to them (POSIX; on Windows a new file gets the
        // folder's ACL).
        unsigned new_file_mode = 0666;
    };

    explicit ReplacementFile(const char* path, const std::function<void()>& before_waiting = {});
    ReplacementFile(const char* path, const Options& options,
                    const std::function<void()>& before_waiting = {});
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

    // Ends the writing and puts the new content in place (step 5):
    // finish(Sync::now), put_in_place() and sync_folder().
    // @return true when the new content is in place (a device's written and
    // closed); false, with the old file as it was and error() set, when a
    // write, the flush, the sync, the close or the rename failed, when the
    // name changed, or when create() gave no stream.
    [[nodiscard]] bool commit();

    // Step 5 in three, for files written as one batch: finish() each, then
    // sync_file_system() (once, or on each: a file system is synced once),
    // then put_in_place() each, then sync_folder() once for each folder.
    enum class Sync {
        now,              // the file is synced to the disk as it is closed
        with_the_others,  // left to sync_file_system() where the system syncs
                          // a whole file system at once (syncfs on Linux);
                          // elsewhere synced now
    };
    // Checks the stream's error flag, flushes, syncs as `sync` says, takes
    // the file's identity and closes the temporary file, which is not yet
    // in place; a device is closed.
    // @return false, with error() set, where any of that failed, create()
    // gave no stream, or the file was finished already.
    [[nodiscard]] bool finish(Sync sync);
    // Syncs to the disk what was written on the file system of this file's
    // folder, where finish() left this file to it and no sync made for
    // another file covers it yet (Linux); elsewhere does nothing.
    // @return false, with error() set, where that failed.
    [[nodiscard]] bool sync_file_system();
    // Syncs the finished file where sync_file_system() has not, checks the
    // name (step 2) and renames the file into place; the folder is not
    // synced. Once in place, a later call does nothing.
    // @return false, with the old file as it was and error() set, where it
    // is not in place: not finished, or the sync, the check or the rename
    // failed.
    [[nodiscard]] bool put_in_place();
    // Syncs the folder of the file put in place, where the system can; a
    // refusal is not reported.
    void sync_folder();

    // The identity of the file put in place (after put_in_place() or
    // commit()); zero before, and for a device.
    [[nodiscard]] FileIdentity identity() const;

    // Why the last step failed, in the system's words where the system gave
    // an error.
    [[nodiscard]] const std::string& error() const;

    // The state of the save; defined by replace_file.cpp.
    struct State;

private:
    std::unique_ptr<State> state_;
};

// Removes the file at `path` where it is still the file of `identity`, as
// put there by a ReplacementFile, and no other that took its name meanwhile;
// never through a symbolic link at the path's last part (a link there is
// another file). On Windows the name is opened, compared and deleted through
// one handle; POSIX has no such call, and between the look (fstatat) and the
// removal (unlinkat) through the folder's descriptor another program could
// still put a file at the name.
// @return true where it is gone or was never there (nor its folder); false,
// with `error` set, where another file stands there (left as it is) or the
// removal failed, in the system's words.
bool remove_if_still(const char* path, const FileIdentity& identity, std::string& error);

// A lock that runs writing into one folder take turns by, held while it
// lives: flock on the folder (POSIX), a mutex named after its whole path,
// any case alike (Windows). Whoever waits calls `before_waiting` once
// first. A folder that cannot be opened, or a system without such locks,
// goes without. Runs take turns by it only where each takes it: the lock of
// a ReplacementFile is another, but on POSIX systems that of a new file,
// which is this one (step 2), so that the files written under it take
// Options::lock = false.
class FolderLock {
public:
    explicit FolderLock(const char* folder, const std::function<void()>& before_waiting = {});
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
};

#endif  // QUORVEL_REPLACE_REPLACE_FILE_H
