// Replacing a file only with a complete one: a temporary file beside it,
// private from its creation, synced to the disk and renamed over it.
#include "replace_file.h"

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

fs::path native_path(const char* path) {
#ifdef _WIN32
    // CP_ACP is the code page of fopen's narrow names, whatever it is.
    int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length) - 1);
    return fs::path(wide);
#else
    return {path};
#endif
}

namespace {

// Puts the file's data on the disk: what was flushed to the system may
// otherwise still be in its cache when the power goes, and a file renamed
// into place could come back empty.
bool sync_to_disk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// Puts the folder's entries, a rename among them, on the disk. Some file
// systems refuse to sync a folder; the new file is in place by then either
// way, so the outcome is not reported. Windows has no such call for folders.
void sync_folder(const fs::path& folder) {
#ifdef _WIN32
    (void)folder;
#else
    int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY);
    if (descriptor >= 0) {
        (void)fsync(descriptor);
        close(descriptor);
    }
#endif
}

std::FILE* open_for_writing(const fs::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"w");
#else
    return std::fopen(path.c_str(), "w");
#endif
}

#ifdef _WIN32
// Whether `path` names a device (NUL, CON, COM1) or a pipe: Windows reports
// no file type for these through the file-status calls. Asked through a
// handle that may neither read nor write.
bool is_device_or_pipe(const fs::path& path) {
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}
#endif

// Follows symbolic links, so that the file a link points to is the one
// replaced and the link stays a link; a link to a file not yet made leads to
// that file. A chain of links that goes round in circles never gets here:
// its status cannot be read, and the constructor refuses it.
fs::path resolve_links(fs::path path) {
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
        fs::path link = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

// An existing file is only replaced when this user may write it: a file
// marked read-only stays as it is. Asked without opening the file.
bool may_write(const fs::path& target) {
#ifdef _WIN32
    return _waccess(target.c_str(), 2) == 0;
#else
    return access(target.c_str(), W_OK) == 0;
#endif
}

// Creates `temporary` for writing in text mode, readable and writable by
// this user alone; fails, with errno EEXIST, where anything of that name
// exists, a link included.
// @return the descriptor, or -1.
int create_exclusively(const fs::path& temporary) {
#ifdef _WIN32
    int descriptor = -1;
    errno = _wsopen_s(&descriptor, temporary.c_str(),
                      _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT, _SH_DENYNO,
                      _S_IREAD | _S_IWRITE);
    return descriptor;
#else
    return open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
#endif
}

#ifndef _WIN32
// The file mode creation mask, which can only be read by setting it; the
// tool has no other thread that could create a file meanwhile.
mode_t creation_mask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}
#endif

// Gives the new file, before its first byte, the permission bits of the file
// it replaces, and its owner and group where this user may (a refusal leaves
// the file this user's); a new file gets the bits that fopen gives one.
// @return false when the permission bits could not be set.
bool take_over_owner_and_mode(int descriptor, const fs::path& target, bool replacing) {
#ifdef _WIN32
    // Windows has no permission bits but the read-only attribute, which a
    // file replaced here never has: may_write refuses it. A new file takes
    // the folder's permissions, as any does.
    (void)descriptor;
    (void)target;
    (void)replacing;
    return true;
#else
    mode_t mode = 0666 & ~creation_mask();
    if (replacing) {
        struct stat old {};
        if (stat(target.c_str(), &old) != 0) {
            return false;
        }
        // The owner first: giving a file to another owner clears its
        // set-user-ID and set-group-ID bits, which the mode then restores.
        if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
            (void)fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
        }
        mode = old.st_mode & 07777;
    }
    return fchmod(descriptor, mode) == 0;
#endif
}

std::FILE* stream_on(int descriptor) {
#ifdef _WIN32
    return _fdopen(descriptor, "w");
#else
    return fdopen(descriptor, "w");
#endif
}

void close_descriptor(int descriptor) {
#ifdef _WIN32
    _close(descriptor);
#else
    close(descriptor);
#endif
}

// Creates a file of a new, random name beside `target` and opens it for
// writing; `temporary` is its name, and stays set once the file exists, so
// that the caller removes it on every path that does not commit.
// @return the open file, or null when none could be created or prepared.
std::FILE* create_temporary_beside(const fs::path& target, bool replacing, fs::path& temporary) {
    std::random_device entropy;
    std::uint64_t seed = (std::uint64_t{entropy()} << 32) ^ entropy();
    std::mt19937_64 random(seed);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        temporary = target;
        temporary += suffix;
        int descriptor = create_exclusively(temporary);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        std::FILE* file = nullptr;
        if (take_over_owner_and_mode(descriptor, target, replacing)) {
            file = stream_on(descriptor);
        }
        if (file == nullptr) {
            close_descriptor(descriptor);
        }
        return file;
    }
    temporary.clear();
    return nullptr;
}

}  // namespace

ReplacementFile::ReplacementFile(const char* path) {
    if (path[0] == '\0') {
        return;
    }
    const fs::path requested = native_path(path);
#ifdef _WIN32
    if (is_device_or_pipe(requested)) {
        file_ = open_for_writing(requested);
        return;
    }
#endif
    bool replacing = false;
    std::error_code error;
    switch (fs::status(requested, error).type()) {
        case fs::file_type::not_found:
            break;
        case fs::file_type::regular:
            replacing = true;
            break;
        case fs::file_type::directory:
        case fs::file_type::none:
        case fs::file_type::unknown:
            return;
        default:
            file_ = open_for_writing(requested);
            return;
    }
    target_ = resolve_links(requested);
    if (replacing && !may_write(target_)) {
        return;
    }
    file_ = create_temporary_beside(target_, replacing, temporary_);
}

ReplacementFile::~ReplacementFile() {
    if (file_ != nullptr) {
        // A file closed here is not committed: its content is thrown away.
        (void)std::fclose(file_);
    }
    if (!committed_ && !temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

bool ReplacementFile::commit() {
    if (file_ == nullptr) {
        return false;
    }
    bool written = std::ferror(file_) == 0;
    written = std::fflush(file_) == 0 && written;
    if (!temporary_.empty()) {
        written = written && sync_to_disk(file_);
    }
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    if (!written) {
        return false;
    }
    if (temporary_.empty()) {
        committed_ = true;
        return true;
    }
    std::error_code error;
    fs::rename(temporary_, target_, error);
    if (error) {
        return false;
    }
    committed_ = true;
    sync_folder(target_.parent_path());
    return true;
}
