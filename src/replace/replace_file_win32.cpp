// Replacing a file only with a complete one, on Windows: the file is opened
// once, runs that write it take turns through a mutex named after it, and a
// temporary file beside it, with the old file's access control list from
// its creation, is flushed to the disk and put in its place by ReplaceFileW,
// which keeps the old file's ACL, attributes and streams.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numeric>
#include <random>
#include <string>

#include "replace_file.h"
#include "replace_file_shared.h"

namespace fs = std::filesystem;

namespace {

// From this length on a path gets the long form (\\?\), which the file
// calls take whatever the system's limit: the temporary file's name is 21
// characters longer than the file's.
constexpr std::size_t long_path_from = 200;

// The longest name of a file, in UTF-16 units.
constexpr std::size_t longest_name = 255;

std::wstring wide_from(const char* text, UINT code_page) {
    const int length = MultiByteToWideChar(code_page, 0, text, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}

// `path` in the long form: whole, with \\?\ (\\?\UNC\ for a share) in front.
std::wstring long_form(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        return path;
    }
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

// A Windows error in the words of the C library where it has them, so that
// the common reasons read as they do on other systems; else the system's.
std::string windows_error_text(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return error_text(ENOENT);
        case ERROR_ACCESS_DENIED:
            return error_text(EACCES);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return error_text(ENOSPC);
        case ERROR_WRITE_PROTECT:
            return error_text(EROFS);
        case ERROR_FILENAME_EXCED_RANGE:
            return error_text(ENAMETOOLONG);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return error_text(EEXIST);
        case ERROR_DIRECTORY:
            return error_text(ENOTDIR);
        default:
            break;
    }
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words =
        length > 0 ? std::string(text, length) : "Windows error " + std::to_string(error);
    LocalFree(text);
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ')) {
        words.pop_back();
    }
    return words;
}

void close_handle(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
        CloseHandle(handle);
    }
    handle = INVALID_HANDLE_VALUE;
}

// Whether `path` names a device (NUL, CON, COM1) or a pipe: Windows reports
// no file type for these through the file-status calls. Asked through a
// handle that may neither read nor write.
bool is_device_or_pipe(const std::wstring& path) {
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// The path of the file or folder open as `handle`, every link on the way
// followed, in the long form; empty where the system does not tell.
std::wstring final_path(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    // Asked again with the room it says it needs: some systems count the
    // terminating zero in that, some do not.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return long_form(path);
        }
        path.assign(static_cast<std::size_t>(length) + 1, L'\0');
    }
    return {};
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Opens `path` to read it, sharing it with every other program.
HANDLE open_to_read(const std::wstring& path, DWORD access) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// ---- Cleaning up on Ctrl-C, Ctrl-Break and a closed console ----------------

// Each entry a temporary file that is being written; the lock is held while
// one is made, renamed or removed, and by the console's handler, which runs
// on a thread of its own.
SRWLOCK pending_lock = SRWLOCK_INIT;
std::wstring* pending_temporaries[8] = {};
bool handler_installed = false;

BOOL WINAPI remove_temporaries(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
        event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        AcquireSRWLockExclusive(&pending_lock);
        for (std::wstring* temporary : pending_temporaries) {
            if (temporary != nullptr) {
                // Shared for deletion: gone once the process's handle closes.
                DeleteFileW(temporary->c_str());
            }
        }
        ReleaseSRWLockExclusive(&pending_lock);
    }
    return FALSE;  // the process ends as it would have
}

// With the lock held.
void add_pending(std::wstring* temporary) {
    if (!handler_installed) {
        handler_installed = SetConsoleCtrlHandler(remove_temporaries, TRUE) != 0;
    }
    std::wstring** free =
        std::find(std::begin(pending_temporaries), std::end(pending_temporaries), nullptr);
    if (free != std::end(pending_temporaries)) {
        *free = temporary;
    }
}

// With the lock held.
void remove_pending(const std::wstring* temporary) {
    for (std::wstring*& slot : pending_temporaries) {
        if (slot == temporary) {
            slot = nullptr;
        }
    }
}

class PendingHeld {
public:
    PendingHeld() { AcquireSRWLockExclusive(&pending_lock); }
    ~PendingHeld() { ReleaseSRWLockExclusive(&pending_lock); }
    PendingHeld(const PendingHeld&) = delete;
    PendingHeld& operator=(const PendingHeld&) = delete;
};

// Calls `step` until it succeeds, or for about a second while it fails as a
// file that another program (a virus scanner, a file indexer) holds for a
// moment makes it fail.
template <typename Step>
bool retried(Step step, DWORD& error) {
    for (int attempt = 0;; ++attempt) {
        if (step()) {
            return true;
        }
        error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                          error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
        if (!held || attempt == 20) {
            return false;
        }
        Sleep(50);
    }
}

