// The record that quorvel keeps in a merged outfit's data folder of each
// file it wrote for a merge (data files, the mesh, the group file), so that a
// later run of the same merge knows its own copies: a file whose bytes still
// give the hash recorded is quorvel's, unchanged since.
//
// The record is the text file `quorvel-record.txt` in ShapeData/<data_folder>/.
// After a first line that says what it is, one line a file, four fields
// separated by tabs: the SHA-256 of the file's bytes, the file's path under
// the BodySlide folder, and the merge it was written for, the project's path
// under the BodySlide folder and the merged outfit's name. Paths have their
// parts joined by '/'; in every field a tab, a line feed, a carriage return
// and a backslash are written \t, \n, \r and \\.
#ifndef QUORVEL_SHAPEDATA_RECORD_H
#define QUORVEL_SHAPEDATA_RECORD_H

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The record's name in the merged outfit's data folder.
constexpr const char* record_name = "quorvel-record.txt";

// Which merge a file was written for.
struct MergeOfRecord {
    std::string project;  // the output project's path under the BodySlide folder
    std::string outfit;   // the merged outfit's name

    // The same merge: the same project, its path compared in any ASCII case
    // as Windows compares names, and the same outfit name exactly.
    [[nodiscard]] bool same_as(const MergeOfRecord& other) const;
};

struct RecordEntry {
    std::string sha256;  // 64 lower-case hex digits
    std::string path;    // under the BodySlide folder
    MergeOfRecord merge;
};

// The entries in the order they were put, each path once; looked up by a
// table of their paths in lower case, so that a record of many files costs
// no more than reading it.
class Record {
public:
    [[nodiscard]] const std::vector<RecordEntry>& entries() const { return entries_; }

    // The entry of the file at `path` (compared in any ASCII case); null
    // where the record holds none.
    [[nodiscard]] const RecordEntry* entry_of(std::string_view path) const;

    // Records `entry`, in place of an entry of its path.
    void put(RecordEntry entry);

    // Takes out every entry of `merge` whose path is not in `kept`.
    void keep_only(const MergeOfRecord& merge, const std::vector<std::string>& kept);

    void clear();

private:
    std::vector<RecordEntry> entries_;
    std::unordered_map<std::string, std::size_t> index_;  // lower-case path -> entry
};

// Reads `text`, a record's content, into `record`.
// @return false, with `bad_line` the number of the first line that is not a
// record's, where `text` is not a record.
bool parse_record(std::string_view text, Record& record, int& bad_line);

// The content of the file that holds `record`.
std::string record_text(const Record& record);

#endif  // QUORVEL_SHAPEDATA_RECORD_H
