// Reading and writing the record of the files quorvel wrote.
#include "record.h"

#include <algorithm>
#include <unordered_set>

#include "project/ascii_case.h"

namespace {

constexpr std::string_view first_line =
    "quorvel record: files quorvel wrote for merges (SHA-256, file, project, outfit)";

std::string escaped(std::string_view field) {
    std::string out;
    for (const char c : field) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// @return false where `field` holds a backslash that stands for nothing.
bool unescaped(std::string_view field, std::string& out) {
    out.clear();
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] != '\\') {
            out += field[at];
            continue;
        }
        if (++at == field.size()) {
            return false;
        }
        switch (field[at]) {
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                return false;
        }
    }
    return true;
}

bool is_hash(std::string_view text) {
    return text.size() == 64 &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Reads one line of entry into `entry`.
bool parse_entry(std::string_view line, RecordEntry& entry) {
    std::string_view fields[4];
    for (std::size_t at = 0; at < 4; ++at) {
        const std::size_t tab = line.find('\t');
        if ((tab == std::string_view::npos) != (at == 3)) {
            return false;
        }
        fields[at] = line.substr(0, tab);
        line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    }
    entry.sha256 = std::string(fields[0]);
    return is_hash(entry.sha256) && unescaped(fields[1], entry.path) && !entry.path.empty() &&
           unescaped(fields[2], entry.merge.project) && unescaped(fields[3], entry.merge.outfit);
}

}  // namespace

bool MergeOfRecord::same_as(const MergeOfRecord& other) const {
    return lower_ascii(project) == lower_ascii(other.project) && outfit == other.outfit;
}

const RecordEntry* Record::entry_of(std::string_view path) const {
    const auto found = index_.find(lower_ascii(path));
    return found != index_.end() ? &entries_[found->second] : nullptr;
}

void Record::put(RecordEntry entry) {
    const auto [found, added] = index_.emplace(lower_ascii(entry.path), entries_.size());
    if (added) {
        entries_.push_back(std::move(entry));
    } else {
        entries_[found->second] = std::move(entry);
    }
}

void Record::keep_only(const MergeOfRecord& merge, const std::vector<std::string>& kept) {
    std::unordered_set<std::string> kept_paths;
    for (const std::string& path : kept) {
        kept_paths.insert(lower_ascii(path));
    }
    std::vector<RecordEntry> before = std::move(entries_);
    clear();
    for (RecordEntry& entry : before) {
        if (!entry.merge.same_as(merge) || kept_paths.count(lower_ascii(entry.path)) != 0) {
            put(std::move(entry));
        }
    }
}

void Record::clear() {
    entries_.clear();
    index_.clear();
}

bool parse_record(std::string_view text, Record& record, int& bad_line) {
    record.clear();
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);  // an editor's line end
        }
        RecordEntry entry;
        const bool read = number == 1 ? line == first_line : parse_entry(line, entry);
        if (!read) {
            bad_line = number;
            return false;
        }
        if (number > 1) {
            record.put(std::move(entry));
        }
    }
    if (number == 0) {
        bad_line = 1;
        return false;
    }
    return true;
}

std::string record_text(const Record& record) {
    std::string text(first_line);
    text += '\n';
    for (const RecordEntry& entry : record.entries()) {
        text += entry.sha256 + '\t' + escaped(entry.path) + '\t' + escaped(entry.merge.project) +
                '\t' + escaped(entry.merge.outfit) + '\n';
    }
    return text;
}
