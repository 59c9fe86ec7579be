// The calls of each system that a save is made of, under the one flow of
// replace_file.cpp: each system's source (replace_system_posix.cpp,
// replace_system_win32.cpp) defines them. What the save promises, and with
// which of these calls, replace_file.h says; here each call's own contract.
// Every failure comes back as a value, with the reason in the system's
// words.
#ifndef QUORVEL_REPLACE_REPLACE_SYSTEM_H
#define QUORVEL_REPLACE_REPLACE_SYSTEM_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "pending_files.h"
#include "replace_file.h"

namespace replace_system {

#ifdef _WIN32
using NativeHandle = void*;  // HANDLE
using NativeString = std::wstring;
#else
using NativeHandle = int;  // a file descriptor
using NativeString = std::string;
#endif

// The value of no handle (-1, INVALID_HANDLE_VALUE), and whether `handle`
// is one.
NativeHandle no_handle();
bool is_open(NativeHandle handle);
void close_native(NativeHandle handle);

// Owns a descriptor or handle: closed when it goes.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(NativeHandle handle) : handle_(handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    [[nodiscard]] NativeHandle get() const { return handle_; }
    [[nodiscard]] bool valid() const { return is_open(handle_); }
    // Gives the handle up without closing it.
    NativeHandle release() {
        const NativeHandle handle = handle_;
        handle_ = no_handle();
        return handle;
    }
    void reset(NativeHandle handle = no_handle()) {
        if (is_open(handle_)) {
            close_native(handle_);
        }
        handle_ = handle;
    }

private:
    NativeHandle handle_ = no_handle();
};

// What a path named when it was opened: the file or device, the folder that
// holds it and its name there, its identity, and the lock taken on it. Each
// system's source defines it.
struct Target;
struct TargetDeleter {
    void operator()(Target* target) const;
};
using TargetPtr = std::unique_ptr<Target, TargetDeleter>;

// How opening a path ended.
struct Opening {
    TargetPtr target;  // null where the path is refused or unreadable
    ReplacementFile::Kind kind = ReplacementFile::Kind::refused;
    bool changed = false;  // another program changed the path meanwhile: open it again
    std::string error;     // why it is refused or unreadable
};

// Opens `path` and finds the folder and the name of what it reached, or of
// the file to make where it names nothing (step 1 of the save), as
// `options` says; the target keeps what they say of the later steps.
// Nothing is made.
Opening open_target(const char* path, const ReplacementFile::Options& options);

// Takes the run's lock on the target (step 2), waiting while another run
// holds it; calls `before_waiting` first unless `told` says it was called
// already. `previous`, the target of an earlier attempt, is let go of first,
// or its lock taken over where it is the same file's (Windows); it is null
// after. A system without such locks goes on without.
// @return false where the target let go of the file to wait and must be
// opened again, its lock held (then pass it as `previous`).
bool lock(Target& target, TargetPtr& previous, const std::function<void()>& before_waiting,
          bool& told);

// Whether the name in the folder still names what was opened: the same
// file, or still nothing where a new file is to be made.
bool still_names_what_was_opened(const Target& target, ReplacementFile::Kind kind);

// A stream that reads the existing file from its start; the caller closes it.
std::FILE* read_existing(Target& target, std::string& error);

// ReplacementFile::may_write() for the target, `error` set where it is
// false.
bool may_write(Target& target, ReplacementFile::Kind kind, std::string& error);

// Opens the device or pipe again by its path for writing, waiting as any
// program's open waits.
// @return null, with `error` set, where that fails or (POSIX) it is no
// longer the one that was opened.
std::FILE* open_device(Target& target, std::string& error);

// The name of the file in its folder, which the temporary file's name
// begins with.
const NativeString& target_name(const Target& target);

// The longest name that the folder takes, in the units of NativeString.
std::size_t longest_name(const Target& target);

// Where the temporary file `name` in the target's folder is, for the table
// of pending files; `storage` holds the text it points to.
pending_files::Location pending_location(const Target& target, const NativeString& name,
                                         NativeString& storage);

enum class Created { made, name_taken, failed };

// Creates the temporary file `name` in the target's folder (step 4):
// name_taken where the name exists, failed, with `error` set, where it
// cannot be made or (Windows) the old file's access cannot be read.
Created create_exclusively(Target& target, ReplacementFile::Kind kind, const NativeString& name,
                           OwnedHandle& file, std::string& error);

// Gives the temporary file `file`, before its first byte, the access that
// step 4 of the save says (on Windows the creation gave it).
// @return false, with `error` set, where the save must fail.
bool copy_access(Target& target, ReplacementFile::Kind kind, NativeHandle file, std::string& error);

// A text-mode stream over `file`, which it then owns.
std::FILE* stream_of(OwnedHandle& file, std::string& error);

