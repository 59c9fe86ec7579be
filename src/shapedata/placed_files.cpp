// Writing the files beside a project as one batch, and taking them back.
#include "placed_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "project/concurrent_call.h"
#include "replace/pending_files.h"
#include "shapedata/binary_stream.h"
#include "shapedata/sha256.h"

namespace {

// A batch holds this many files open at most (a folder's descriptor each, on
// POSIX systems), well within any system's limit of open files, and each of
// them pending until it is put in place.
constexpr std::size_t batch_size = 256;
static_assert(batch_size < pending_files::capacity,
              "every file of a batch is pending at once, beside a save");

// The bytes a copy reads at once; a piece this long is hashed on a thread of
// its own while it is written.
constexpr std::size_t piece_size = std::size_t{1} << 20U;

// Writes `size` bytes of `data` to `stream`, and adds them to `hash`.
bool write_hashed(std::FILE* stream, const char* data, std::size_t size, Sha256& hash) {
    hash.add(data, size);
    errno = 0;
    return std::fwrite(data, 1, size, stream) == size;
}

// Writes the bytes of `file` to `stream`, hashed into `hash`; a copy is read
// into `pieces` in turn.
// @return false, with `fault` set to the file whose read or write failed.
bool write_content(const FileToPlace& file, std::FILE* stream, Sha256& hash,
                   std::vector<char> (&pieces)[2], FileFault& fault) {
    if (file.source.empty()) {
        if (!write_hashed(stream, file.bytes.data(), file.bytes.size(), hash)) {
            fault = {file.path, Reason::system(error_text(errno != 0 ? errno : EIO))};
            return false;
        }
        return true;
    }
    const ReadingStream source(open_for_reading(file.source.c_str()));
    if (!source) {
        fault = {file.source, Reason::system(error_text(errno))};
        return false;
    }
    // Two pieces: while one is hashed on a thread of its own, it is written
    // and the next is read, so that the hash costs little more than the copy.
    for (std::vector<char>& piece : pieces) {
        piece.resize(piece_size);
    }
    int read_error = 0;
    std::size_t got = read_chunk(source.get(), pieces[0].data(), piece_size, read_error);
    for (std::size_t at = 0; got > 0; at ^= 1U) {
        const char* bytes = pieces[at].data();
        auto hash_piece = [&hash, bytes, got] { hash.add(bytes, got); };
        std::optional<ConcurrentCall> hashing;
        if (got >= piece_size) {
            hashing.emplace(hash_piece);
        } else {
            hash_piece();
        }
        errno = 0;
        const bool written = std::fwrite(bytes, 1, got, stream) == got;
        const int write_error = errno != 0 ? errno : EIO;
        std::size_t next = 0;
        if (written && got == piece_size) {
            next = read_chunk(source.get(), pieces[at ^ 1U].data(), piece_size, read_error);
        }
        if (hashing) {
            (void)hashing->wait();  // adding to a hash throws nothing
        }
        if (!written) {
            fault = {file.path, Reason::system(error_text(write_error))};
            return false;
        }
        got = next;
    }
    if (read_error != 0) {
        fault = {file.source, Reason::system(error_text(read_error))};
        return false;
    }
    return true;
}

// The mode bits that a new file at `file.path` is made with: those of the
// file it is made after, as cp gives them, else 0666. Windows gives a new
// file the folder's access, whatever the mode.
unsigned new_file_mode(const FileToPlace& file) {
#ifndef _WIN32
    struct stat status {};
    if (!file.mode_of.empty() && stat(file.mode_of.c_str(), &status) == 0) {
        return static_cast<unsigned>(status.st_mode) & 0777U;
    }
#else
    (void)file;
#endif
    return 0666;
}

std::string folder_of(const std::string& path) {
    return native_path(path.c_str()).parent_path().u8string();
}

}  // namespace

PlacedFiles::~PlacedFiles() {
    if (!kept_) {
        std::vector<FileFault> left;
        take_back(left);
    }
}

bool PlacedFiles::make_folders_for(const std::filesystem::path& file, FileFault& fault) {
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (std::filesystem::path folder = file.parent_path();
         !folder.empty() &&
         !std::filesystem::exists(std::filesystem::symlink_status(folder, error));
         folder = folder.parent_path()) {
        missing.push_back(folder);
        if (folder == folder.parent_path()) {
            break;
        }
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (!std::filesystem::create_directory(*folder, error)) {
            fault = {folder->u8string(), error ? Reason::system(error.message())
                                               : Reason{Reason::Kind::exists_already, 0, 0, {}}};
            return false;
        }
        folders_.push_back(*folder);
    }
    return true;
}

