// Preloaded into the tool (LD_PRELOAD) to make one kind of file operation
// fail on purpose, so that the failure paths of a save run for real:
//   QUORVEL_FAIL=rename   rename() fails with EACCES and changes nothing
//   QUORVEL_FAIL=fflush   fflush() fails with EIO
//   QUORVEL_FAIL=fclose   fclose() closes the file, then reports EIO
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool failing(const char* operation) {
    const char* chosen = std::getenv("QUORVEL_FAIL");
    return chosen != nullptr && std::strcmp(chosen, operation) == 0;
}

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    if (failing("rename")) {
        errno = EACCES;
        return -1;
    }
    return next_definition<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int fflush(std::FILE* file) {
    if (failing("fflush") && file != nullptr && file != stdout) {
        errno = EIO;
        return EOF;
    }
    return next_definition<int (*)(std::FILE*)>("fflush")(file);
}

extern "C" int fclose(std::FILE* file) {
    int closed = next_definition<int (*)(std::FILE*)>("fclose")(file);
    if (failing("fclose")) {
        errno = EIO;
        return EOF;
    }
    return closed;
}
