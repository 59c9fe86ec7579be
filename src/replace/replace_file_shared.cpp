// The end of a temporary file's writing, the same on every platform.
#include "replace_file_shared.h"

#include <cerrno>
#include <cstring>

#include "replace_file.h"

std::string error_text(int error) { return std::strerror(error); }

const char* const changed_during_the_save = "another program changed the file during the save";

bool finish_writing(std::FILE*& stream, bool sync, std::string& error) {
    if (stream == nullptr) {  // none was made: error tells why
        if (error.empty()) {
            error = error_text(EBADF);
        }
        return false;
    }
    int failure = std::ferror(stream) != 0 ? EIO : 0;
    if (std::fflush(stream) != 0 && failure == 0) {
        failure = errno;
    }
    // Synced, so that a power loss cannot leave a renamed file without its
    // content.
    if (sync && !sync_to_disk(stream) && failure == 0) {
        failure = errno;
    }
    if (std::fclose(stream) != 0 && failure == 0) {
        failure = errno;
    }
    stream = nullptr;
    if (failure != 0) {
        error = error_text(failure);
        return false;
    }
    return true;
}
