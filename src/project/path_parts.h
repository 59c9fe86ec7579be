// Paths as project files write them, with slashes of either kind: what
// BodySlide reads as a folder or a file under ShapeData (ToOSSlashes).
#ifndef QUORVEL_PROJECT_PATH_PARTS_H
#define QUORVEL_PROJECT_PATH_PARTS_H

#include <string>
#include <string_view>
#include <vector>

inline bool is_slash(char c) { return c == '/' || c == '\\'; }

// `text` split at slashes of either kind, empty parts left out.
inline std::vector<std::string> parts_of(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || is_slash(text[at])) {
            if (at > start) {
                parts.emplace_back(text.substr(start, at - start));
            }
            start = at + 1;
        }
    }
    return parts;
}

// `parts` joined by '/'.
inline std::string joined(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty()) {
            path += '/';
        }
        path += part;
    }
    return path;
}

// `text` with each run of slashes of either kind one '/', none at either end.
inline std::string normal_path(std::string_view text) { return joined(parts_of(text)); }

#endif  // QUORVEL_PROJECT_PATH_PARTS_H