// Puts what was written to `stream`, flushed, on the disk (fsync; _commit
// on Windows).
// @return false, with errno set, where that failed.
bool sync_to_disk(std::FILE* stream);

// The identity of the file open as `stream` (fstat; GetFileInformationByHandle).
// @return false, with errno set, where the system does not tell it.
bool identity_of(std::FILE* stream, FileIdentity& identity);

// Whether the system syncs a whole file system in one call (syncfs, Linux),
// so that the files of a batch may be synced together: where that call also
// reports an error in writing a file back, as it does from Linux 5.8 on.
bool syncs_whole_file_systems();

// Whether a Linux kernel of the release `release` (uname's, "6.1.0-18-amd64")
// reports in syncfs an error in writing back any file of the file system:
// 5.8 and later. Before, syncfs says success all the same.
bool release_reports_sync_errors(const char* release);

// Marks the target's temporary file, flushed and closed just now without a
// sync, as waiting for sync_file_system().
void await_file_system_sync(Target& target);

// Where the target's temporary file waits for it, syncs the file system of
// the target's folder (syncfs), unless a sync of that file system made for
// another target already covers the file: begun after the file was closed,
// through a folder opened before the file was made (a sync reports the
// failures to write back since its descriptor was opened). Elsewhere does
// nothing.
// @return false, with `error` set, where the sync failed.
bool sync_file_system(Target& target, std::string& error);

// With a Hold: puts the temporary file `name` in the place of the target's
// name (step 5). On failure the old file is where it was: on Windows, where
// another program took the name half way through the swap, under the backup
// name, which is then out of the table of pending files. A backup that
// another program holds past its removal stays in that table.
// @return false, with `error` set, where it is not in place.
bool replace(Target& target, ReplacementFile::Kind kind, const NativeString& name,
             std::string& error);

// Syncs the folder after the rename, where the system can; a refusal is not
// reported.
void sync_folder(Target& target);

// Removes the temporary file `name` from the target's folder.
void remove_temporary(Target& target, const NativeString& name);

enum class Removal { gone, another_file, failed };

// Removes the file at `path`, never through a symbolic link at its last
// part, where it is the file of `identity`: looked up and removed through
// its folder's descriptor (POSIX), or opened by the name itself, compared
// and deleted through that handle (Windows). gone also where nothing is at
// the name; another_file where something else is, left as it is; failed,
// with `error` set, where the name cannot be looked at or removed.
Removal remove_if_same(const char* path, const FileIdentity& identity, std::string& error);

// The turn of the runs that write into one folder, held while it lives:
// flock on the folder (POSIX), a mutex named after its whole path
// (Windows). Each system's source defines it.
struct FolderTurn;
struct FolderTurnDeleter {
    void operator()(FolderTurn* turn) const;
};
using FolderTurnPtr = std::unique_ptr<FolderTurn, FolderTurnDeleter>;

// Takes the turn of `folder`, waiting while another run holds it, and calls
// `before_waiting` once first.
// @return null, having waited for nothing, where the folder cannot be opened,
// is no folder, or the system has no such locks.
FolderTurnPtr take_folder_turn(const char* folder, const std::function<void()>& before_waiting);

#ifdef _WIN32
// The call that swaps the files: ReplaceFileW (flags 0), which sets the
// last error where it fails. A test puts in its place one that fails as the
// system can, half way included.
using ReplaceCall = bool (*)(const wchar_t* replaced, const wchar_t* replacement,
                             const wchar_t* backup);
extern ReplaceCall replace_call;

// The call that creates the temporary file: CreateFileW with these
// arguments and no template, which returns the handle or
// INVALID_HANDLE_VALUE and sets the last error. A test puts in its place
// one that makes a file at the name first, as another program could.
using CreateCall = void* (*)(const wchar_t* path, unsigned long access, unsigned long sharing,
                             void* security, unsigned long disposition, unsigned long attributes);
extern CreateCall create_call;

// The call that moves a new file's temporary file to its name: MoveFileExW
// with these flags, which sets the last error where it fails. A test puts in
// its place one that makes a file at the name first, as another program
// could.
using MoveCall = bool (*)(const wchar_t* from, const wchar_t* to, unsigned long flags);
extern MoveCall move_call;

// The call that reads the old file's access control list: GetSecurityInfo
// of the file open as `file` (a HANDLE) for its DACL, which returns
// ERROR_SUCCESS or the error and sets `descriptor` to a security descriptor
// that LocalFree frees. A test puts in its place one that fails as the
// system can.
using SecurityCall = unsigned long (*)(void* file, void** descriptor);
extern SecurityCall security_call;
#endif

}  // namespace replace_system

#endif  // QUORVEL_REPLACE_REPLACE_SYSTEM_H
