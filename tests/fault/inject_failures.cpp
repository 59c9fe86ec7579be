// Preloaded into the tool (LD_PRELOAD) to make one file operation fail on
// purpose, on the one file it is meant for, so that the failure paths of a
// save run for real. As in jq's src/inject_errors.c, the failure is keyed on
// the file: on the path it was opened under.
//
//   QUORVEL_FAIL       the operation that fails: fwrite, fflush, fsync,
//                      fclose (the file is closed all the same) or rename
//   QUORVEL_PATH       an fnmatch pattern; the operation fails only on a file
//                      opened (fopen, open) under a matching path, or for a
//                      rename from one; without it nothing fails
//   QUORVEL_TRACE      a file to which each of these operations on a file
//                      opened under a matching path (any path, when
//                      QUORVEL_PATH is unset) is appended as one line:
//                      "fopen MODE PATH", "open PATH", "fflush PATH",
//                      "fsync PATH", "fclose PATH", "rename FROM TO"
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A file opened under a matching path, by its stream (fopen) or descriptor.
struct Watched {
    bool in_use;
    std::FILE* stream;  // null for a descriptor opened with open()
    int descriptor;
    char path[512];
};

Watched watched[64];

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool path_matches(const char* path) {
    const char* pattern = std::getenv("QUORVEL_PATH");
    return pattern == nullptr || fnmatch(pattern, path, 0) == 0;
}

void watch(std::FILE* stream, int descriptor, const char* path) {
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
    for (Watched& slot : watched) {
        if (slot.in_use && stream != nullptr && slot.stream == stream) {
            return &slot;
        }
    }
    return nullptr;
}

Watched* by_descriptor(int descriptor) {
    for (Watched& slot : watched) {
        if (slot.in_use && slot.descriptor == descriptor) {
            return &slot;
        }
    }
    return nullptr;
}

void trace(const std::string& line) {
    const char* trace_path = std::getenv("QUORVEL_TRACE");
    if (trace_path == nullptr) {
        return;
    }
    // Written past the C library's streams, which are the ones watched.
    using Open = int (*)(const char*, int, ...);
    int descriptor = next_definition<Open>("open")(trace_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (descriptor >= 0) {
        std::string whole = line + "\n";
        ssize_t written = write(descriptor, whole.data(), whole.size());
        (void)written;
        close(descriptor);
    }
}

// Whether `operation` on a file of a matching path is the one to fail.
bool failing(const char* operation, bool matching) {
    const char* chosen = std::getenv("QUORVEL_FAIL");
    return matching && chosen != nullptr && std::getenv("QUORVEL_PATH") != nullptr &&
           std::strcmp(chosen, operation) == 0;
}

void forget(Watched* file) {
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
        trace(std::string("fopen ") + mode + " " + path);
    }
    return stream;
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        std::va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    int descriptor = next_definition<int (*)(const char*, int, ...)>("open")(path, flags, mode);
    if (descriptor >= 0 && path_matches(path)) {
        watch(nullptr, descriptor, path);
        trace(std::string("open ") + path);
    }
    return descriptor;
}

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count,
                              std::FILE* stream) {
    if (failing("fwrite", by_stream(stream) != nullptr)) {
        errno = ENOSPC;
        return 0;
    }
    using Fwrite = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
    return next_definition<Fwrite>("fwrite")(data, size, count, stream);
}

extern "C" int fflush(std::FILE* stream) {
    Watched* file = by_stream(stream);
    if (file != nullptr) {
        trace(std::string("fflush ") + file->path);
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
        trace(std::string("fsync ") + file->path);
    }
    if (failing("fsync", file != nullptr)) {
        errno = EIO;
        return -1;
    }
    return next_definition<int (*)(int)>("fsync")(descriptor);
}

extern "C" int fclose(std::FILE* stream) {
    Watched* file = by_stream(stream);
    bool fail = failing("fclose", file != nullptr);
    if (file != nullptr) {
        trace(std::string("fclose ") + file->path);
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

extern "C" int rename(const char* from, const char* to) {
    bool matching = path_matches(from);
    if (matching) {
        trace(std::string("rename ") + from + " " + to);
    }
    if (failing("rename", matching)) {
        errno = EACCES;
        return -1;
    }
    return next_definition<int (*)(const char*, const char*)>("rename")(from, to);
}
