// What the POSIX and the Windows save share: the name of the temporary file
// that new content is written to, and the end of its writing.
#ifndef QUORVEL_REPLACE_REPLACE_FILE_SHARED_H
#define QUORVEL_REPLACE_REPLACE_FILE_SHARED_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace temporary_name_detail {

// Whether a name may not be cut before `unit`: a UTF-8 continuation byte, or
// the second half of a UTF-16 surrogate pair.
inline bool continues_a_character(char unit) {
    return (static_cast<unsigned char>(unit) & 0xC0U) == 0x80U;
}
inline bool continues_a_character(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace temporary_name_detail

// `name`, a dot, the sixteen hex digits of `random` and ".tmp": where that
// would be longer than `longest` units (the file system's limit on a name),
// `name` is cut short first, between two characters.
template <typename Char>
std::basic_string<Char> temporary_name(const std::basic_string<Char>& name, std::size_t longest,
                                       std::uint64_t random) {
    constexpr std::size_t suffix_length = 21;  // ".", 16 digits, ".tmp"
    std::size_t kept = name.size();
    if (kept + suffix_length > longest) {
        kept = longest > suffix_length ? longest - suffix_length : 0;
        while (kept > 0 && temporary_name_detail::continues_a_character(name[kept])) {
            --kept;
        }
    }
    std::basic_string<Char> temporary = name.substr(0, kept);
    temporary += static_cast<Char>('.');
    for (int shift = 60; shift >= 0; shift -= 4) {
        temporary += static_cast<Char>("0123456789abcdef"[(random >> shift) & 0xFU]);
    }
    for (char c : {'.', 't', 'm', 'p'}) {
        temporary += static_cast<Char>(c);
    }
    return temporary;
}

// Puts what was written to `stream`, flushed, on the disk (fsync,
// FlushFileBuffers): each platform's source defines it.
// @return false, with errno set, where that failed.
bool sync_to_disk(std::FILE* stream);

// Ends the writing of `stream`: checks its error flag, flushes it, syncs it
// to the disk where `sync` says so, and closes it; `stream` is null after.
// @return true; false, with `error` set to why, where any of that failed or
// there is no stream (then `error` keeps why none was made, where it says).
bool finish_writing(std::FILE*& stream, bool sync, std::string& error);

// Why a commit did not rename: the name no longer names the file opened.
extern const char* const changed_during_the_save;

#endif  // QUORVEL_REPLACE_REPLACE_FILE_SHARED_H
