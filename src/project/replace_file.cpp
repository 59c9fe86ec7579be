// Replacing a file only with a complete one: a temporary file beside it,
// synced to the disk and renamed over it.
#include "replace_file.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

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

// Follows symbolic links, so that the file a link points to is the one
// replaced and the link stays a link. Links that go round in circles are left
// unresolved, and the rename then fails on them.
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

// Creates a file of a new, random name beside `target`, in text mode so that
// line ends are the platform's.
// @return the open file, or null when none could be created.
std::FILE* create_temporary_beside(const fs::path& target, fs::path& temporary) {
    std::random_device entropy;
    std::uint64_t seed = (std::uint64_t{entropy()} << 32) ^ entropy();
    std::mt19937_64 random(seed);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        temporary = target;
        temporary += suffix;
        // The name cannot be guessed, and a name already taken is passed
        // over. (Exclusive mode "wx" would be tighter still, but the C
        // library that MinGW programs use on Windows refuses it.)
        std::error_code error;
        if (fs::symlink_status(temporary, error).type() != fs::file_type::not_found) {
            continue;
        }
        return std::fopen(temporary.u8string().c_str(), "w");
    }
    temporary.clear();
    return nullptr;
}

// An existing file is only replaced when this user may write it: a file
// marked read-only stays as it is. Opened for appending, it is not changed.
bool may_write(const fs::path& target) {
    std::FILE* file = std::fopen(target.u8string().c_str(), "a");
    return file != nullptr && std::fclose(file) == 0;
}

}  // namespace

ReplacementFile::ReplacementFile(const char* path) {
    if (path[0] == '\0') {
        return;
    }
    fs::path requested = fs::u8path(path);
    std::error_code error;
    fs::file_status status = fs::status(requested, error);
    switch (status.type()) {
        case fs::file_type::not_found:
            break;
        case fs::file_type::regular:
            replacing_ = true;
            permissions_ = status.permissions();
            break;
        case fs::file_type::directory:
        case fs::file_type::none:
        case fs::file_type::unknown:
            return;
        default:
            file_ = std::fopen(path, "w");
            return;
    }
    target_ = resolve_links(requested);
    if (replacing_ && !may_write(target_)) {
        return;
    }
    file_ = create_temporary_beside(target_, temporary_);
}

ReplacementFile::~ReplacementFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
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
    if (replacing_) {
        fs::permissions(temporary_, permissions_, error);
        if (error) {
            return false;
        }
    }
    fs::rename(temporary_, target_, error);
    if (error) {
        return false;
    }
    committed_ = true;
    sync_folder(target_.parent_path());
    return true;
}
