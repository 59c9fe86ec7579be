// Replacing a file only with a complete one, on POSIX systems: the file is
// opened once, locked, and replaced through its folder's descriptor by a
// temporary file that is private from its creation, synced to the disk and
// renamed over it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/xattr.h>
#endif

#include "replace_file.h"
#include "replace_file_shared.h"

namespace fs = std::filesystem;

fs::path native_path(const char* path) { return {path}; }

std::FILE* open_for_reading(const char* path) { return std::fopen(path, "rb"); }

bool sync_to_disk(std::FILE* stream) { return fsync(fileno(stream)) == 0; }

namespace {

// The longest name this code makes for a temporary file, whatever the file
// system allows.
constexpr std::size_t longest_temporary_name = 255;

// ---- Cleaning up on a signal ----------------------------------------------

// SIGINT, SIGTERM and SIGHUP end the process; a temporary file of a save then
// under way is removed first. The signals are held while a temporary file is
// made, renamed or removed, so that the table below always tells the truth.
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t signal_count = sizeof cleanup_signals / sizeof cleanup_signals[0];

struct PendingTemporary {
    volatile sig_atomic_t in_use;
    int folder;
    char name[longest_temporary_name + 1];
};

PendingTemporary pending_temporaries[8];
struct sigaction previous_actions[signal_count];
bool handling_signals[signal_count];
int pending_count = 0;

// Removes every pending temporary file, then gives the signal back to what
// handled it before and raises it again: the process ends as the signal
// would have ended it. Only calls that are safe in a signal handler.
void remove_temporaries_and_end(int signal_number) {
    for (PendingTemporary& pending : pending_temporaries) {
        if (pending.in_use != 0) {
            (void)unlinkat(pending.folder, pending.name, 0);
            pending.in_use = 0;
        }
    }
    for (std::size_t at = 0; at < signal_count; ++at) {
        if (cleanup_signals[at] == signal_number) {
            (void)sigaction(signal_number, &previous_actions[at], nullptr);
        }
    }
    (void)raise(signal_number);
}

// Holds SIGINT, SIGTERM and SIGHUP for its lifetime; one that arrives
// meanwhile is handled when it ends.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal_number : cleanup_signals) {
            sigaddset(&held, signal_number);
        }
        (void)sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { (void)sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// With the signals held: enters a temporary file in the table, the first one
// installing the handler for each signal that is not ignored.
void add_pending(int folder, const std::string& name) {
    if (pending_count++ == 0) {
        for (std::size_t at = 0; at < signal_count; ++at) {
            struct sigaction current {};
            (void)sigaction(cleanup_signals[at], nullptr, &current);
            handling_signals[at] = current.sa_handler != SIG_IGN;
            if (handling_signals[at]) {
                struct sigaction cleanup {};
                cleanup.sa_handler = remove_temporaries_and_end;
                sigemptyset(&cleanup.sa_mask);
                for (int signal_number : cleanup_signals) {
                    sigaddset(&cleanup.sa_mask, signal_number);
                }
                (void)sigaction(cleanup_signals[at], &cleanup, &previous_actions[at]);
            }
        }
    }
    PendingTemporary* free =
        std::find_if(std::begin(pending_temporaries), std::end(pending_temporaries),
                     [](const PendingTemporary& pending) { return pending.in_use == 0; });
    if (free != std::end(pending_temporaries) && name.size() <= longest_temporary_name) {
        free->folder = folder;
        std::memcpy(free->name, name.c_str(), name.size() + 1);
        free->in_use = 1;
    }
}

// With the signals held: takes a temporary file out of the table, the last
// one giving each signal back to its previous handling.
void remove_pending(int folder, const std::string& name) {
    PendingTemporary* entered = std::find_if(
        std::begin(pending_temporaries), std::end(pending_temporaries),
        [&](const PendingTemporary& pending) {
            return pending.in_use != 0 && pending.folder == folder && name == pending.name;
        });
    if (entered != std::end(pending_temporaries)) {
        entered->in_use = 0;
    }
    if (--pending_count == 0) {
        for (std::size_t at = 0; at < signal_count; ++at) {
            if (handling_signals[at]) {
                (void)sigaction(cleanup_signals[at], &previous_actions[at], nullptr);
            }
        }
    }
}

// ---- Paths and descriptors ------------------------------------------------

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

void close_descriptor(int& descriptor) {
    if (descriptor >= 0) {
        (void)close(descriptor);
        descriptor = -1;
    }
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path at which the file open as `descriptor` was reached, every link on
// the way followed, as the system knows it; empty where it does not tell.
std::string path_of_descriptor(int descriptor) {
#ifdef __linux__
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink(link, path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size() || path[0] != '/') {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return path;
#elif defined(F_GETPATH)
    char path[MAXPATHLEN];
    return fcntl(descriptor, F_GETPATH, path) == 0 ? std::string(path) : std::string();
#else
    (void)descriptor;
    return {};
#endif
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

// Whether the system follows `link`, a symbolic link in `folder`, for this
// user where it protects links (fs.protected_symlinks): in a folder that
// everyone may write and that has the sticky bit, only a link of this user's
// or of the folder's owner.
bool may_follow(int folder, const struct stat& link) {
    struct stat status {};
    if (fstat(folder, &status) != 0) {
        return false;
    }
    const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == geteuid() || link.st_uid == status.st_uid;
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

// The file mode creation mask, which can only be read by setting it; the
// tool has no other thread that could create a file meanwhile.
mode_t creation_mask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// ---- Access control lists and extended attributes -------------------------

#ifdef __linux__

constexpr char access_acl[] = "system.posix_acl_access";
constexpr char default_acl[] = "system.posix_acl_default";

// Reads the extended attribute `name` of `descriptor` into `value`, empty
// where the file has none or its file system keeps none.
// @return false, with errno set, where it cannot be read.
bool read_attribute(int descriptor, const char* name, std::vector<char>& value) {
    for (;;) {
        value.clear();
        const ssize_t size = fgetxattr(descriptor, name, nullptr, 0);
        if (size < 0) {
            return errno == ENODATA || errno == ENOTSUP;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = fgetxattr(descriptor, name, value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return true;
        }
        if (errno != ERANGE) {  // else it grew meanwhile: read it again
            return false;
        }
    }
}

// An ACL as Linux stores it: a four-byte version, then entries of a two-byte
// tag, two-byte permissions and a four-byte id, all little-endian.
constexpr std::size_t acl_header_size = 4;
constexpr std::size_t acl_entry_size = 8;
constexpr unsigned acl_user_obj = 0x01;
constexpr unsigned acl_group_obj = 0x04;
constexpr unsigned acl_mask = 0x10;
constexpr unsigned acl_other = 0x20;

unsigned read_16(const std::vector<char>& acl, std::size_t at) {
    return static_cast<unsigned char>(acl[at]) |
           static_cast<unsigned>(static_cast<unsigned char>(acl[at + 1]) << 8U);
}

void write_16(std::vector<char>& acl, std::size_t at, unsigned value) {
    acl[at] = static_cast<char>(value & 0xFFU);
    acl[at + 1] = static_cast<char>((value >> 8U) & 0xFFU);
}

// The access ACL that a file created with `mode` gets in a folder whose
// default ACL is `acl`, as the kernel works it out: the default ACL, with the
// owner's, the group class's and the others' permissions cut to `mode`.
std::vector<char> inherited_acl(std::vector<char> acl, unsigned mode) {
    std::size_t group_class = 0;  // the mask entry, else the owning group's
    bool has_mask = false;
    for (std::size_t at = acl_header_size; at + acl_entry_size <= acl.size();
         at += acl_entry_size) {
        const unsigned tag = read_16(acl, at);
        const unsigned permissions = read_16(acl, at + 2);
        if (tag == acl_user_obj) {
            write_16(acl, at + 2, permissions & ((mode >> 6U) & 7U));
        } else if (tag == acl_other) {
            write_16(acl, at + 2, permissions & (mode & 7U));
        } else if (tag == acl_mask) {
            group_class = at;
            has_mask = true;
        } else if (tag == acl_group_obj && !has_mask) {
            group_class = at;
        }
    }
    if (group_class != 0) {
        write_16(acl, group_class + 2, read_16(acl, group_class + 2) & ((mode >> 3U) & 7U));
    }
    return acl;
}

// Gives `temporary` the ACL of `old`, where it has one, so that nobody gains
// or loses access by the save.
// @return false, with errno set, where it could not be read or given.
bool copy_access_acl(int old, int temporary) {
    std::vector<char> acl;
    if (!read_attribute(old, access_acl, acl)) {
        return false;
    }
    return acl.empty() || fsetxattr(temporary, access_acl, acl.data(), acl.size(), 0) == 0;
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

// Gives `temporary`, a new file in `folder`, what a file that a program
// creates there gets: the folder's default ACL where it has one (the mask
// from the mode 0666 that fopen asks for, the umask not applied), else the
// mode 0666 less the umask.
// @return false, with errno set, where it could not be given.
bool give_new_file_permissions(int folder, int temporary) {
    std::vector<char> acl;
    if (!read_attribute(folder, default_acl, acl)) {
        return false;
    }
    if (!acl.empty()) {
        acl = inherited_acl(acl, 0666);
        return fsetxattr(temporary, access_acl, acl.data(), acl.size(), 0) == 0;
    }
    return fchmod(temporary, 0666 & ~creation_mask()) == 0;
}

#else

bool copy_access_acl(int /*old*/, int /*temporary*/) { return true; }
void copy_user_attributes(int /*old*/, int /*temporary*/) {}
bool give_new_file_permissions(int /*folder*/, int temporary) {
    return fchmod(temporary, 0666 & ~creation_mask()) == 0;
}

#endif

}  // namespace

// ---- The file -------------------------------------------------------------

struct ReplacementFile::State {
    Kind kind = Kind::refused;
    std::string error;
    std::string path;
    // The file opened: an existing file, or a device or pipe.
    int file = -1;
    struct stat opened {};
    // The folder that holds `name`, the file replaced or made.
    int folder = -1;
    std::string name;
    // The temporary file in `folder`, while it exists.
    std::string temporary;
    std::FILE* stream = nullptr;
    int writable = -1;  // may_write(), once asked: 0 or 1

    ~State() {
        if (stream != nullptr) {
            // A file closed here is not committed: its content is thrown away.
            (void)std::fclose(stream);
        }
        remove_temporary();
        close_descriptor(file);
        close_descriptor(folder);
    }

    void remove_temporary() {
        if (!temporary.empty()) {
            SignalsHeld held;
            (void)unlinkat(folder, temporary.c_str(), 0);
            remove_pending(folder, temporary);
            temporary.clear();
        }
    }

    void refuse(int error_number) { refuse(error_text(error_number)); }
    void refuse(const std::string& reason) {
        kind = Kind::refused;
        error = reason;
        close_descriptor(file);
        close_descriptor(folder);
    }

    // Whether the name in the folder still names what was opened: the file,
    // or nothing where a new file is to be made.
    [[nodiscard]] bool name_still_names_it() const {
        struct stat now {};
        const bool found = fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (kind == Kind::new_file) {
            return !found && errno == ENOENT;
        }
        struct stat file_now {};
        return found && fstat(file, &file_now) == 0 && file_now.st_nlink > 0 &&
               same_file(now, opened);
    }
};

namespace {

// How one attempt to open the path ended.
enum class Opened { settled, changed };

using State = ReplacementFile::State;
using Kind = ReplacementFile::Kind;

// The folder and name of the file that `state.file` is, found from the
// descriptor, and checked to name it still.
Opened find_folder_of_file(State& state) {
    std::string reached = path_of_descriptor(state.file);
    if (reached.empty()) {
        // No way to ask: the path itself must name the file, with no link.
        reached = state.path;
    }
    FolderAndName where = split_path(reached);
    state.folder = open_folder(AT_FDCWD, where.folder);
    if (state.folder < 0) {
        state.refuse(errno);
        return Opened::settled;
    }
    state.name = where.name;
    state.kind = Kind::existing_file;
    return state.name_still_names_it() ? Opened::settled : Opened::changed;
}

// Where the path names nothing: the folder and the name of the file to
// make, following a link to a file not yet made only where the system would
// follow it, and making nothing.
Opened find_folder_of_new_file(State& state) {
    FolderAndName where = split_path(state.path);
    if (where.name.empty()) {
        state.refuse(EISDIR);
        return Opened::settled;
    }
    int folder = open_folder(AT_FDCWD, where.folder);
    for (int hops = 0; folder >= 0 && hops <= 40; ++hops) {
        struct stat link {};
        if (fstatat(folder, where.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error != ENOENT) {
                close_descriptor(folder);
                state.refuse(error);
                return Opened::settled;
            }
            state.folder = folder;
            state.name = where.name;
            state.kind = Kind::new_file;
            return Opened::settled;
        }
        if (!S_ISLNK(link.st_mode)) {  // made meanwhile
            close_descriptor(folder);
            return Opened::changed;
        }
        std::string target;
        if (!may_follow(folder, link)) {
            errno = EACCES;
        } else if (read_link(folder, where.name, target)) {
            where = split_path(target);
            if (where.name.empty()) {
                errno = EISDIR;
            } else {
                const int next = open_folder(folder, where.folder);
                const int error = errno;
                close_descriptor(folder);
                folder = next;
                errno = error;
                continue;
            }
        }
        const int error = errno;
        close_descriptor(folder);
        state.refuse(error);
        return Opened::settled;
    }
    const int error = folder < 0 ? errno : ELOOP;
    close_descriptor(folder);
    state.refuse(error);
    return Opened::settled;
}

// Opens the path once, the system following its links, and settles what it
// names.
Opened open_target(State& state) {
    if (state.path.empty()) {
        state.refuse(ENOENT);
        return Opened::settled;
    }
    state.file = open(state.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (state.file < 0) {
        const int error = errno;
        struct stat status {};
        if (error == ENOENT) {
            return find_folder_of_new_file(state);
        }
        if ((error == EACCES || error == EPERM) && stat(state.path.c_str(), &status) == 0 &&
            S_ISREG(status.st_mode)) {
            state.kind = Kind::unreadable;
            state.error = error_text(error);
            return Opened::settled;
        }
        state.refuse(error);
        return Opened::settled;
    }
    if (fstat(state.file, &state.opened) != 0) {
        state.refuse(errno);
        return Opened::settled;
    }
    if (S_ISDIR(state.opened.st_mode)) {
        state.refuse(EISDIR);
        return Opened::settled;
    }
    if (!S_ISREG(state.opened.st_mode)) {
        state.kind = Kind::device;
        return Opened::settled;
    }
    return find_folder_of_file(state);
}

// Gives the new file `temporary`, before its first byte, the owner, group,
// mode, ACL and user attributes of the file it replaces, or what a new file
// gets.
// @return false, with errno set, where the permissions could not be given.
bool prepare_temporary(const State& state, int temporary) {
    if (state.kind == ReplacementFile::Kind::new_file) {
        return give_new_file_permissions(state.folder, temporary);
    }
    // The owner first: giving a file to another owner clears its set-user-ID
    // and set-group-ID bits, which the mode then restores. Where the owner
    // may not be given, the group may still be.
    if (fchown(temporary, state.opened.st_uid, state.opened.st_gid) != 0) {
        (void)fchown(temporary, static_cast<uid_t>(-1), state.opened.st_gid);
    }
    if (fchmod(temporary, state.opened.st_mode & 07777) != 0 ||
        !copy_access_acl(state.file, temporary)) {
        return false;
    }
    copy_user_attributes(state.file, temporary);
    return true;
}

// Opens the device or pipe that `state` names again, for writing, where it
// is still the one that was opened.
// @return the stream, or null with the reason in `state.error`.
std::FILE* open_device_for_writing(State& state) {
    const int descriptor = open(state.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !same_file(status, state.opened)) {
        state.error =
            descriptor < 0 ? error_text(errno) : "the file was replaced by another program";
        if (descriptor >= 0) {
            (void)close(descriptor);
        }
        return nullptr;
    }
    std::FILE* stream = fdopen(descriptor, "w");
    if (stream == nullptr) {
        state.error = error_text(errno);
        (void)close(descriptor);
    }
    return stream;
}

// Renames `from` over `to` in `folder`; where `to` must be new, never over a
// file that another program made meanwhile, where the system can tell.
bool rename_in_folder(int folder, const std::string& from, const std::string& to, bool new_file) {
#ifdef RENAME_NOREPLACE
    if (new_file) {
        if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) {  // else the file system cannot tell
            return false;
        }
    }
#else
    (void)new_file;
#endif
    return renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

}  // namespace

ReplacementFile::ReplacementFile(const char* path, const std::function<void()>& before_waiting)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.path = path;
    bool told = false;
    // The path is opened again only where another program changed what it
    // names between the open and the lock, a previous run among them.
    for (int attempt = 0; attempt < 100; ++attempt) {
        state.kind = Kind::refused;
        state.error.clear();
        close_descriptor(state.file);
        close_descriptor(state.folder);
        if (open_target(state) == Opened::changed) {
            continue;
        }
        if (state.kind != Kind::existing_file && state.kind != Kind::new_file) {
            return;
        }
        take_lock(state.kind == Kind::existing_file ? state.file : state.folder, before_waiting,
                  told);
        if (state.name_still_names_it()) {
            return;
        }
    }
    state.refuse("the file kept being replaced by another program");
}

ReplacementFile::~ReplacementFile() = default;

ReplacementFile::Kind ReplacementFile::kind() const { return state_->kind; }

const std::string& ReplacementFile::error() const { return state_->error; }

std::FILE* ReplacementFile::read_existing() {
    State& state = *state_;
    if (state.kind != Kind::existing_file) {
        state.error = error_text(ENOENT);
        return nullptr;
    }
    const int copy = fcntl(state.file, F_DUPFD_CLOEXEC, 0);
    std::FILE* stream = copy < 0 ? nullptr : fdopen(copy, "rb");
    if (stream == nullptr) {
        state.error = error_text(errno);
        if (copy >= 0) {
            (void)close(copy);
        }
    }
    return stream;
}

bool ReplacementFile::may_write() {
    State& state = *state_;
    if (state.kind == Kind::refused || state.kind == Kind::unreadable) {
        return false;
    }
    if (state.kind != Kind::existing_file) {
        return true;
    }
    if (state.writable < 0) {
        // A file marked read-only stays as it is, for every user but root.
        state.writable = faccessat(state.folder, state.name.c_str(), W_OK, 0) == 0 ? 1 : 0;
        if (state.writable == 0) {
            state.error = error_text(errno);
        }
    }
    return state.writable == 1;
}

std::FILE* ReplacementFile::create() {
    State& state = *state_;
    if (state.stream != nullptr || !may_write()) {
        return nullptr;
    }
    if (state.kind == Kind::device) {
        state.stream = open_device_for_writing(state);
        return state.stream;
    }
    const long name_max = fpathconf(state.folder, _PC_NAME_MAX);
    const std::size_t longest =
        name_max > 0 && static_cast<std::size_t>(name_max) < longest_temporary_name
            ? static_cast<std::size_t>(name_max)
            : longest_temporary_name;
    std::random_device entropy;
    std::mt19937_64 random((std::uint64_t{entropy()} << 32U) ^ entropy());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporary_name(state.name, longest, random());
        int descriptor = -1;
        {
            SignalsHeld held;
            descriptor =
                openat(state.folder, temporary.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
            if (descriptor >= 0) {
                state.temporary = temporary;
                add_pending(state.folder, temporary);
            }
        }
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            state.error = error_text(errno);
            return nullptr;
        }
        if (prepare_temporary(state, descriptor)) {
            state.stream = fdopen(descriptor, "w");
        }
        if (state.stream == nullptr) {
            state.error = error_text(errno);
            (void)close(descriptor);
            state.remove_temporary();
        }
        return state.stream;
    }
    state.error = error_text(EEXIST);
    return nullptr;
}

bool ReplacementFile::commit() {
    State& state = *state_;
    if (!finish_writing(state.stream, !state.temporary.empty(), state.error)) {
        return false;
    }
    if (state.kind == Kind::device) {
        return true;
    }
    if (!state.name_still_names_it()) {
        state.error = changed_during_the_save;
        return false;
    }
    {
        SignalsHeld held;
        if (!rename_in_folder(state.folder, state.temporary, state.name,
                              state.kind == Kind::new_file)) {
            state.error = error_text(errno);
            return false;
        }
        remove_pending(state.folder, state.temporary);
        state.temporary.clear();
    }
    // The rename on the disk too. Some file systems refuse to sync a folder;
    // the new file is in place by then either way, so that is not reported.
    (void)fsync(state.folder);
    return true;
}
