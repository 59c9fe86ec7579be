// Replacing a file only with a complete one: the steps of a save, the same
// on every system, over the calls of replace_system.h.
#include "replace_file.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "pending_files.h"
#include "replace_system.h"
#include "temporary_name.h"

namespace sys = replace_system;
using Kind = ReplacementFile::Kind;

std::string error_text(int error) { return std::strerror(error); }

namespace {

const char* const changed_during_the_save = "another program changed the file during the save";
const char* const created_already = "the new content was made already";
const char* const finished_already = "the new content was finished already";
const char* const not_finished = "the new content was not finished";
const char* const another_file_at_the_name = "another file has taken the name";

// Ends the writing of `stream`: checks its error flag, flushes it, syncs it
// to the disk where `sync` says so, sets `identity` (where not null) to the
// file's, and closes it; `stream` is null after.
// @return true; false, with `error` set to why, where any of that failed or
// there is no stream (then `error` keeps why none was made, where it says).
bool finish_writing(std::FILE*& stream, bool sync, FileIdentity* identity, std::string& error) {
    if (stream == nullptr) {  // none was made: error tells why
        if (error.empty()) {
            error = error_text(EBADF);
        }
        return false;
    }
    int failure = std::ferror(stream) != 0 ? EIO : 0;
    if (std::fflush(stream) != 0 && failure == 0) {
        failure = errno;
    }
    // Synced, so that a power loss cannot leave a renamed file without its
    // content.
    if (sync && !sys::sync_to_disk(stream) && failure == 0) {
        failure = errno;
    }
    // Asked before the close, of the file itself: by its name it could be
    // another program's.
    if (identity != nullptr && !sys::identity_of(stream, *identity) && failure == 0) {
        failure = errno;
    }
    if (std::fclose(stream) != 0 && failure == 0) {
        failure = errno;
    }
    stream = nullptr;
    if (failure != 0) {
        error = error_text(failure);
        return false;
    }
    return true;
}

}  // namespace

struct ReplacementFile::State {
    Kind kind = Kind::refused;
    std::string error;
    // What the path named, with the lock held on it.
    sys::TargetPtr target;
    // The temporary file's name in the target's folder, while it exists.
    sys::NativeString temporary;
    std::FILE* stream = nullptr;
    int writable = -1;          // may_write(), once asked: 0 or 1
    bool stream_given = false;  // by create()
    bool finished = false;      // by finish(): the stream is closed
    bool in_place = false;      // by put_in_place()
    FileIdentity identity;      // of the temporary file, once finished

    ~State() {
        if (stream != nullptr) {
            // A file closed here is not committed: its content is thrown away.
            (void)std::fclose(stream);
        }
        remove_temporary();
    }

    // Every path that does not commit ends here, the destructor's included.
    void remove_temporary() {
        if (!temporary.empty()) {
            pending_files::Hold held;
            sys::remove_temporary(*target, temporary);
            forget_temporary();
        }
    }

    // With a Hold.
    void forget_temporary() {
        sys::NativeString storage;
        pending_files::remove(sys::pending_location(*target, temporary, storage));
        temporary.clear();
    }

    void refuse(const std::string& reason) {
        kind = Kind::refused;
        error = reason;
        target.reset();
    }

    // Makes the temporary file, exclusively and entered in the table of
    // pending files from its first moment: an end from outside between the
    // two would leave it behind.
    sys::Created make_temporary(const sys::NativeString& name, sys::OwnedHandle& file) {
        pending_files::Hold held;
        const sys::Created created = sys::create_exclusively(*target, kind, name, file, error);
        if (created != sys::Created::made) {
            return created;
        }
        sys::NativeString storage;
        if (!pending_files::add(sys::pending_location(*target, name, storage))) {
            file.reset();
            sys::remove_temporary(*target, name);
            error = error_text(ENAMETOOLONG);
            return sys::Created::failed;
        }
        temporary = name;
        return created;
    }
};

ReplacementFile::ReplacementFile(const char* path, const std::function<void()>& before_waiting)
    : ReplacementFile(path, Options{}, before_waiting) {}

ReplacementFile::ReplacementFile(const char* path, const Options& options,
                                 const std::function<void()>& before_waiting)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    bool told = false;
    // The path is opened again only where another program changed what it
    // names between the open and the lock, a previous run among them.
    for (int attempt = 0; attempt < 100; ++attempt) {
        sys::Opening opening = sys::open_target(path, options);
        if (opening.changed) {
            continue;
        }
        state.kind = opening.kind;
        state.error = opening.error;
        if (opening.kind != Kind::existing_file && opening.kind != Kind::new_file) {
            state.target = std::move(opening.target);
            return;
        }
        bool kept_the_file = true;
        if (options.lock) {
            kept_the_file = sys::lock(*opening.target, state.target, before_waiting, told);
        }
        state.target = std::move(opening.target);
        if (kept_the_file && sys::still_names_what_was_opened(*state.target, state.kind)) {
            return;
        }
    }
    state.refuse("the file kept being replaced by another program");
}

