// Replacing a file only with a complete one, and the file services of the
// platform that the rest of the tool needs: it knows nothing of XML.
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
// the code page of the process: the one in which the C library's fopen reads
// it too (on Windows the manifest makes it UTF-8, and a path too long for the
// plain form gets the long form; on POSIX systems a path is its bytes).
std::filesystem::path native_path(const char* path);

// Opens the file at `path` for reading in binary mode, as fopen does, by the
// same path the save would take.
// @return the stream, or null with errno set.
std::FILE* open_for_reading(const char* path);

// The size in bytes of the regular file that `stream` reads; none for
// anything else (a device, a pipe, a folder), whose size the system does not
// know, and where the system cannot tell.
std::optional<std::uint64_t> regular_file_size(std::FILE* stream);

// The system's words for the error number `error` (errno), as strerror gives
// them.
std::string error_text(int error);

// The file at a path, opened once, and new content for it.
//
// The constructor opens the path once, the system following every symbolic
// link as it does for any program (so that its protections of links hold),
// finds the folder of the file it reached and the file's name there, and
// holds a lock that other runs wait for: on the file, or on the folder where
// there is no file yet. Whoever waits calls `before_waiting` once first.
// The existing content is read from the opened file, and the new content is
// written to a temporary file in the same folder, which commit() puts in the
// file's place once it is complete and on the disk, and only where the name
// there still is the file that was opened. On POSIX systems all of that goes
// through the file's descriptor and its folder's, never by the path again;
// the Win32 calls take whole paths, so on Windows the temporary file, that
// check and the rename go by the whole path that the open reached, looked
// up again each time. On every other
// path, an exception included, and where a signal that ends the process
// (Ctrl-C and the console's events on Windows) comes, the temporary file is
// removed and the old file stays as it was.
//
// The temporary file is created anew (never opened if it exists), open to
// this user alone, and given before its first byte the access control list
// (the permission bits with it), the mode, the user's extended attributes of
// the file it replaces, and its owner and group where this user may give
// them, never more open on the way than the old file; a new file gets what
// any program's new file gets there. Other hard links to the old file keep
// the old content. A device or a pipe cannot be replaced and holds nothing to
// lose: it is written directly, as any program writes it (opened again by
// its path; a pipe waits for its reader), and never read.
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

    // Whether the new content may go in place of what the path names: false
    // for a refused path and for an existing file that this user may not
    // write (a read-only one), with error() set.
    [[nodiscard]] bool may_write();

    // Makes the temporary file (or opens the device) and returns where the
    // new content goes, opened in text mode so that line ends are the
    // platform's. One stream a ReplacementFile: once one was given, committed
    // or not, every later call returns null.
    // @return null, with error() set, when no such file could be made or one
    // was given already.
    [[nodiscard]] std::FILE* create();

    // Flushes the content, syncs it to the disk, closes it and, where the
    // name still names the file that was opened (or still nothing, for a new
    // file), renames it over the old file; then syncs the folder where the
    // system can, so that the rename too survives a power loss (on Windows a
    // new file's move is written through, and a replacement reaches the disk
    // when the system writes it back). A folder that refuses to be synced
    // does not undo the save: the new file is in place.
    // @return true when the new content is in place; false, with the old file
    // as it was and error() set, when a write, the flush, the sync, the
    // close or the rename failed, when the name changed, or when create()
    // gave no stream.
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
