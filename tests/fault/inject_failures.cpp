// Preloaded into the tool (LD_PRELOAD) to make one file operation fail on
// purpose, on the one file it is meant for, so that the failure paths of a
// save run for real. As in jq's src/inject_errors.c, the failure is keyed on
// the file: on the path it was opened under.
//
//   QUORVEL_FAIL       the operation that fails: fwrite, fread (after half
//                      of what the first call asks, as a disk that fails
//                      in the middle of a file does), fflush, fsync,
//                      syncfs (of a folder opened under the path), fclose
//                      (the file is closed all the same), fchmod,
//                      rename (renameat and renameat2), renameat2 alone,
//                      openat (after the file is made, so that a signal
//                      comes with the file there), fgetxattr, fsetxattr or
//                      fremovexattr
//   QUORVEL_ERRNO      the error number the operation fails with, in place
//                      of its own (ENOSPC for fwrite, EACCES for rename...)
//   QUORVEL_MAKE       set, with renameat2: a file is made at the name
//                      renamed to just before the call, as another program
//                      would make it; the call then goes on unless
//                      QUORVEL_ERRNO is set too
//   QUORVEL_NAME_MAX   a number: fpathconf says it for _PC_NAME_MAX, and
//                      openat refuses a longer last name (ENAMETOOLONG), as
//                      eCryptfs does with 143
//   QUORVEL_PAUSE_MS   a number: each fchown, fchmod, fsetxattr and
//                      fremovexattr of a file opened under a matching path,
//                      and each openat that makes one, waits that long once
//                      done, so that another process can see every step
//   QUORVEL_PATH       an fnmatch pattern; the operation fails only on a file
//                      opened (fopen, open, openat) under a matching path, or
//                      for a rename from one; without it nothing fails
//   QUORVEL_SIGNAL     a signal number: the chosen operation raises it instead
//                      of failing, as a user's Ctrl-C would arrive then
//   QUORVEL_TERMINATE  set: the chosen operation calls std::terminate
//                      instead of failing, as a fault of the program's own
//                      (a pure virtual call) would end it then
//   QUORVEL_TRACE      a file to which each of these operations on a file
//                      opened under a matching path (any path, when
//                      QUORVEL_PATH is unset) is appended as one line:
//                      "fopen MODE PATH", "open PATH [creat MODE] [excl]"
//                      (openat too), "fdopen PATH", "flock PATH",
//                      "fchown PATH", "fchmod PATH MODE", "fwrite PATH",
//                      "fflush PATH", "fsync PATH", "syncfs PATH",
//                      "fclose PATH",
//                      "rename FROM TO", and "faccessat PATH" for a matching
//                      path
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>

