// Writing the files beside a project as one batch, and taking them back.
#include "placed_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <deque>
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

// The bytes a copy of a large file reads at once; a piece this long is
// hashed on a thread of its own while it is written.
constexpr std::size_t piece_size = std::size_t{1} << 20U;

// A file up to this long is read whole and hashed on a thread while the next
// ones are copied; a longer one is copied piece by piece.
constexpr std::uint64_t whole_file_limit = std::uint64_t{4} << 20U;

}  // namespace

// The hashes of whole files, worked out on threads of their own, a few at
// once, while the next files are copied. A job hashes the files it holds in
// turn; small files share one, so that a thread's start costs little beside
// their hashes. The hashes and any bytes held outside a job must stay until
// wait_all() has returned or the jobs are gone.
class HashJobs {
public:
    // The jobs' bytes are taken from `spare` and given back to it, so that
    // the memory of one batch's jobs serves the next: memory new to the
    // process costs a fault of each page at its first use.
    explicit HashJobs(std::vector<std::vector<char>>& spare) : spare_(spare) {}

    // Waits for the jobs that run.
    ~HashJobs() {
        for (Job& job : jobs_) {
            if (job.call) {
                (void)job.call->wait();
            }
            give_back(job.bytes);
        }
    }

    HashJobs(const HashJobs&) = delete;
    HashJobs& operator=(const HashJobs&) = delete;

    // The bytes of the job being filled, where a file is read at their end.
    std::vector<char>& filling() {
        if (jobs_.size() == running_) {
            Job& job = jobs_.emplace_back();
            if (!spare_.empty()) {
                job.bytes = std::move(spare_.back());
                spare_.pop_back();
            }
            // Room for the small files it takes and the one that fills it,
            // so that they are not moved as it grows.
            job.bytes.reserve(2 * job_size);
        }
        return jobs_.back().bytes;
    }

    // The bytes of `filling()` from `at` to its end are a whole file's, to
    // be added to `hash`.
    void add_read(Sha256& hash, std::size_t at) {
        const std::vector<char>& bytes = filling();
        jobs_.back().items.push_back(Item{&hash, nullptr, at, bytes.size() - at});
        start_when_full();
    }

    // `pieces`, held by the caller, are a whole file's bytes in turn; one
    // job hashes them all, in order.
    void add_held(Sha256& hash, const std::vector<std::string_view>& pieces) {
        (void)filling();
        Job& job = jobs_.back();
        for (const std::string_view piece : pieces) {
            job.items.push_back(Item{&hash, piece.data(), 0, piece.size()});
            job.held_size += piece.size();
        }
        start_when_full();
    }

    // Starts the job being filled, however little it holds.
    void start_all() {
        if (jobs_.size() > running_) {
            start_last();
        }
    }

    // Returns once every file given has been hashed.
    void wait_all() {
        start_all();
        while (!jobs_.empty()) {
            finish_oldest();
        }
    }

private:
    struct Item {
        Sha256* hash;
        const char* held;  // null: the bytes are the job's, from `at`
        std::size_t at;
        std::size_t size;
    };

    struct Job {
        std::vector<char> bytes;
        std::vector<Item> items;
        std::size_t held_size = 0;
        std::optional<ConcurrentCall> call;

        void operator()() {
            for (const Item& item : items) {
                item.hash->add(item.held != nullptr ? item.held : bytes.data() + item.at,
                               item.size);
            }
        }
    };

    // A job is started once it holds this many bytes; this many jobs run at
    // once at most, each holding up to a whole file beyond it.
    static constexpr std::size_t job_size = piece_size;
    static constexpr std::size_t most_running = 3;

    void start_when_full() {
        const Job& job = jobs_.back();
        if (job.bytes.size() + job.held_size >= job_size) {
            start_last();
        }
    }

    void give_back(std::vector<char>& bytes) {
        bytes.clear();
        spare_.push_back(std::move(bytes));
    }

