// The name of the temporary file that a save writes its new content to.
#ifndef QUORVEL_REPLACE_TEMPORARY_NAME_H
#define QUORVEL_REPLACE_TEMPORARY_NAME_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace temporary_name_detail {

// Whether a name may not be cut before `unit`: a UTF-8 continuation byte, or
// the second half of a UTF-16 surrogate pair.
inline bool continues_a_character(char unit) {
    return (static_cast<unsigned char>(unit) & 0xC0U) == 0x80U;
}
inline bool continues_a_character(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace temporary_name_detail

// How many units longer than the name a temporary name is: a dot, sixteen
// hex digits and ".tmp".
constexpr std::size_t temporary_suffix_length = 21;

// The generator of the random part of temporary names, one a thread, seeded
// from the system's entropy at its first use, so that two runs are unlikely
// to pick one name (and a run of many files opens the entropy source once).
inline std::mt19937_64& name_generator() {
    thread_local std::mt19937_64 generator = [] {
        std::random_device entropy;
        return std::mt19937_64((std::uint64_t{entropy()} << 32U) ^ entropy());
    }();
    return generator;
}

// `name`, a dot, the sixteen hex digits of `random` and ".tmp": where that
// would be longer than `longest` units (the file system's limit on a name),
// `name` is cut short first, between two characters.
template <typename Char>
std::basic_string<Char> temporary_name(const std::basic_string<Char>& name, std::size_t longest,
                                       std::uint64_t random) {
    std::size_t kept = name.size();
    if (kept + temporary_suffix_length > longest) {
        kept = longest > temporary_suffix_length ? longest - temporary_suffix_length : 0;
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

#endif  // QUORVEL_REPLACE_TEMPORARY_NAME_H
