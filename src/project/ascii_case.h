// Names compared in any case by their ASCII letters alone, as Windows
// compares file names: shared by the data check and the outfit names that
// --list and a name not found suggest.
#ifndef QUORVEL_PROJECT_ASCII_CASE_H
#define QUORVEL_PROJECT_ASCII_CASE_H

#include <algorithm>
#include <string>
#include <string_view>

// `c` in lower case where it is an ASCII capital, else as it is.
inline char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with each ASCII capital in lower case; every other byte, UTF-8
// included, as it is.
inline std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return lower_ascii(c); });
    return lower;
}

#endif  // QUORVEL_PROJECT_ASCII_CASE_H