std::unique_ptr<ReplacementFile> PlacedFiles::write_one(const FileToPlace& file,
                                                        std::string& sha256, FileFault& fault) {
    if (!make_folders_for(native_path(file.path.c_str()), fault)) {
        return nullptr;
    }
    ReplacementFile::Options options;
    options.follow_links = false;
    options.lock = false;
    options.new_file_mode = new_file_mode(file);
    auto target = std::make_unique<ReplacementFile>(file.path.c_str(), options);
    const ReplacementFile::Kind kind = target->kind();
    if (kind == ReplacementFile::Kind::refused || kind == ReplacementFile::Kind::unreadable) {
        fault = {file.path, Reason::system(target->error())};
        return nullptr;
    }
    // What the check found there is still there: nothing for a new file, a
    // file for one that replaces quorvel's own.
    if (kind != ReplacementFile::Kind::new_file && !file.replaces) {
        fault = {file.path, Reason{Reason::Kind::appeared_meanwhile, 0, 0, {}}};
        return nullptr;
    }
    std::FILE* stream = target->create();
    if (stream == nullptr || !write_in_binary_mode(stream)) {
        fault = {file.path, Reason::system(target->error())};
        return nullptr;
    }
    Sha256 hash;
    if (!write_content(file, stream, hash, pieces_, fault)) {
        return nullptr;
    }
    if (!target->finish(ReplacementFile::Sync::with_the_others)) {
        fault = {file.path, Reason::system(target->error())};
        return nullptr;
    }
    sha256 = hash.hex_digest();
    return target;
}

bool PlacedFiles::place_batch(const std::vector<FileToPlace>& files, std::size_t begin,
                              std::size_t end, FileFault& fault) {
    std::vector<std::unique_ptr<ReplacementFile>> written;
    std::vector<std::string> hashes;
    for (std::size_t at = begin; at < end; ++at) {
        std::string sha256;
        std::unique_ptr<ReplacementFile> target = write_one(files[at], sha256, fault);
        if (!target) {
            return false;
        }
        hashes.push_back(std::move(sha256));
        written.push_back(std::move(target));
    }
    // Every file on the disk before any takes its name: a power loss leaves
    // each whole or absent.
    std::set<std::string> folders;
    for (std::size_t at = 0; at < written.size(); ++at) {
        if (folders.insert(folder_of(files[begin + at].path)).second &&
            !written[at]->sync_file_system()) {
            fault = {files[begin + at].path, Reason::system(written[at]->error())};
            return false;
        }
    }
    for (std::size_t at = 0; at < written.size(); ++at) {
        const FileToPlace& file = files[begin + at];
        const bool replaced = written[at]->kind() == ReplacementFile::Kind::existing_file;
        if (!written[at]->put_in_place()) {
            fault = {file.path, Reason::system(written[at]->error())};
            return false;
        }
        placed_.push_back(PlacedFile{file.path, hashes[at], written[at]->identity(), replaced});
    }
    folders.clear();
    for (std::size_t at = 0; at < written.size(); ++at) {
        if (folders.insert(folder_of(files[begin + at].path)).second) {
            written[at]->sync_folder();
        }
    }
    return true;
}

bool PlacedFiles::place(const std::vector<FileToPlace>& files, FileFault& fault) {
    for (std::size_t begin = 0; begin < files.size(); begin += batch_size) {
        if (!place_batch(files, begin, std::min(files.size(), begin + batch_size), fault)) {
            return false;
        }
    }
    return true;
}

void PlacedFiles::take_back(std::vector<FileFault>& left) {
    for (auto file = placed_.rbegin(); file != placed_.rend(); ++file) {
        std::string error;
        if (!file->replaced && !remove_if_still(file->path.c_str(), file->identity, error)) {
            left.push_back(FileFault{file->path, Reason::system(error)});
        }
    }
    placed_.clear();
    std::error_code error;
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
        std::filesystem::remove(*folder, error);  // only where it is empty
    }
    folders_.clear();
}