ReplacementFile::~ReplacementFile() = default;

ReplacementFile::Kind ReplacementFile::kind() const { return state_->kind; }

const std::string& ReplacementFile::error() const { return state_->error; }

std::FILE* ReplacementFile::read_existing() {
    State& state = *state_;
    if (state.kind != Kind::existing_file) {
        state.error = error_text(ENOENT);
        return nullptr;
    }
    return sys::read_existing(*state.target, state.error);
}

bool ReplacementFile::may_write() {
    State& state = *state_;
    if (state.kind == Kind::refused || state.kind == Kind::unreadable) {
        return false;
    }
    if (state.writable < 0) {
        state.writable = sys::may_write(*state.target, state.kind, state.error) ? 1 : 0;
    }
    return state.writable == 1;
}

std::FILE* ReplacementFile::create() {
    State& state = *state_;
    // A second temporary file would take the first one's place in the
    // state, and the first would stay behind; and after a commit the target
    // is the file that the commit replaced.
    if (state.stream_given) {
        state.error = created_already;
        return nullptr;
    }
    if (!may_write()) {
        return nullptr;
    }
    if (state.kind == Kind::device) {
        state.stream = sys::open_device(*state.target, state.error);
        state.stream_given = state.stream != nullptr;
        return state.stream;
    }
    // The old file's name, cut short where the folder takes no longer name.
    const sys::NativeString& name = sys::target_name(*state.target);
    const std::size_t longest = sys::longest_name(*state.target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        sys::OwnedHandle file;
        switch (state.make_temporary(temporary_name(name, longest, name_generator()()), file)) {
            case sys::Created::name_taken:
                continue;
            case sys::Created::failed:
                return nullptr;
            case sys::Created::made:
                break;
        }
        if (sys::copy_access(*state.target, state.kind, file.get(), state.error)) {
            state.stream = sys::stream_of(file, state.error);
        }
        if (state.stream == nullptr) {
            file.reset();
            state.remove_temporary();
        }
        state.stream_given = state.stream != nullptr;
        return state.stream;
    }
    state.error = error_text(EEXIST);
    return nullptr;
}

bool ReplacementFile::commit() {
    if (!finish(Sync::now) || !put_in_place()) {
        return false;
    }
    sync_folder();
    return true;
}

bool ReplacementFile::finish(Sync sync) {
    State& state = *state_;
    if (state.finished) {
        state.error = finished_already;
        return false;
    }
    // A device is written directly: nothing of it is synced or put in place.
    const bool own_file = !state.temporary.empty();
    const bool sync_now = own_file && (sync == Sync::now || !sys::syncs_whole_file_systems());
    if (!finish_writing(state.stream, sync_now, own_file ? &state.identity : nullptr,
                        state.error)) {
        return false;
    }
    if (own_file && !sync_now) {
        sys::await_file_system_sync(*state.target);
    }
    state.finished = true;
    return true;
}

bool ReplacementFile::sync_file_system() {
    State& state = *state_;
    return state.temporary.empty() || sys::sync_file_system(*state.target, state.error);
}

bool ReplacementFile::put_in_place() {
    State& state = *state_;
    if (state.in_place) {
        return true;
    }
    if (!state.finished) {
        state.error = not_finished;
        return false;
    }
    if (state.kind == Kind::device) {
        state.in_place = true;
        return true;
    }
    // A file that finish() left unsynced is never renamed before it is on the
    // disk, whether or not the caller synced its file system.
    if (!sys::sync_file_system(*state.target, state.error)) {
        return false;
    }
    // The lock keeps other runs out, but not other programs.
    if (!sys::still_names_what_was_opened(*state.target, state.kind)) {
        state.error = changed_during_the_save;
        return false;
    }
    {
        pending_files::Hold held;
        if (!sys::replace(*state.target, state.kind, state.temporary, state.error)) {
            return false;
        }
        // From here on the file is whole, the new one: an end from outside
        // leaves it so.
        state.forget_temporary();
    }
    state.in_place = true;
    return true;
}

void ReplacementFile::sync_folder() {
    const State& state = *state_;
    if (state.in_place && state.kind != Kind::device) {
        sys::sync_folder(*state.target);
    }
}

FileIdentity ReplacementFile::identity() const {
    return state_->in_place ? state_->identity : FileIdentity{};
}

bool remove_if_still(const char* path, const FileIdentity& identity, std::string& error) {
    switch (sys::remove_if_same(path, identity, error)) {
        case sys::Removal::gone:
            return true;
        case sys::Removal::another_file:
            error = another_file_at_the_name;
            return false;
        case sys::Removal::failed:
            break;
    }
    return false;
}

struct FolderLock::State {
    sys::FolderTurnPtr turn;
};

FolderLock::FolderLock(const char* folder, const std::function<void()>& before_waiting)
    : state_(std::make_unique<State>()) {
    state_->turn = sys::take_folder_turn(folder, before_waiting);
}

FolderLock::~FolderLock() = default;
