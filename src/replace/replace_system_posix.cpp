// The calls of a save on POSIX systems: the file is opened once and locked,
// and everything after goes through its descriptor and its folder's
// (openat, fstatat, renameat), never by the path again, so that the kernel's
// protections of links hold and no swap of a name between two looks changes
// what is written.
#ifdef _WIN32
#error "the POSIX calls: Windows compiles the _win32 source instead"
#endif
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

#include "replace_system.h"

namespace fs = std::filesystem;

fs::path native_path(const char* path) { return {path}; }

std::FILE* open_for_reading(const char* path) { return std::fopen(path, "rb"); }

std::optional<std::uint64_t> regular_file_size(std::FILE* stream) {
    struct stat status {};
    if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

namespace replace_system {

using Kind = ReplacementFile::Kind;

NativeHandle no_handle() { return -1; }
bool is_open(NativeHandle handle) { return handle >= 0; }
void close_native(NativeHandle handle) { (void)close(handle); }

struct Target {
    std::string path;  // as given: a device is opened again by it
    // The existing file; not held for a device or a pipe, whose reader
    // would be this process.
    OwnedHandle file;
    struct stat opened {};
    // The folder that holds `name`, the file replaced or made; the lock of a
    // new file is on it.
    OwnedHandle folder;
    std::string name;
    bool follow_links = true;
    mode_t new_file_mode = 0666;
    // When the folder was opened, the temporary file made and finished, in
    // the order of the process's file-system syncs (FileSystemSyncs).
    unsigned long long folder_opened = 0;
    unsigned long long created = 0;
    unsigned long long finished = 0;
    bool awaits_file_system_sync = false;
};

void TargetDeleter::operator()(Target* target) const { delete target; }

namespace {

// The longest name this code makes for a temporary file, whatever the file
// system allows: the table of pending files holds no longer one.
constexpr std::size_t longest_temporary_name = pending_files::longest;

struct FolderAndName {
    std::string folder;
    std::string name;
};

FolderAndName split_path(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

int open_folder(int at, const std::string& folder) {
    return openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The target of the link `name` in `folder`.
// @return false, with errno set, where it cannot be read.
bool read_link(int folder, const std::string& name, std::string& target) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
        return false;
    }
    if (static_cast<std::size_t>(length) >= buffer.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    target = buffer.substr(0, static_cast<std::size_t>(length));
    return true;
}

// Whether `link`, a symbolic link in `folder`, may be followed for this user
// by the rule of Linux's protection of links (fs.protected_symlinks): in a
// folder that everyone may write and that has the sticky bit, only a link of
// this user's or of the folder's owner. The rule holds whether the
// protection is on or not (the sysctl is not read): with it off, a link that
// open() has just followed is refused too, the safe way round.
bool may_follow(int folder, const struct stat& link) {
    struct stat status {};
    if (fstat(folder, &status) != 0) {
        return false;
    }
    const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == geteuid() || link.st_uid == status.st_uid;
}

// The folder and the name of the last link's end on `path`, found link by
// link from one folder's descriptor to the next, as the system follows them
// (never by a whole path, which may be longer than the system takes); the
// name's entry may exist or not. A link that the system would not follow is
// refused (EACCES); without `follow_links`, a link at all (ELOOP, as
// O_NOFOLLOW says).
// @return false, with errno set, where a folder on the way cannot be opened.
bool find_folder_and_name(const std::string& path, bool follow_links, OwnedHandle& folder,
                          std::string& name) {
    FolderAndName where = split_path(path);
    folder.reset(open_folder(AT_FDCWD, where.folder));
    for (int hops = 0; folder.valid() && hops <= 40; ++hops) {
        if (where.name.empty()) {
            errno = EISDIR;
            return false;
        }
        struct stat link {};
        if (fstatat(folder.get(), where.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(link.st_mode)) {
            // The end of the chain: not a link, or any error of fstatat,
            // ENOENT (a file not yet made) among them. The name is looked
            // at again (still_names_what_was_opened), which takes any error
            // but that one for a change.
            name = where.name;
            return true;
        }
        if (!follow_links) {
            errno = ELOOP;
            return false;
        }
        std::string target;
        if (!may_follow(folder.get(), link)) {
            errno = EACCES;
            return false;
        }
        if (!read_link(folder.get(), where.name, target)) {
            return false;
        }
        where = split_path(target);
        // The close of the folder before may change errno.
        const int next = open_folder(folder.get(), where.folder);
        const int open_error = errno;
        folder.reset(next);
        errno = open_error;
    }
    if (folder.valid()) {
        errno = ELOOP;
    }
    return false;
}

Opening refused(int error) {
    Opening opening;
    opening.error = error_text(error);
    return opening;
}

// Takes the lock on `descriptor`, waiting while another run holds it, and
// calls `before_waiting` first unless `told` says that it was called already.
// A file system without locks is written without.
void take_lock(int descriptor, const std::function<void()>& before_waiting, bool& told) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        return;
    }
    if (!told && before_waiting) {
        before_waiting();
        told = true;
    }
    while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// ---- Access control lists and extended attributes -------------------------

#ifdef __linux__

constexpr char access_acl[] = "system.posix_acl_access";

// A file system that keeps no extended attributes of this kind (exFAT,
// vfat, ramfs) says one of these.
bool not_kept_here(int error) { return error == ENOTSUP || error == ENODATA || error == ENOSYS; }

// Reads the extended attribute `name` of `descriptor` into `value`, empty
// where the file has none or its file system keeps none.
// @return false, with errno set, where it cannot be read.
bool read_attribute(int descriptor, const char* name, std::vector<char>& value) {
    for (;;) {
        value.clear();
        const ssize_t size = fgetxattr(descriptor, name, nullptr, 0);
        if (size < 0) {
            return not_kept_here(errno);
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = fgetxattr(descriptor, name, value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return true;
        }
        if (errno != ERANGE) {  // else it grew meanwhile: read it again
            return not_kept_here(errno);
        }
    }
}

// An ACL as Linux stores it: a four-byte version, then entries of a two-byte
// tag, two-byte permissions and a four-byte id, all little-endian.
constexpr std::size_t acl_header_size = 4;
constexpr std::size_t acl_entry_size = 8;
constexpr unsigned acl_group_obj = 0x04;
constexpr unsigned acl_mask = 0x10;

unsigned read_16(const std::vector<char>& acl, std::size_t at) {
    return static_cast<unsigned char>(acl[at]) |
           static_cast<unsigned>(static_cast<unsigned char>(acl[at + 1]) << 8U);
}

void write_16(std::vector<char>& acl, std::size_t at, unsigned value) {
    acl[at] = static_cast<char>(value & 0xFFU);
    acl[at + 1] = static_cast<char>((value >> 8U) & 0xFFU);
}

// Where the entry with `tag` is in `acl`, or 0 where it has none.
std::size_t entry_of(const std::vector<char>& acl, unsigned tag) {
    for (std::size_t at = acl_header_size; at + acl_entry_size <= acl.size();
         at += acl_entry_size) {
        if (read_16(acl, at) == tag) {
            return at;
        }
    }
    return 0;
}

// Gives `temporary` the user's extended attributes of `old` (user.*), where
// they can be read and set; one that cannot is passed over.
void copy_user_attributes(int old, int temporary) {
    const ssize_t size = flistxattr(old, nullptr, 0);
    if (size <= 0) {
        return;
    }
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t listed = flistxattr(old, names.data(), names.size());
    std::vector<char> value;
    for (std::size_t at = 0; listed > 0 && at < static_cast<std::size_t>(listed);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        if (std::strncmp(name, "user.", 5) == 0 && read_attribute(old, name, value)) {
            (void)fsetxattr(temporary, name, value.data(), value.size(), 0);
        }
    }
}

// Gives `temporary` exactly the access ACL `acl` (the mode's permission bits
// with it), or none where `acl` is empty: then nothing that the folder's
// default ACL gave it at its creation stays.
bool set_access_acl(int temporary, const std::vector<char>& acl) {
    if (acl.empty()) {
        return fremovexattr(temporary, access_acl) == 0 || not_kept_here(errno);
    }
    return fsetxattr(temporary, access_acl, acl.data(), acl.size(), 0) == 0 || not_kept_here(errno);
}

#else

bool read_attribute(int /*descriptor*/, const char* /*name*/, std::vector<char>& value) {
    value.clear();
    return true;
}
std::size_t entry_of(const std::vector<char>& /*acl*/, unsigned /*tag*/) { return 0; }
void write_16(std::vector<char>& /*acl*/, std::size_t /*at*/, unsigned /*value*/) {}
void copy_user_attributes(int /*old*/, int /*temporary*/) {}
bool set_access_acl(int /*temporary*/, const std::vector<char>& /*acl*/) { return true; }
constexpr char access_acl[] = "";
constexpr unsigned acl_group_obj = 0;
constexpr unsigned acl_mask = 0;

#endif

// Gives `temporary`, created private, the owner, group, mode, ACL and user
// attributes of the file open as `old`, whose status is `opened`. Where the
// owner or the group cannot be given, the group that the file then has gets
// no access: it is not the group that the old file let in. The ACL, which
// carries the permission bits, is in place before any mode widens them.
bool give_old_access(int old, const struct stat& opened, int temporary) {
    // The owner first: giving a file to another owner clears its set-user-ID
    // and set-group-ID bits, which the mode then restores.
    const bool owner_kept = fchown(temporary, opened.st_uid, opened.st_gid) == 0;
    if (!owner_kept) {
        (void)fchown(temporary, static_cast<uid_t>(-1), opened.st_gid);
    }
    struct stat made {};
    if (fstat(temporary, &made) != 0) {
        return false;
    }
    const bool group_kept = made.st_gid == opened.st_gid;
    mode_t mode = opened.st_mode & 07777;
    if (made.st_uid != opened.st_uid) {
        mode &= ~mode_t{S_ISUID};
    }
    std::vector<char> acl;
    if (!read_attribute(old, access_acl, acl)) {
        return false;
    }
    if (!group_kept) {
        mode &= ~mode_t{S_ISGID};
        if (const std::size_t group = entry_of(acl, acl_group_obj); group != 0) {
            write_16(acl, group + 2, 0);
        }
        if (entry_of(acl, acl_mask) == 0) {  // else the group bits are the mask's
            mode &= ~mode_t{S_IRWXG};
        }
    }
    if (!set_access_acl(temporary, acl) || fchmod(temporary, mode) != 0) {
        return false;
    }
    copy_user_attributes(old, temporary);
    return true;
}

// The order of the process's steps by which a sync of a whole file system
// covers a file (sync_file_system): a target's folder opened, its temporary
// file made and finished, a sync begun. The tool has one thread, its tests
// more.
struct StepClock {
    std::mutex mutex;
    unsigned long long now = 0;
};

StepClock& step_clock() {
    static StepClock clock;
    return clock;
}

unsigned long long next_stamp() {
    StepClock& clock = step_clock();
    const std::lock_guard<std::mutex> held(clock.mutex);
    return ++clock.now;
}

// Whether the system keeps the file or folder open as `descriptor` from
// being changed (chattr +a, +i): nothing can be renamed into or out of such
// a folder, and a temporary file made there could never be removed.
bool kept_from_changing(int descriptor) {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
    int flags = 0;
    return ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
           (static_cast<unsigned>(flags) & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#else
    (void)descriptor;
    return false;
#endif
}

}  // namespace

Opening open_target(const char* path, const ReplacementFile::Options& options) {
    Opening opening;
    if (*path == '\0') {
        return refused(ENOENT);
    }
    auto target = TargetPtr(new Target);
    target->path = path;
    target->follow_links = options.follow_links;
    target->new_file_mode = static_cast<mode_t>(options.new_file_mode) & 0777;
    const int link_flag = options.follow_links ? 0 : O_NOFOLLOW;
    // Not blocking: a pipe opened to read does not wait for a writer.
    target->file.reset(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | link_flag));
    if (!target->file.valid()) {
        const int error = errno;
        struct stat status {};
        if ((error == EACCES || error == EPERM) &&
            fstatat(AT_FDCWD, path, &status, options.follow_links ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            opening.kind = Kind::unreadable;
            opening.error = error_text(error);
            return opening;
        }
        if (error != ENOENT) {
            return refused(error);
        }
    } else {
        if (fstat(target->file.get(), &target->opened) != 0) {
            return refused(errno);
        }
        if (S_ISDIR(target->opened.st_mode)) {
            return refused(EISDIR);
        }
        if (!S_ISREG(target->opened.st_mode)) {
            // Held open to read, a pipe would have this process for its
            // reader: its writing would wait for nobody and reach nobody.
            target->file.reset();
            opening.kind = Kind::device;
            opening.target = std::move(target);
            return opening;
        }
    }
    if (!find_folder_and_name(path, options.follow_links, target->folder, target->name)) {
        return refused(errno);
    }
    target->folder_opened = next_stamp();
    opening.kind = target->file.valid() ? Kind::existing_file : Kind::new_file;
    if (!still_names_what_was_opened(*target, opening.kind)) {
        opening.changed = true;  // made, removed or replaced meanwhile
        return opening;
    }
    opening.target = std::move(target);
    return opening;
}

bool lock(Target& target, TargetPtr& previous, const std::function<void()>& before_waiting,
          bool& told) {
    // Two descriptors of one file do not share a lock: the earlier one's
    // would keep this one waiting for ever.
    previous.reset();
    take_lock(target.file.valid() ? target.file.get() : target.folder.get(), before_waiting, told);
    return true;
}

bool still_names_what_was_opened(const Target& target, Kind kind) {
    struct stat now {};
    const bool found =
        fstatat(target.folder.get(), target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (kind == Kind::new_file) {
        return !found && errno == ENOENT;
    }
    struct stat file_now {};
    return found && fstat(target.file.get(), &file_now) == 0 && file_now.st_nlink > 0 &&
           same_file(now, target.opened);
}

std::FILE* read_existing(Target& target, std::string& error) {
    OwnedHandle copy(fcntl(target.file.get(), F_DUPFD_CLOEXEC, 0));
    std::FILE* stream = copy.valid() ? fdopen(copy.get(), "rb") : nullptr;
    if (stream == nullptr) {
        error = error_text(errno);
        return nullptr;
    }
    (void)copy.release();
    return stream;
}

bool may_write(Target& target, Kind kind, std::string& error) {
    if (kind == Kind::device) {
        return true;
    }
    if (kept_from_changing(target.folder.get()) ||
        (kind == Kind::existing_file && kept_from_changing(target.file.get()))) {
        error = error_text(EPERM);
        return false;
    }
    // A file marked read-only stays as it is, for every user but root.
    if (kind == Kind::existing_file &&
        faccessat(target.folder.get(), target.name.c_str(), W_OK, 0) != 0) {
        error = error_text(errno);
        return false;
    }
    return true;
}

std::FILE* open_device(Target& target, std::string& error) {
    // Blocking: a pipe opened to write waits for its reader.
    OwnedHandle device(open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC |
                                                     (target.follow_links ? 0 : O_NOFOLLOW)));
    struct stat status {};
    if (!device.valid() || fstat(device.get(), &status) != 0) {
        error = error_text(errno);
        return nullptr;
    }
    if (!same_file(status, target.opened) ||
        (status.st_mode & S_IFMT) != (target.opened.st_mode & S_IFMT)) {
        error = "the file was replaced by another program";
        return nullptr;
    }
    return stream_of(device, error);
}

const std::string& target_name(const Target& target) { return target.name; }

std::size_t longest_name(const Target& target) {
    const long name_max = fpathconf(target.folder.get(), _PC_NAME_MAX);
    return name_max > 0 && static_cast<std::size_t>(name_max) < longest_temporary_name
               ? static_cast<std::size_t>(name_max)
               : longest_temporary_name;
}

pending_files::Location pending_location(const Target& target, const std::string& name,
                                         std::string& storage) {
    storage = name;
    return {target.folder.get(), storage.c_str()};
}

Created create_exclusively(Target& target, Kind kind, const std::string& name, OwnedHandle& file,
                           std::string& error) {
    // A new file gets what open(2) gives it with its mode: the folder's
    // default ACL cut to the mode where the folder has one, else the mode
    // less the umask. A file that replaces another is private until it has
    // that one's access.
    const mode_t mode = kind == Kind::new_file ? target.new_file_mode : S_IRUSR | S_IWUSR;
    file.reset(openat(target.folder.get(), name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.valid()) {
        target.created = next_stamp();
        return Created::made;
    }
    if (errno == EEXIST) {
        return Created::name_taken;
    }
    error = error_text(errno);
    return Created::failed;
}

bool copy_access(Target& target, Kind kind, NativeHandle file, std::string& error) {
    const bool given =
        kind == Kind::new_file || give_old_access(target.file.get(), target.opened, file);
    if (!given) {
        error = error_text(errno);
    }
    return given;
}

std::FILE* stream_of(OwnedHandle& file, std::string& error) {
    std::FILE* stream = fdopen(file.get(), "w");
    if (stream == nullptr) {
        error = error_text(errno);
        return nullptr;
    }
    (void)file.release();
    return stream;
}

bool sync_to_disk(std::FILE* stream) { return fsync(fileno(stream)) == 0; }

namespace {

FileIdentity identity_from(const struct stat& status) {
    return {static_cast<unsigned long long>(status.st_dev),
            static_cast<unsigned long long>(status.st_ino),
            static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ULL +
                static_cast<unsigned long long>(status.st_mtim.tv_nsec)};
}

}  // namespace

bool identity_of(std::FILE* stream, FileIdentity& identity) {
    struct stat status {};
    if (fstat(fileno(stream), &status) != 0) {
        return false;
    }
    identity = identity_from(status);
    return true;
}

bool release_reports_sync_errors(const char* release) {
    char* end = nullptr;
    const long major = std::strtol(release, &end, 10);
    if (end == release || *end != '.') {
        return false;
    }
    const char* minor_at = end + 1;
    const long minor = std::strtol(minor_at, &end, 10);
    if (end == minor_at) {
        return false;
    }
    return major > 5 || (major == 5 && minor >= 8);
}

#ifdef __linux__

namespace {

// A sync of a whole file system that this process made: it covers every
// file there that was finished before it began and made after the folder it
// went through was opened.
struct FileSystemSync {
    dev_t device;
    unsigned long long folder_opened;
    unsigned long long begun;
};

// The last sync of each file system; with the step clock's mutex.
std::vector<FileSystemSync>& file_system_syncs() {
    static std::vector<FileSystemSync> syncs;
    return syncs;
}

}  // namespace

bool syncs_whole_file_systems() {
    static const bool reports = [] {
        struct utsname system {};
        return uname(&system) == 0 && release_reports_sync_errors(system.release);
    }();
    return reports;
}

void await_file_system_sync(Target& target) {
    target.finished = next_stamp();
    target.awaits_file_system_sync = true;
}

bool sync_file_system(Target& target, std::string& error) {
    if (!target.awaits_file_system_sync) {
        return true;
    }
    struct stat folder {};
    if (fstat(target.folder.get(), &folder) != 0) {
        error = error_text(errno);
        return false;
    }
    StepClock& clock = step_clock();
    std::vector<FileSystemSync>& syncs = file_system_syncs();
    const auto of_this_file_system = [&](const FileSystemSync& sync) {
        return sync.device == folder.st_dev;
    };
    unsigned long long begun = 0;
    {
        const std::lock_guard<std::mutex> held(clock.mutex);
        const bool covered =
            std::any_of(syncs.begin(), syncs.end(), [&](const FileSystemSync& sync) {
                return of_this_file_system(sync) && sync.folder_opened < target.created &&
                       sync.begun > target.finished;
            });
        if (covered) {
            target.awaits_file_system_sync = false;
            return true;
        }
        begun = ++clock.now;
    }
    if (syncfs(target.folder.get()) != 0) {
        error = error_text(errno);
        return false;
    }
    target.awaits_file_system_sync = false;
    const FileSystemSync made{folder.st_dev, target.folder_opened, begun};
    const std::lock_guard<std::mutex> held(clock.mutex);
    const auto earlier = std::find_if(syncs.begin(), syncs.end(), of_this_file_system);
    if (earlier != syncs.end()) {
        *earlier = made;
    } else {
        syncs.push_back(made);
    }
    return true;
}

#else

bool syncs_whole_file_systems() { return false; }
void await_file_system_sync(Target& /*target*/) {}
bool sync_file_system(Target& /*target*/, std::string& /*error*/) { return true; }

#endif

namespace {

// Puts `from` at the new name `to` in `folder`, never over a file that
// another program made meanwhile: renameat2's RENAME_NOREPLACE, else (a file
// system that cannot tell, NFS) a hard link, which fails where the name is
// taken, and the removal of `from`; a rename only where neither is there.
bool rename_to_a_new_name(int folder, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return false;
    }
#endif
    if (linkat(folder, from, folder, to, 0) == 0) {
        (void)unlinkat(folder, from, 0);
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) {  // EEXIST among them
        return false;
    }
    // Neither links here (vfat, exFAT): the name was checked free just now.
    return renameat(folder, from, folder, to) == 0;
}

}  // namespace

bool replace(Target& target, Kind kind, const std::string& name, std::string& error) {
    const int folder = target.folder.get();
    const bool replaced = kind == Kind::new_file
                              ? rename_to_a_new_name(folder, name.c_str(), target.name.c_str())
                              : renameat(folder, name.c_str(), folder, target.name.c_str()) == 0;
    if (!replaced) {
        error = error_text(errno);
    }
    return replaced;
}

void sync_folder(Target& target) { (void)fsync(target.folder.get()); }

void remove_temporary(Target& target, const std::string& name) {
    (void)unlinkat(target.folder.get(), name.c_str(), 0);
}

Removal remove_if_same(const char* path, const FileIdentity& identity, std::string& error) {
    const FolderAndName where = split_path(path);
    const OwnedHandle folder(open_folder(AT_FDCWD, where.folder));
    struct stat status {};
    if (folder.valid() &&
        fstatat(folder.get(), where.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!(identity_from(status) == identity)) {
            return Removal::another_file;
        }
        // POSIX has no call that removes a name only while it names a given
        // file: another program could put a file there between the two.
        if (unlinkat(folder.get(), where.name.c_str(), 0) == 0 || errno == ENOENT) {
            return Removal::gone;
        }
    } else if (errno == ENOENT) {
        return Removal::gone;
    }
    error = error_text(errno);
    return Removal::failed;
}

struct FolderTurn {
    OwnedHandle folder;
};

void FolderTurnDeleter::operator()(FolderTurn* turn) const { delete turn; }

FolderTurnPtr take_folder_turn(const char* folder, const std::function<void()>& before_waiting) {
    FolderTurnPtr turn(new FolderTurn);
    turn->folder.reset(open_folder(AT_FDCWD, folder));
    if (!turn->folder.valid()) {
        return nullptr;
    }
    bool told = false;
    take_lock(turn->folder.get(), before_waiting, told);
    return turn;
}

}  // namespace replace_system
