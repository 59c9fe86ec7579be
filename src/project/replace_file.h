// Replacing a file only with a complete one.
#ifndef QUORVEL_PROJECT_REPLACE_FILE_H
#define QUORVEL_PROJECT_REPLACE_FILE_H

#include <cstdio>
#include <filesystem>

// New content for the file at a path. It is written to a temporary file in
// the same folder, which commit() puts in the file's place once the content is
// complete and on disk; on every other path, an exception included, the
// destructor removes the temporary file and the old file stays as it was.
//
// The file replaced is the one the path names once every symbolic link is
// followed, so links stay links. A replaced file keeps its permission bits; a
// new one gets those that fopen gives a new file. A device or a pipe cannot be
// replaced and holds nothing to lose: it is written directly. A folder, an
// existing file that this user may not write, and an empty path are refused.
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

    // Flushes the content, syncs it to the disk and closes it, gives it the
    // old file's permissions and renames it over the old file; then syncs the
    // folder, so that the rename too survives a power loss. A folder that
    // refuses to be synced does not undo the save: the new file is in place.
    // @return true when the new content is in place; false, with the old file
    // as it was, when a write, the flush, the sync, the close, the permissions
    // or the rename failed, or when there was no stream.
    [[nodiscard]] bool commit();

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path target_;
    // Empty when the content goes directly to a device or pipe.
    std::filesystem::path temporary_;
    bool replacing_ = false;
    std::filesystem::perms permissions_ = std::filesystem::perms::unknown;
    bool committed_ = false;
};

#endif  // QUORVEL_PROJECT_REPLACE_FILE_H
