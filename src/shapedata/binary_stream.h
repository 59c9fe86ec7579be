// A stream that writes bytes as they are.
#ifndef QUORVEL_SHAPEDATA_BINARY_STREAM_H
#define QUORVEL_SHAPEDATA_BINARY_STREAM_H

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

#endif  // QUORVEL_SHAPEDATA_BINARY_STREAM_H