std::uint64_t next_random() {
    static std::mt19937_64 random = [] {
        std::random_device entropy;
        return std::mt19937_64((std::uint64_t{entropy()} << 32U) ^ entropy());
    }();
    return random();
}

}  // namespace

fs::path native_path(const char* path) {
    // CP_ACP is the code page of fopen's narrow names, whatever it is.
    std::wstring wide = wide_from(path, CP_ACP);
    if (wide.size() >= long_path_from) {
        wide = long_form(wide);
    }
    return fs::path(wide);
}

std::FILE* open_for_reading(const char* path) {
    const fs::path native = native_path(path);
    std::FILE* file = _wfopen(native.c_str(), L"rb");
    if (file == nullptr && errno == EACCES) {
        // Windows opens no folder as a file, and says so as of a file that
        // may not be read.
        const DWORD attributes = GetFileAttributesW(native.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
        }
    }
    return file;
}

bool sync_to_disk(std::FILE* stream) { return _commit(_fileno(stream)) == 0; }

// ---- The file -------------------------------------------------------------

struct ReplacementFile::State {
    Kind kind = Kind::refused;
    std::string error;
    std::wstring path;  // as given, in the system's form
    // The existing file, opened to read; its identity and attributes.
    HANDLE file = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION opened{};
    // Where the file is, or is made: its whole path, in the long form.
    std::wstring target;
    std::wstring folder;
    std::wstring name;
    // The mutex that runs writing `target` take turns by.
    HANDLE turn = nullptr;
    std::wstring temporary;
    std::FILE* stream = nullptr;
    int writable = -1;

    ~State() {
        if (stream != nullptr) {
            (void)std::fclose(stream);
        }
        remove_temporary();
        close_handle(file);
        if (turn != nullptr) {
            ReleaseMutex(turn);
            CloseHandle(turn);
        }
    }

    void remove_temporary() {
        if (!temporary.empty()) {
            PendingHeld held;
            DeleteFileW(temporary.c_str());
            remove_pending(&temporary);
            temporary.clear();
        }
    }

    void refuse(const std::string& reason) {
        kind = Kind::refused;
        error = reason;
        close_handle(file);
    }

    void set_target(const std::wstring& whole) {
        target = whole;
        const std::size_t slash = target.find_last_of(L'\\');
        folder = target.substr(0, slash);
        name = target.substr(slash + 1);
    }

