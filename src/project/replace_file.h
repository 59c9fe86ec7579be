// Replacing a file only with a complete one.
#ifndef QUORVEL_PROJECT_REPLACE_FILE_H
#define QUORVEL_PROJECT_REPLACE_FILE_H

#include <cstdio>
#include <filesystem>

// The path that the file system's calls take for `path`, a narrow string in
// the code page of the process: the one in which the C library's fopen, and
// so TinyXML-2, read it too (on Windows the manifest makes it UTF-8; on POSIX
// systems a path is its bytes).
std::filesystem::path native_path(const char* path);

// New content for the file at a path. It is written to a temporary file in
// the same folder, which commit() puts in the file's place once the content is
// complete and on disk; on every other path, an exception included, the
// destructor removes the temporary file and the old file stays as it was.
//
// The temporary file is created anew (never opened if it exists), readable by
// this user alone, and given before its first byte the permission bits of the
// file it replaces, and its owner and group where this user may give them; a
// new file gets the permission bits that fopen gives a new file. The file
// replaced is the one the path names once every symbolic link is followed, so
// links stay links, and a link to a file not yet made gets that file. Other
// hard links to the old file keep the old content. A device or a pipe cannot
// be replaced and holds nothing to lose: it is written directly. A folder, an
// existing file that this user may not write, a path whose status cannot be
// read (a loop of links) and an empty path are refused.
class ReplacementFile {
public:
    explicit ReplacementFile(const char* path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Where the new content goes, opened in text mode so that line ends are
    // the platform's; null when the path is refused or no temporary file could
    // be made.
    [[nodiscard]] std::FILE* stream() const { return file_; }

    // Flushes the content, syncs it to the disk, closes it and renames it
    // over the old file; then syncs the folder, so that the rename too
    // survives a power loss. A folder that refuses to be synced does not undo
    // the save: the new file is in place.
    // @return true when the new content is in place; false, with the old file
    // as it was, when a write, the flush, the sync, the close or the rename
    // failed, or when there was no stream.
    [[nodiscard]] bool commit();

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path target_;
    // Empty when the content goes directly to a device or pipe.
    std::filesystem::path temporary_;
    bool committed_ = false;
};

#endif  // QUORVEL_PROJECT_REPLACE_FILE_H
