// A file system of files given by path, for the checks of the data files
// and group files: the folders are the parents of the files.
#ifndef QUORVEL_TESTS_SUPPORT_TABLE_VIEW_H
#define QUORVEL_TESTS_SUPPORT_TABLE_VIEW_H

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shapedata/data_files.h"

namespace test_support {

// Files by path; the folders are the parents of the files. It notes each
// folder listed and each file read; the file `unreadable` cannot be read.
class TableView : public FileSystemView {
public:
    using Files = std::map<std::string, std::string>;
    explicit TableView(Files files) : files_(std::move(files)) {}

    [[nodiscard]] std::vector<std::string> names_in(const std::string& folder) const override {
        listed.push_back(folder);
        std::set<std::string> names;
        const std::string prefix = folder.empty() ? "" : folder + "/";
        for (const auto& [path, content] : files_) {
            if (path.compare(0, prefix.size(), prefix) == 0) {
                names.insert(
                    path.substr(prefix.size(), path.find('/', prefix.size()) - prefix.size()));
            }
        }
        return {names.begin(), names.end()};
    }
    [[nodiscard]] std::optional<std::uintmax_t> regular_file_size(
        const std::string& path) const override {
        const auto file = files_.find(path);
        return file != files_.end() ? std::optional<std::uintmax_t>(file->second.size())
                                    : std::nullopt;
    }
    bool read(const std::string& path, std::string& content, Reason& reason) const override {
        reads.push_back(path);
        if (path == unreadable) {
            reason = Reason::system("refused");
            return false;
        }
        content = files_.at(path);
        return true;
    }

    std::string unreadable;
    mutable std::vector<std::string> listed;
    mutable std::vector<std::string> reads;

private:
    std::map<std::string, std::string> files_;
};

}  // namespace test_support

#endif  // QUORVEL_TESTS_SUPPORT_TABLE_VIEW_H