    // Whether the path still names what was opened: the file, or nothing.
    [[nodiscard]] bool name_still_names_it() const {
        HANDLE now = open_to_read(target, 0);
        if (kind == Kind::new_file) {
            const DWORD open_error = GetLastError();
            close_handle(now);
            return now == INVALID_HANDLE_VALUE && open_error == ERROR_FILE_NOT_FOUND;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        const bool same = now != INVALID_HANDLE_VALUE &&
                          GetFileInformationByHandle(now, &information) != 0 &&
                          same_file(information, opened);
        close_handle(now);
        return same;
    }
};

namespace {

using State = ReplacementFile::State;
using Kind = ReplacementFile::Kind;

// Whether a folder on the way to `path` is a file, which Windows reports as a
// path that is not found.
bool through_a_file(const std::wstring& path) {
    for (std::size_t slash = path.find_last_of(L"\\/"); slash != std::wstring::npos && slash > 0;
         slash = path.find_last_of(L"\\/", slash - 1)) {
        const DWORD attributes = GetFileAttributesW(path.substr(0, slash).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        }
    }
    return false;
}

// Opens the path once, following its links, and settles what it names and
// where that is.
void open_target(State& state) {
    if (state.path.empty()) {
        state.refuse(error_text(ENOENT));
        return;
    }
    if (is_device_or_pipe(state.path)) {
        state.kind = Kind::device;
        return;
    }
    state.file = open_to_read(state.path, GENERIC_READ);
    if (state.file == INVALID_HANDLE_VALUE) {
        const DWORD open_error = GetLastError();
        const DWORD attributes = GetFileAttributesW(state.path.c_str());
        if (open_error == ERROR_FILE_NOT_FOUND) {
            // The folder, as the system reaches it, and the name in it.
            const std::wstring whole = long_form(state.path);
            const std::size_t slash = whole.find_last_of(L'\\');
            HANDLE folder = open_to_read(whole.substr(0, slash), 0);
            if (folder == INVALID_HANDLE_VALUE) {
                state.refuse(windows_error_text(GetLastError()));
                return;
            }
            std::wstring reached = final_path(folder);
            close_handle(folder);
            if (reached.empty()) {  // the system does not tell: the folder as named
                reached = whole.substr(0, slash);
            }
            state.set_target(reached + L"\\" + whole.substr(slash + 1));
            state.kind = Kind::new_file;
        } else if (attributes != INVALID_FILE_ATTRIBUTES &&
                   (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                   (open_error == ERROR_ACCESS_DENIED || open_error == ERROR_SHARING_VIOLATION)) {
            state.kind = Kind::unreadable;
            state.error = windows_error_text(open_error);
        } else if (open_error == ERROR_PATH_NOT_FOUND && through_a_file(state.path)) {
            state.refuse(error_text(ENOTDIR));
        } else {
            state.refuse(windows_error_text(open_error));
        }
        return;
    }
    if (GetFileInformationByHandle(state.file, &state.opened) == 0) {
        state.refuse(windows_error_text(GetLastError()));
        return;
    }
    if ((state.opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        state.refuse(error_text(EISDIR));
        return;
    }
    std::wstring reached = final_path(state.file);
    if (reached.empty()) {
        // The system does not tell (Wine, for a long path): the file as
        // named, which the name check before the replacement holds to.
        reached = long_form(state.path);
    }
    state.set_target(reached);
    state.kind = Kind::existing_file;
}

// The name of the mutex for `target`: the same for every spelling of one
// path, as Windows ignores case in a name.
std::wstring turn_name(std::wstring target) {
    if (!target.empty()) {
        CharUpperBuffW(target.data(), static_cast<DWORD>(target.size()));
    }
    // FNV-1a over the UTF-16 units.
    const std::uint64_t hash =
        std::accumulate(target.begin(), target.end(), std::uint64_t{14695981039346656037ULL},
                        [](std::uint64_t sum, wchar_t unit) {
                            return (sum ^ static_cast<std::uint16_t>(unit)) * 1099511628211ULL;
                        });
    std::wstring name = L"Local\\quorvel-output-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += L"0123456789abcdef"[(hash >> static_cast<unsigned>(shift)) & 0xFU];
    }
    return name;
}

// Waits for the turn at `target`, calling `before_waiting` first unless
// `told` says that it was called already.
HANDLE take_turn(const std::wstring& target, const std::function<void()>& before_waiting,
                 bool& told) {
    HANDLE turn = CreateMutexW(nullptr, FALSE, turn_name(target).c_str());
    if (turn == nullptr) {
        return nullptr;  // no such mutex here: written without
    }
    if (WaitForSingleObject(turn, 0) == WAIT_TIMEOUT) {
        if (!told && before_waiting) {
            before_waiting();
            told = true;
        }
        // A run that ended without letting go leaves it abandoned, and it
        // is this run's.
        WaitForSingleObject(turn, INFINITE);
    }
    return turn;
}

// The access control list of the file open as `handle`, for a new file made
// with it: nobody may read the temporary file who could not read the old one.
struct OldSecurity {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_DESCRIPTOR protected_copy{};
    SECURITY_ATTRIBUTES attributes{};

    OldSecurity() = default;
    OldSecurity(const OldSecurity&) = delete;
    OldSecurity& operator=(const OldSecurity&) = delete;
    ~OldSecurity() { LocalFree(descriptor); }

    // @return the attributes to create the file with, or null where the old
    // list cannot be read (the file then gets its folder's, as any new file).
    SECURITY_ATTRIBUTES* of(HANDLE handle) {
        PACL list = nullptr;
        if (GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &list, nullptr, &descriptor) != ERROR_SUCCESS ||
            InitializeSecurityDescriptor(&protected_copy, SECURITY_DESCRIPTOR_REVISION) == 0 ||
            SetSecurityDescriptorDacl(&protected_copy, TRUE, list, FALSE) == 0 ||
            SetSecurityDescriptorControl(&protected_copy, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ==
                0) {
            return nullptr;
        }
        attributes.nLength = sizeof attributes;
        attributes.lpSecurityDescriptor = &protected_copy;
        attributes.bInheritHandle = FALSE;
        return &attributes;
    }
};

}  // namespace

ReplacementFile::ReplacementFile(const char* path, const std::function<void()>& before_waiting)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.path = native_path(path).wstring();
    bool told = false;
    bool without_turns = false;
    std::wstring turn_target;
    // Opened again once the turn is this run's: the run before may have
    // replaced the file, or made it, meanwhile.
    for (int attempt = 0; attempt < 100; ++attempt) {
        state.kind = Kind::refused;
        state.error.clear();
        close_handle(state.file);
        open_target(state);
        if (state.kind != Kind::existing_file && state.kind != Kind::new_file) {
            return;
        }
        if (without_turns || (state.turn != nullptr && state.target == turn_target)) {
            return;
        }
        if (state.turn != nullptr) {  // the path leads elsewhere now
            ReleaseMutex(state.turn);
            CloseHandle(state.turn);
        }
        close_handle(state.file);
        turn_target = state.target;
        state.turn = take_turn(turn_target, before_waiting, told);
        without_turns = state.turn == nullptr;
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
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (DuplicateHandle(GetCurrentProcess(), state.file, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS) == 0) {
        state.error = windows_error_text(GetLastError());
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_BINARY);
    std::FILE* stream = descriptor < 0 ? nullptr : _fdopen(descriptor, "rb");
    if (stream == nullptr) {
        state.error = error_text(errno);
        if (descriptor >= 0) {
            _close(descriptor);
        } else {
            CloseHandle(copy);
        }
    }
    return stream;
}

bool ReplacementFile::may_write() {
    State& state = *state_;
    if (state.kind == Kind::refused || state.kind == Kind::unreadable) {
        return false;
    }
    if (state.kind != Kind::existing_file) {
        return true;
    }
    if (state.writable < 0) {
        // A file marked read-only stays as it is.
        state.writable = (state.opened.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0 ? 1 : 0;
        if (state.writable == 0) {
            state.error = error_text(EACCES);
        }
    }
    return state.writable == 1;
}

std::FILE* ReplacementFile::create() {
    State& state = *state_;
    if (state.stream != nullptr || !may_write()) {
        return nullptr;
    }
    if (state.kind == Kind::device) {
        state.stream = _wfopen(state.path.c_str(), L"w");
        if (state.stream == nullptr) {
            state.error = error_text(errno);
        }
        return state.stream;
    }
    OldSecurity security;
    SECURITY_ATTRIBUTES* attributes =
        state.kind == Kind::existing_file ? security.of(state.file) : nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring temporary =
            state.folder + L"\\" + temporary_name(state.name, longest_name, next_random());
        HANDLE handle = INVALID_HANDLE_VALUE;
        {
            PendingHeld held;
            // Shared for reading (a virus scanner) and deletion (the
            // console's handler), created anew.
            handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, attributes, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                state.temporary = temporary;
                add_pending(&state.temporary);
            }
        }
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD create_error = GetLastError();
            if (create_error == ERROR_FILE_EXISTS || create_error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            state.error = windows_error_text(create_error);
            return nullptr;
        }
        const int descriptor =
            _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
        state.stream = descriptor < 0 ? nullptr : _fdopen(descriptor, "w");
        if (state.stream == nullptr) {
            state.error = error_text(errno);
            if (descriptor >= 0) {
                _close(descriptor);
            } else {
                CloseHandle(handle);
            }
            state.remove_temporary();
        }
        return state.stream;
    }
    state.error = error_text(EEXIST);
    return nullptr;
}

bool ReplacementFile::commit() {
    State& state = *state_;
    if (!finish_writing(state.stream, !state.temporary.empty(), state.error)) {
        return false;
    }
    if (state.kind == Kind::device) {
        return true;
    }
    if (!state.name_still_names_it()) {
        state.error = changed_during_the_save;
        return false;
    }
    PendingHeld held;
    DWORD rename_error = 0;
    bool replaced = false;
    if (state.kind == Kind::new_file) {
        // Never over a file that another program made meanwhile.
        replaced = retried(
            [&] {
                return MoveFileExW(state.temporary.c_str(), state.target.c_str(),
                                   MOVEFILE_WRITE_THROUGH) != 0;
            },
            rename_error);
    } else {
        // ReplaceFileW keeps the old file's ACL, attributes and streams. The
        // hidden and system attributes too, given to the new file first. The
        // old file goes to a backup name for the moment of the swap, so that
        // no failure on the way can leave the path without it.
        const DWORD kept = state.opened.dwFileAttributes &
                           (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept != 0) {
            SetFileAttributesW(state.temporary.c_str(), kept);
        }
        const std::wstring backup =
            state.folder + L"\\" + temporary_name(state.name, longest_name, next_random());
        close_handle(state.file);
        replaced = retried(
            [&] {
                return ReplaceFileW(state.target.c_str(), state.temporary.c_str(), backup.c_str(),
                                    0, nullptr, nullptr) != 0;
            },
            rename_error);
        if (replaced) {
            DWORD ignored = 0;
            (void)retried([&] { return DeleteFileW(backup.c_str()) != 0; }, ignored);
        } else if (rename_error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The old file is under the backup name: it goes back.
            MoveFileExW(backup.c_str(), state.target.c_str(), MOVEFILE_WRITE_THROUGH);
        }
    }
    if (!replaced) {
        state.error = windows_error_text(rename_error);
        return false;
    }
    remove_pending(&state.temporary);
    state.temporary.clear();
    return true;
}
