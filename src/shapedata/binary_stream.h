// Streams that read and write bytes as they are.
#ifndef QUORVEL_SHAPEDATA_BINARY_STREAM_H
#define QUORVEL_SHAPEDATA_BINARY_STREAM_H

#include <cerrno>
#include <cstddef>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

// Switches `stream`, opened in text mode, to binary mode: Windows would
// otherwise write a carriage return before each line feed of a copied file.
// Elsewhere the two modes are one.
// @return false when the mode cannot be changed.
inline bool write_in_binary_mode(std::FILE* stream) {
#ifdef _WIN32
    return _setmode(_fileno(stream), _O_BINARY) != -1;
#else
    (void)stream;
    return true;
#endif
}

// Reads up to `size` bytes of `file` into `buffer`, as fread does. Where the
// read fails, `error` is set to the system's error number, or to EIO where it
// gives none: errno is cleared before the call, so that no earlier error is
// taken for this one's.
inline std::size_t read_chunk(std::FILE* file, char* buffer, std::size_t size, int& error) {
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, size, file);
    if (got < size && std::ferror(file) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    return got;
}

#endif  // QUORVEL_SHAPEDATA_BINARY_STREAM_H
