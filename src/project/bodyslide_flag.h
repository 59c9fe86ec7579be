// How BodySlide reads a flag attribute, shared by the merge and the check of
// the data files.
#ifndef QUORVEL_PROJECT_BODYSLIDE_FLAG_H
#define QUORVEL_PROJECT_BODYSLIDE_FLAG_H

// A flag as BodySlide reads it: true where its first four characters are
// "true", in any case.
inline bool reads_as_true(const char* value) {
    if (value == nullptr) {
        return false;
    }
    // ASCII letters alone: setting the bit 0x20 makes "T" "t" and leaves "t".
    for (int at = 0; at < 4; ++at) {
        if ((static_cast<unsigned char>(value[at]) | 0x20U) !=
            static_cast<unsigned char>("true"[at])) {
            return false;
        }
    }
    return true;
}

#endif  // QUORVEL_PROJECT_BODYSLIDE_FLAG_H
