// The files a merge writes into BodySlide's layout beside its project: the
// data files copied, the merged mesh, the group file, the record of them.
// Each is written as the save writes the project (replace_file.h): beside
// its place first, never through a symbolic link at its name, given its
// source's mode bits; all of them synced, then put in place, each folder
// synced once; and where the run does not keep them, taken back.
#ifndef QUORVEL_SHAPEDATA_PLACED_FILES_H
#define QUORVEL_SHAPEDATA_PLACED_FILES_H

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "replace/replace_file.h"
#include "shapedata/data_files.h"

class HashJobs;
class Sha256;

// One file to write.
struct FileToPlace {
    std::string path;       // where it goes, the folders that are there spelt as on the disk
    std::string source;     // the file whose bytes it gets; empty: `bytes`, or `pieces`
    std::string bytes;      // its bytes, where it has no source nor pieces
    std::string mode_of;    // the file whose mode bits a new one gets; empty: 0666 (POSIX)
    bool replaces = false;  // quorvel's own earlier file stands there, and is replaced
    // Its bytes, where not empty, these in turn: a large file made of parts
    // held elsewhere (the merged mesh of its blocks), never copied whole.
    // They view what `held` keeps.
    std::vector<std::string_view> pieces;
    std::shared_ptr<const void> held;
};

// A file written, for the record.
struct PlacedFile {
    std::string path;
    std::string sha256;
    FileIdentity identity;
    bool replaced;
};

class PlacedFiles {
public:
    PlacedFiles() = default;
    // Unless kept, takes back what it placed (take_back), telling no one.
    ~PlacedFiles();
    PlacedFiles(const PlacedFiles&) = delete;
    PlacedFiles& operator=(const PlacedFiles&) = delete;

    // Writes `files`, making the folders they need: each to a temporary file
    // beside its place, then all synced, then each put in place (a new file
    // only where its name still names nothing, a replaced one only where it
    // is still the file that was there), then each folder synced once. A
    // file of a source is hashed as it is copied.
    // @return false, with `fault` set to the file that failed and why, where
    // any of them could not be written: the files not yet in place are gone
    // then, and what was put in place is the caller's to take back.
    bool place(const std::vector<FileToPlace>& files, FileFault& fault);

    // The files placed so far, in the order given.
    [[nodiscard]] const std::vector<PlacedFile>& placed() const { return placed_; }

    // What was placed stays.
    void keep() { kept_ = true; }

    // Removes each new file placed where its name still names it, then each
    // folder made, the deepest first, where it is empty; a replaced file
    // keeps its new content, its original's current bytes. A file that
    // another program put at a name meanwhile is left, and entered in
    // `left` with why.
    void take_back(std::vector<FileFault>& left);

private:
    // Makes the folders above `file` that are not there, each entered in
    // `folders_`.
    bool make_folders_for(const std::filesystem::path& file, FileFault& fault);
    // Writes `file` to a temporary file beside its place, finished but not
    // in place, its bytes added to `hash` by the time `jobs` have all been
    // waited for.
    // @return the file; null, with `fault` set, where it could not be made.
    std::unique_ptr<ReplacementFile> write_one(const FileToPlace& file, Sha256& hash,
                                               HashJobs& jobs, FileFault& fault);
    // Places `files` from `begin` to `end` as above.
    bool place_batch(const std::vector<FileToPlace>& files, std::size_t begin, std::size_t end,
                     FileFault& fault);

    std::vector<PlacedFile> placed_;
    std::vector<std::filesystem::path> folders_;
    std::filesystem::path last_folder_;  // there at the last file's write
    // The two pieces that a copy of a large file reads into in turn, made at
    // the first such copy; the bytes that the hashes of whole files were
    // worked out from, for the next.
    std::vector<char> pieces_[2];
    std::vector<std::vector<char>> spare_bytes_;
    bool kept_ = false;
};

#endif  // QUORVEL_SHAPEDATA_PLACED_FILES_H
