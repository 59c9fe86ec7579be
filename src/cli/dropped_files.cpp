#include "dropped_files.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "project/ascii_case.h"
#include "replace/replace_file.h"

namespace {

// Windows compares the extension in any case: Explorer passes `Armor.OSP`
// as the file is named.
bool has_project_extension(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length < 4) {
        return false;
    }
    const std::string extension = lower_ascii(std::string_view(path + length - 4));
    return extension == ".osp" || extension == ".xml";
}

bool is_existing_file(const char* path) {
    std::error_code error;
    return std::filesystem::is_regular_file(native_path(path), error);
}

}  // namespace

bool are_dropped_projects(const char* const* paths, int count) {
    if (count < 1) {
        return false;
    }
    for (int index = 0; index < count; ++index) {
        if (!has_project_extension(paths[index]) || !is_existing_file(paths[index])) {
            return false;
        }
    }
    return true;
}