namespace {

// A file opened under a matching path, by its stream (fopen) or descriptor.
struct Watched {
    std::FILE* stream;  // null for a descriptor opened with open()
    int descriptor;
    bool in_use;
    char path[512];
};

Watched watched[64];
// Held while a slot is taken, looked for or given back: the two inputs are
// opened and closed on two threads at once.
std::mutex watched_lock;

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool path_matches(const char* path) {
    const char* pattern = std::getenv("QUORVEL_PATH");
    return pattern == nullptr || fnmatch(pattern, path, 0) == 0;
}

void watch(std::FILE* stream, int descriptor, const char* path) {
    const std::lock_guard<std::mutex> hold(watched_lock);
    for (Watched& slot : watched) {
        if (!slot.in_use) {
            slot.in_use = true;
            slot.stream = stream;
            slot.descriptor = descriptor;
            std::snprintf(slot.path, sizeof slot.path, "%s", path);
            return;
        }
    }
}

Watched* by_stream(std::FILE* stream) {
    const std::lock_guard<std::mutex> hold(watched_lock);
    for (Watched& slot : watched) {
        if (slot.in_use && stream != nullptr && slot.stream == stream) {
            return &slot;
        }
    }
    return nullptr;
}

Watched* by_descriptor(int descriptor) {
    const std::lock_guard<std::mutex> hold(watched_lock);
    for (Watched& slot : watched) {
        if (slot.in_use && slot.descriptor == descriptor) {
            return &slot;
        }
    }
    return nullptr;
}

// Appends one formatted line to the trace. Nothing here allocates: the C
// library and the allocator call some of these functions while they start.
__attribute__((format(printf, 1, 2))) void trace(const char* format, ...) {
    const char* trace_path = std::getenv("QUORVEL_TRACE");
    if (trace_path == nullptr) {
        return;
    }
    char line[1200];
    std::va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line - 1, format, arguments);
    va_end(arguments);
    if (length < 0) {
        return;
    }
    std::size_t size = std::min(static_cast<std::size_t>(length), sizeof line - 2);
    line[size++] = '\n';
    // Written past the C library's streams, which are the ones watched.
    using Open = int (*)(const char*, int, ...);
    int descriptor = next_definition<Open>("open")(trace_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (descriptor >= 0) {
        ssize_t written = write(descriptor, line, size);
        (void)written;
        close(descriptor);
    }
}

// Whether `operation` on a file of a matching path is the one to fail. Where
// a signal is chosen, it is raised here instead, and the operation goes on.
bool chosen(const char* operation, bool matching) {
    const char* chosen = std::getenv("QUORVEL_FAIL");
    return matching && chosen != nullptr && std::getenv("QUORVEL_PATH") != nullptr &&
           std::strcmp(chosen, operation) == 0;
}

// The error number a failing operation sets: QUORVEL_ERRNO, else its own.
int error_number(int own) {
    const char* chosen = std::getenv("QUORVEL_ERRNO");
    return chosen != nullptr ? static_cast<int>(std::strtol(chosen, nullptr, 10)) : own;
}

long number_setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtol(value, nullptr, 10) : 0;
}

// Waits QUORVEL_PAUSE_MS after a step of a file of a matching path.
void pause_after_step(bool matching) {
    const long pause = number_setting("QUORVEL_PAUSE_MS");
    if (matching && pause > 0) {
        struct timespec wait {
            pause / 1000, (pause % 1000) * 1000000L
        };
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }
}

bool failing(const char* operation, bool matching) {
    if (!chosen(operation, matching)) {
        return false;
    }
    if (const char* signal_number = std::getenv("QUORVEL_SIGNAL")) {
        (void)raise(static_cast<int>(std::strtol(signal_number, nullptr, 10)));
        return false;
    }
    if (std::getenv("QUORVEL_TERMINATE") != nullptr) {
        std::terminate();
    }
    return true;
}

// Records a descriptor opened under a matching path, and traces its open.
void opened(int descriptor, const char* path, int flags, mode_t mode) {
    if (descriptor < 0 || !path_matches(path)) {
        return;
    }
    watch(nullptr, descriptor, path);
    char created[16] = "";
    if ((flags & O_CREAT) != 0) {
        std::snprintf(created, sizeof created, " creat %o", static_cast<unsigned>(mode));
    }
    trace("open %s%s%s", path, created, (flags & O_EXCL) != 0 ? " excl" : "");
}