    void finish_oldest() {
        Job& oldest = jobs_.front();
        (void)oldest.call->wait();  // adding to a hash throws nothing
        give_back(oldest.bytes);
        jobs_.pop_front();
        --running_;
    }

    void start_last() {
        if (running_ == most_running) {
            finish_oldest();
        }
        Job& job = jobs_.back();
        job.call.emplace(job);
        ++running_;
    }

    std::vector<std::vector<char>>& spare_;
    std::deque<Job> jobs_;  // the running ones, oldest first, then the one being filled
    std::size_t running_ = 0;
};

namespace {

// Writes `size` bytes of `data` to `stream`.
bool write_bytes(std::FILE* stream, const char* data, std::size_t size) {
    errno = 0;
    return std::fwrite(data, 1, size, stream) == size;
}

// Reads the rest of `source` to the end of `bytes`, which has room for what
// its size said, and more where it has grown since.
// @return false, with `error` set, where a read failed.
bool read_rest(std::FILE* source, std::vector<char>& bytes, std::size_t at, int& error) {
    std::size_t end = at;
    for (;;) {
        if (end == bytes.size()) {
            bytes.resize(bytes.size() + piece_size);
        }
        const std::size_t room = bytes.size() - end;
        const std::size_t got = read_chunk(source, bytes.data() + end, room, error);
        end += got;
        if (got < room || error != 0) {
            bytes.resize(end);
            return error == 0;
        }
    }
}

// Copies `source`, a large file, to `stream` piece by piece into `pieces`
// in turn, the hash of each piece worked out on a thread while it is written
// and the next is read: the hash costs little more than the copy.
// @return false, with `fault` set to the file whose read or write failed.
bool copy_in_pieces(const FileToPlace& file, std::FILE* source, std::FILE* stream, Sha256& hash,
                    std::vector<char> (&pieces)[2], FileFault& fault) {
    for (std::vector<char>& piece : pieces) {
        piece.resize(piece_size);
    }
    int read_error = 0;
    std::size_t got = read_chunk(source, pieces[0].data(), piece_size, read_error);
    for (std::size_t at = 0; got > 0; at ^= 1U) {
        const char* bytes = pieces[at].data();
        auto hash_piece = [&hash, bytes, got] { hash.add(bytes, got); };
        ConcurrentCall hashing(hash_piece);
        const bool written = write_bytes(stream, bytes, got);
        const int write_error = errno != 0 ? errno : EIO;
        std::size_t next = 0;
        if (written && got == piece_size) {
            next = read_chunk(source, pieces[at ^ 1U].data(), piece_size, read_error);
        }
        (void)hashing.wait();  // adding to a hash throws nothing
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

// Writes the bytes of `file` to `stream`, to be added to `hash` by `jobs`
// or, for a large copy, before it returns.
// @return false, with `fault` set to the file whose read or write failed.
bool write_content(const FileToPlace& file, std::FILE* stream, Sha256& hash, HashJobs& jobs,
                   std::vector<char> (&pieces)[2], FileFault& fault) {
    if (file.source.empty()) {
        const std::vector<std::string_view> held =
            file.pieces.empty() ? std::vector<std::string_view>{file.bytes} : file.pieces;
        // Bytes in memory are hashed while they are written.
        jobs.add_held(hash, held);
        const bool written =
            std::all_of(held.begin(), held.end(), [stream](std::string_view piece) {
                return write_bytes(stream, piece.data(), piece.size());
            });
        if (!written) {
            fault = {file.path, Reason::system(error_text(errno != 0 ? errno : EIO))};
        }
        return written;
    }
    // Unbuffered too: each read goes straight into the bytes kept.
    errno = 0;
    const ReadingStream source(open_for_reading(file.source.c_str()));
    if (!source || std::setvbuf(source.get(), nullptr, _IONBF, 0) != 0) {
        fault = {file.source, Reason::system(error_text(errno != 0 ? errno : EIO))};
        return false;
    }
    const std::optional<std::uint64_t> size = regular_file_size(source.get());
    if (!size || *size > whole_file_limit) {
        return copy_in_pieces(file, source.get(), stream, hash, pieces, fault);
    }
    std::vector<char>& bytes = jobs.filling();
    const std::size_t at = bytes.size();
    // One byte more than the size: a file that has grown is read to its end.
    bytes.resize(at + static_cast<std::size_t>(*size) + 1);
    int read_error = 0;
    if (!read_rest(source.get(), bytes, at, read_error)) {
        bytes.resize(at);
        fault = {file.source, Reason::system(error_text(read_error))};
        return false;
    }
    if (!write_bytes(stream, bytes.data() + at, bytes.size() - at)) {
        fault = {file.path, Reason::system(error_text(errno != 0 ? errno : EIO))};
        bytes.resize(at);
        return false;
    }
    jobs.add_read(hash, at);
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
    // Most files go where the one before went: that folder is not looked
    // for again (a folder taken away since fails the file's open).
    if (!file.parent_path().empty() && file.parent_path() == last_folder_) {
        return true;
    }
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
    last_folder_ = file.parent_path();
    return true;
}

std::unique_ptr<ReplacementFile> PlacedFiles::write_one(const FileToPlace& file, Sha256& hash,
                                                        HashJobs& jobs, FileFault& fault) {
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
    // file for one that replaces quorvel's own (never a device or a pipe,
    // which would be written into).
    if (kind == ReplacementFile::Kind::device ||
        (kind == ReplacementFile::Kind::existing_file && !file.replaces)) {
        fault = {file.path, Reason{Reason::Kind::appeared_meanwhile, 0, 0, {}}};
        return nullptr;
    }
    std::FILE* stream = target->create();
    // Unbuffered: the content is written in a few large parts, each with one
    // call of the system; the many pieces of a mesh, some small, through the
    // stream's buffer.
    if (stream == nullptr || !write_in_binary_mode(stream) ||
        (file.pieces.empty() && std::setvbuf(stream, nullptr, _IONBF, 0) != 0)) {
        fault = {file.path, Reason::system(target->error())};
        return nullptr;
    }
    if (!write_content(file, stream, hash, jobs, pieces_, fault)) {
        return nullptr;
    }
    if (!target->finish(ReplacementFile::Sync::with_the_others)) {
        fault = {file.path, Reason::system(target->error())};
        return nullptr;
    }
    return target;
}

bool PlacedFiles::place_batch(const std::vector<FileToPlace>& files, std::size_t begin,
                              std::size_t end, FileFault& fault) {
    std::vector<std::unique_ptr<ReplacementFile>> written;
    // One a file; the jobs, which add to them, go first.
    std::deque<Sha256> hashes;
    HashJobs jobs(spare_bytes_);
    for (std::size_t at = begin; at < end; ++at) {
        std::unique_ptr<ReplacementFile> target =
            write_one(files[at], hashes.emplace_back(), jobs, fault);
        if (!target) {
            return false;
        }
        written.push_back(std::move(target));
    }
    // Every file on the disk before any takes its name: a power loss leaves
    // each whole or absent. The hashes are worked out meanwhile.
    jobs.start_all();
    std::set<std::string> folders;
    for (std::size_t at = 0; at < written.size(); ++at) {
        if (folders.insert(folder_of(files[begin + at].path)).second &&
            !written[at]->sync_file_system()) {
            fault = {files[begin + at].path, Reason::system(written[at]->error())};
            return false;
        }
    }
    jobs.wait_all();
    for (std::size_t at = 0; at < written.size(); ++at) {
        const FileToPlace& file = files[begin + at];
        const bool replaced = written[at]->kind() == ReplacementFile::Kind::existing_file;
        if (!written[at]->put_in_place()) {
            fault = {file.path, Reason::system(written[at]->error())};
            return false;
        }
        placed_.push_back(
            PlacedFile{file.path, hashes[at].hex_digest(), written[at]->identity(), replaced});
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
    last_folder_.clear();
}