mode_t mode_argument(int flags, std::va_list arguments) {
    return (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// A rename from a matching path: traced, and failed where that is chosen.
bool rename_fails(const char* from, const char* to) {
    const bool matching = path_matches(from);
    if (matching) {
        trace("rename %s %s", from, to);
    }
    if (failing("rename", matching)) {
        errno = error_number(EACCES);
        return true;
    }
    return false;
}

// The last name of `path`, for the limit on a name.
const char* last_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool name_too_long(const char* path) {
    const long longest = number_setting("QUORVEL_NAME_MAX");
    return longest > 0 && std::strlen(last_name(path)) > static_cast<std::size_t>(longest);
}

void forget(Watched* file) {
    const std::lock_guard<std::mutex> hold(watched_lock);
    if (file != nullptr) {
        file->in_use = false;
    }
}

}  // namespace

extern "C" std::FILE* fopen(const char* path, const char* mode) {
    std::FILE* stream =
        next_definition<std::FILE* (*)(const char*, const char*)>("fopen")(path, mode);
    if (stream != nullptr && path_matches(path)) {
        watch(stream, fileno(stream), path);
        trace("fopen %s %s", mode, path);
    }
    return stream;
}

extern "C" int open(const char* path, int flags, ...) {
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    int descriptor = next_definition<int (*)(const char*, int, ...)>("open")(path, flags, mode);
    opened(descriptor, path, flags, mode);
    return descriptor;
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    if (name_too_long(path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    using Openat = int (*)(int, const char*, int, ...);
    int descriptor = next_definition<Openat>("openat")(folder, path, flags, mode);
    opened(descriptor, path, flags, mode);
    const bool made = descriptor >= 0 && (flags & O_CREAT) != 0 && path_matches(path);
    if (made) {
        pause_after_step(true);
        if (failing("openat", true)) {
            (void)next_definition<int (*)(int)>("close")(descriptor);
            errno = error_number(EIO);
            return -1;
        }
    }
    return descriptor;
}

extern "C" long fpathconf(int descriptor, int name) {
    const long longest = number_setting("QUORVEL_NAME_MAX");
    if (name == _PC_NAME_MAX && longest > 0) {
        return longest;
    }
    return next_definition<long (*)(int, int)>("fpathconf")(descriptor, name);
}

extern "C" ssize_t fgetxattr(int descriptor, const char* name, void* value, std::size_t size) {
    if (failing("fgetxattr", by_descriptor(descriptor) != nullptr)) {
        errno = error_number(ENOTSUP);
        return -1;
    }
    using Fgetxattr = ssize_t (*)(int, const char*, void*, std::size_t);
    return next_definition<Fgetxattr>("fgetxattr")(descriptor, name, value, size);
}

extern "C" int fsetxattr(int descriptor, const char* name, const void* value, std::size_t size,
                         int flags) {
    const bool matching = by_descriptor(descriptor) != nullptr;
    if (failing("fsetxattr", matching)) {
        errno = error_number(ENOTSUP);
        return -1;
    }
    using Fsetxattr = int (*)(int, const char*, const void*, std::size_t, int);
    const int result =
        next_definition<Fsetxattr>("fsetxattr")(descriptor, name, value, size, flags);
    pause_after_step(matching);
    return result;
}

extern "C" int fremovexattr(int descriptor, const char* name) {
    const bool matching = by_descriptor(descriptor) != nullptr;
    if (failing("fremovexattr", matching)) {
        errno = error_number(ENOTSUP);
        return -1;
    }
    const int result = next_definition<int (*)(int, const char*)>("fremovexattr")(descriptor, name);
    pause_after_step(matching);
    return result;
}

extern "C" std::FILE* fdopen(int descriptor, const char* mode) {
    std::FILE* stream =
        next_definition<std::FILE* (*)(int, const char*)>("fdopen")(descriptor, mode);
    Watched* file = by_descriptor(descriptor);
    if (stream != nullptr && file != nullptr) {
        file->stream = stream;
        trace("fdopen %s", file->path);
    }
    return stream;
}

extern "C" int fchown(int descriptor, uid_t owner, gid_t group) {
    Watched* file = by_descriptor(descriptor);
    if (file != nullptr) {
        trace("fchown %s", file->path);
    }
    const int result =
        next_definition<int (*)(int, uid_t, gid_t)>("fchown")(descriptor, owner, group);
    pause_after_step(file != nullptr);
    return result;
}

extern "C" int fchmod(int descriptor, mode_t mode) {
    Watched* file = by_descriptor(descriptor);
    if (file != nullptr) {
        trace("fchmod %s %o", file->path, static_cast<unsigned>(mode));
    }
    if (failing("fchmod", file != nullptr)) {
        errno = error_number(EPERM);
        return -1;
    }
    const int result = next_definition<int (*)(int, mode_t)>("fchmod")(descriptor, mode);
    pause_after_step(file != nullptr);
    return result;
}

extern "C" int faccessat(int folder, const char* path, int mode, int flags) {
    if (path_matches(path)) {
        trace("faccessat %s", path);
    }
    return next_definition<int (*)(int, const char*, int, int)>("faccessat")(folder, path, mode,
                                                                             flags);
}

extern "C" int flock(int descriptor, int operation) {
    Watched* file = by_descriptor(descriptor);
    if (file != nullptr && (operation & LOCK_EX) != 0) {
        trace("flock %s", file->path);
    }
    return next_definition<int (*)(int, int)>("flock")(descriptor, operation);
}

// Fails a read half way: the first read of a matching stream gets half of
// what it asks, with the stream's error flag set as a failed read sets it,
// and every read after gets nothing.
extern "C" std::size_t fread(void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    Watched* file = by_stream(stream);
    using Fread = std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*);
    const auto real = next_definition<Fread>("fread");
    if (!failing("fread", file != nullptr)) {
        return real(data, size, count, stream);
    }
    trace("fread %s", file->path);
    const bool first = (stream->_flags & _IO_ERR_SEEN) == 0;
    const std::size_t got = first ? real(data, size, count / 2, stream) : 0;
    stream->_flags |= _IO_ERR_SEEN;
    errno = EIO;
    return got;
}

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count,
                              std::FILE* stream) {
    Watched* file = by_stream(stream);
    if (file != nullptr) {
        trace("fwrite %s", file->path);
    }
    if (failing("fwrite", file != nullptr)) {
        errno = ENOSPC;
        return 0;
    }
    using Fwrite = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
    return next_definition<Fwrite>("fwrite")(data, size, count, stream);
}

extern "C" int fflush(std::FILE* stream) {
    Watched* file = by_stream(stream);
    if (file != nullptr) {
        trace("fflush %s", file->path);
    }
    if (failing("fflush", file != nullptr)) {
        errno = EIO;
        return EOF;
    }
    return next_definition<int (*)(std::FILE*)>("fflush")(stream);
}

extern "C" int fsync(int descriptor) {
    Watched* file = by_descriptor(descriptor);
    if (file != nullptr) {
        trace("fsync %s", file->path);
    }
    if (failing("fsync", file != nullptr)) {
        errno = EIO;
        return -1;
    }
    return next_definition<int (*)(int)>("fsync")(descriptor);
}

extern "C" int syncfs(int descriptor) {
    Watched* file = by_descriptor(descriptor);
    if (file != nullptr) {
        trace("syncfs %s", file->path);
    }
    if (failing("syncfs", file != nullptr)) {
        errno = error_number(EIO);
        return -1;
    }
    return next_definition<int (*)(int)>("syncfs")(descriptor);
}

extern "C" int fclose(std::FILE* stream) {
    Watched* file = by_stream(stream);
    bool fail = failing("fclose", file != nullptr);
    if (file != nullptr) {
        trace("fclose %s", file->path);
        forget(file);
    }
    int closed = next_definition<int (*)(std::FILE*)>("fclose")(stream);
    if (fail) {
        errno = EIO;
        return EOF;
    }
    return closed;
}

extern "C" int close(int descriptor) {
    Watched* file = by_descriptor(descriptor);
    if (file != nullptr && file->stream == nullptr) {
        forget(file);
    }
    return next_definition<int (*)(int)>("close")(descriptor);
}

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    if (rename_fails(from, to)) {
        return -1;
    }
    using Renameat = int (*)(int, const char*, int, const char*);
    return next_definition<Renameat>("renameat")(from_folder, from, to_folder, to);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned int flags) {
    if (rename_fails(from, to)) {
        return -1;
    }
    if (chosen("renameat2", path_matches(from))) {
        if (std::getenv("QUORVEL_MAKE") != nullptr) {
            using Openat = int (*)(int, const char*, int, ...);
            const int made =
                next_definition<Openat>("openat")(to_folder, to, O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (made >= 0) {
                ssize_t written = write(made, "made meanwhile", 14);
                (void)written;
                (void)next_definition<int (*)(int)>("close")(made);
            }
        }
        if (std::getenv("QUORVEL_ERRNO") != nullptr) {
            errno = error_number(EINVAL);
            return -1;
        }
    }
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
    return next_definition<Renameat2>("renameat2")(from_folder, from, to_folder, to, flags);
}
