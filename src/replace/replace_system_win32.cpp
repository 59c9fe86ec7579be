// The calls of a save on Windows: the file is opened once, runs that write
// it take turns through a mutex named after it, and a temporary file beside
// it, with the old file's access control list from its creation, is flushed
// to the disk and put in its place by ReplaceFileW, which keeps the old
// file's ACL, attributes and streams.
#ifndef _WIN32
#error "the Windows calls: other systems compile the _posix source instead"
#endif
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

#include <cerrno>
#include <cstdint>
#include <numeric>
#include <string>

#include "replace_system.h"
#include "temporary_name.h"

namespace fs = std::filesystem;

#ifndef ERROR_STOPPED_ON_SYMLINK
#define ERROR_STOPPED_ON_SYMLINK 681L
#endif

namespace {

// The longest path that the plain form takes, the terminating zero left out.
constexpr std::size_t longest_plain_path = MAX_PATH - 1;

// The longest name of a file, in UTF-16 units.
constexpr std::size_t longest_name_units = 255;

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

// `path` made whole against the current folder, as the system makes it.
std::wstring full_path(const std::wstring& path) {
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
    return full;
}

bool in_long_form(const std::wstring& path) { return path.rfind(L"\\\\?\\", 0) == 0; }

// `path` in the long form: whole, with \\?\ (\\?\UNC\ for a share) in front.
std::wstring long_form(const std::wstring& path) {
    if (in_long_form(path) || path.rfind(L"\\\\.\\", 0) == 0) {
        return path;
    }
    const std::wstring full = full_path(path);
    if (full.rfind(L"\\\\.\\", 0) == 0) {  // a device: no long form
        return full;
    }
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

// Calls `step` until it succeeds, or for about a second while it fails as a
// file that another program (a virus scanner, a file indexer, an editor that
// shares nothing) holds for a moment makes it fail.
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

}  // namespace

fs::path native_path(const char* path) {
    // CP_ACP is the code page of fopen's narrow names, whatever it is.
    std::wstring wide = wide_from(path, CP_ACP);
    // The long form wherever the temporary file's path beside it would not
    // fit the plain form: counted on the whole path, as the system makes a
    // relative one whole.
    if (!wide.empty() && full_path(wide).size() + temporary_suffix_length > longest_plain_path) {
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

std::optional<std::uint64_t> regular_file_size(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    LARGE_INTEGER size{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        GetFileSizeEx(handle, &size) == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

namespace replace_system {

using Kind = ReplacementFile::Kind;

NativeHandle no_handle() { return INVALID_HANDLE_VALUE; }
// cppcheck-suppress constParameter
bool is_open(NativeHandle handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
void close_native(NativeHandle handle) { CloseHandle(handle); }

// A mutex held by this thread, let go when it goes.
class HeldMutex {
public:
    HeldMutex() = default;
    explicit HeldMutex(HANDLE mutex) : mutex_(mutex) {}
    ~HeldMutex() {
        if (mutex_ != nullptr) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
    }
    HeldMutex(const HeldMutex&) = delete;
    HeldMutex& operator=(const HeldMutex&) = delete;
    HeldMutex& operator=(HeldMutex&& other) noexcept {
        std::swap(mutex_, other.mutex_);
        return *this;
    }

private:
    HANDLE mutex_ = nullptr;
};

struct Target {
    std::wstring path;  // as given, in the system's form
    // The existing file, opened to read; its identity and attributes.
    OwnedHandle file;
    BY_HANDLE_FILE_INFORMATION opened{};
    // Where the file is, or is made: its whole path, in the long form.
    std::wstring whole;
    std::wstring folder;
    std::wstring name;
    bool follow_links = true;
    // The turn of the runs that write `whole`.
    HeldMutex turn;
};

void TargetDeleter::operator()(Target* target) const { delete target; }

ReplaceCall replace_call = [](const wchar_t* replaced, const wchar_t* replacement,
                              const wchar_t* backup) {
    return ReplaceFileW(replaced, replacement, backup, 0, nullptr, nullptr) != 0;
};

CreateCall create_call = [](const wchar_t* path, unsigned long access, unsigned long sharing,
                            void* security, unsigned long disposition,
                            unsigned long attributes) -> void* {
    return CreateFileW(path, access, sharing, static_cast<SECURITY_ATTRIBUTES*>(security),
                       disposition, attributes, nullptr);
};

MoveCall move_call = [](const wchar_t* from, const wchar_t* to, unsigned long flags) {
    return MoveFileExW(from, to, flags) != 0;
};

SecurityCall security_call = [](void* file, void** descriptor) -> unsigned long {
    return GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                           nullptr, nullptr, descriptor);
};

namespace {

// Whether `path` names a device (NUL, CON, COM1) or a pipe: Windows reports
// no file type for these through the file-status calls. Asked through a
// handle that may neither read nor write.
bool is_device_or_pipe(const std::wstring& path) {
    OwnedHandle handle(CreateFileW(path.c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (!handle.valid()) {
        return false;
    }
    const DWORD type = GetFileType(handle.get());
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

FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& information) {
    return {information.dwVolumeSerialNumber,
            (static_cast<unsigned long long>(information.nFileIndexHigh) << 32U) |
                information.nFileIndexLow,
            (static_cast<unsigned long long>(information.ftLastWriteTime.dwHighDateTime) << 32U) |
                information.ftLastWriteTime.dwLowDateTime};
}

// Opens `path` to read it, sharing it with every other program; `flags`
// add to FILE_FLAG_BACKUP_SEMANTICS, which opens a folder too.
HANDLE open_to_read(const std::wstring& path, DWORD access, DWORD flags = 0) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The flag that opens a link itself where links are not followed.
DWORD link_flag(bool follow_links) { return follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT; }

// Whether the file open as `handle`, opened as itself
// (FILE_FLAG_OPEN_REPARSE_POINT), is a link: a reparse point that stands
// for another name (a symbolic link, a junction), not one that a driver
// keeps the file's content in.
bool is_link(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO information{};
    return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &information,
                                        sizeof information) != 0 &&
           (information.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           IsReparseTagNameSurrogate(information.ReparseTag);
}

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

void set_whole(Target& target, const std::wstring& whole) {
    target.whole = whole;
    const std::size_t slash = whole.find_last_of(L'\\');
    target.folder = whole.substr(0, slash);
    target.name = whole.substr(slash + 1);
}

Opening refused(const std::string& reason) {
    Opening opening;
    opening.error = reason;
    return opening;
}

// Where the path names nothing: the folder as the system reaches it, and
// the name in it.
Opening open_new_file(TargetPtr target) {
    const std::wstring whole = long_form(target->path);
    const std::size_t slash = whole.find_last_of(L'\\');
    OwnedHandle folder(open_to_read(whole.substr(0, slash), 0));
    if (!folder.valid()) {
        return refused(windows_error_text(GetLastError()));
    }
    std::wstring reached = final_path(folder.get());
    if (reached.empty()) {  // the system does not tell: the folder as named
        reached = whole.substr(0, slash);
    }
    set_whole(*target, reached + L"\\" + whole.substr(slash + 1));
    Opening opening;
    opening.kind = Kind::new_file;
    opening.target = std::move(target);
    return opening;
}

// The name of the mutex for `whole`, after `prefix`: the same for every
// spelling of one path, as Windows ignores case in a name.
std::wstring turn_name(const wchar_t* prefix, std::wstring whole) {
    if (!whole.empty()) {
        CharUpperBuffW(whole.data(), static_cast<DWORD>(whole.size()));
    }
    // FNV-1a over the UTF-16 units.
    const std::uint64_t hash =
        std::accumulate(whole.begin(), whole.end(), std::uint64_t{14695981039346656037ULL},
                        [](std::uint64_t sum, wchar_t unit) {
                            return (sum ^ static_cast<std::uint16_t>(unit)) * 1099511628211ULL;
                        });
    std::wstring name = prefix;
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += L"0123456789abcdef"[(hash >> static_cast<unsigned>(shift)) & 0xFU];
    }
    return name;
}

// Takes the mutex `turn`, at once, or else after `before_waiting` (unless
// `told` says that it was called already) and `let_go`, which gives up
// what the run that holds the turn may need, once that run lets go of it.
// @return whether it waited.
template <typename LetGo>
bool take_turn(HANDLE turn, const std::function<void()>& before_waiting, bool& told, LetGo let_go) {
    if (WaitForSingleObject(turn, 0) != WAIT_TIMEOUT) {
        return false;
    }
    if (!told && before_waiting) {
        before_waiting();
        told = true;
    }
    let_go();
    // A run that ended without letting go leaves it abandoned, and it is
    // this run's.
    WaitForSingleObject(turn, INFINITE);
    return true;
}

// The last part of `path` itself, where links are not followed: what it
// is, as far as it tells.
struct LastPart {
    OwnedHandle itself;
    DWORD error = ERROR_SUCCESS;  // why it could not be opened
    BY_HANDLE_FILE_INFORMATION information{};
};

// Opens the last part of `path` as itself, refusing a link there.
// @return false, with `refusal` set, where it is a link.
bool open_last_part(const std::wstring& path, LastPart& part, std::string& refusal) {
    part.itself.reset(open_to_read(path, FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT));
    if (!part.itself.valid()) {
        part.error = GetLastError();
        return true;
    }
    if (is_link(part.itself.get())) {
        refusal = windows_error_text(ERROR_STOPPED_ON_SYMLINK);
        return false;
    }
    if (GetFileInformationByHandle(part.itself.get(), &part.information) == 0) {
        part.error = GetLastError();
        part.itself.reset();
    }
    return true;
}

// Whether the open that followed the path reached the last part that was
// found as itself (`reached` null: it reached nothing), so that no link
// swapped in between the two was followed.
bool reached_the_last_part(const LastPart& part, const BY_HANDLE_FILE_INFORMATION* reached) {
    if (!part.itself.valid()) {
        return reached == nullptr &&
               (part.error == ERROR_FILE_NOT_FOUND || part.error == ERROR_PATH_NOT_FOUND);
    }
    return reached != nullptr && same_file(part.information, *reached);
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

    // Sets `made` to the attributes to create the file with, or to null
    // where the file system keeps no lists: there is nothing to give away
    // then, and the file gets its folder's, as any new file there.
    // @return ERROR_SUCCESS, or the error that kept the list from being read:
    // a file made without it could be open to more than the old one.
    DWORD of(HANDLE handle, SECURITY_ATTRIBUTES*& made) {
        made = nullptr;
        const DWORD read_error = security_call(handle, &descriptor);
        if (read_error == ERROR_NOT_SUPPORTED || read_error == ERROR_INVALID_FUNCTION) {
            return ERROR_SUCCESS;
        }
        if (read_error != ERROR_SUCCESS) {
            return read_error;
        }
        // A descriptor without a list lets everyone in, as a null list does.
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL list = nullptr;
        if (GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) == 0 ||
            InitializeSecurityDescriptor(&protected_copy, SECURITY_DESCRIPTOR_REVISION) == 0 ||
            SetSecurityDescriptorDacl(&protected_copy, TRUE, present != 0 ? list : nullptr,
                                      FALSE) == 0 ||
            SetSecurityDescriptorControl(&protected_copy, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ==
                0) {
            return GetLastError();
        }
        attributes.nLength = sizeof attributes;
        attributes.lpSecurityDescriptor = &protected_copy;
        attributes.bInheritHandle = FALSE;
        made = &attributes;
        return ERROR_SUCCESS;
    }
};

// A C library stream over `handle`, which it then owns, opened with the
// descriptor's `flags` and the stream's `mode`.
std::FILE* stream_over(OwnedHandle& handle, int flags, const char* mode, std::string& error) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), flags);
    if (descriptor < 0) {
        error = error_text(errno);
        return nullptr;
    }
    (void)handle.release();
    std::FILE* stream = _fdopen(descriptor, mode);
    if (stream == nullptr) {
        error = error_text(errno);
        _close(descriptor);
    }
    return stream;
}

std::wstring in_folder(const Target& target, const std::wstring& name) {
    return target.folder + L"\\" + name;
}

}  // namespace

Opening open_target(const char* path, const ReplacementFile::Options& options) {
    auto target = TargetPtr(new Target);
    target->path = native_path(path).wstring();
    target->follow_links = options.follow_links;
    if (target->path.empty()) {
        return refused(error_text(ENOENT));
    }
    LastPart last_part;
    std::string refusal;
    if (!options.follow_links && !open_last_part(target->path, last_part, refusal)) {
        return refused(refusal);
    }
    // Where links are not followed, a change of the last part between its
    // look and the open opens it again.
    auto changed = [&](const BY_HANDLE_FILE_INFORMATION* reached) {
        return !options.follow_links && !reached_the_last_part(last_part, reached);
    };
    if (is_device_or_pipe(target->path)) {
        Opening opening;
        opening.kind = Kind::device;
        opening.target = std::move(target);
        return opening;
    }
    DWORD open_error = 0;
    // Another program may hold the file for a moment without sharing it.
    const bool opened = retried(
        [&] {
            target->file.reset(open_to_read(target->path, GENERIC_READ));
            return target->file.valid();
        },
        open_error);
    if (!opened) {
        const DWORD attributes = GetFileAttributesW(target->path.c_str());
        if (open_error == ERROR_FILE_NOT_FOUND) {
            if (changed(nullptr)) {
                Opening opening;
                opening.changed = true;
                return opening;
            }
            return open_new_file(std::move(target));
        }
        Opening opening;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            (open_error == ERROR_ACCESS_DENIED || open_error == ERROR_SHARING_VIOLATION)) {
            opening.kind = Kind::unreadable;
            opening.error = windows_error_text(open_error);
            return opening;
        }
        if (open_error == ERROR_PATH_NOT_FOUND && through_a_file(target->path)) {
            return refused(error_text(ENOTDIR));
        }
        return refused(windows_error_text(open_error));
    }
    if (GetFileInformationByHandle(target->file.get(), &target->opened) == 0) {
        return refused(windows_error_text(GetLastError()));
    }
    if ((target->opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return refused(error_text(EISDIR));
    }
    if (changed(&target->opened)) {
        Opening opening;
        opening.changed = true;
        return opening;
    }
    std::wstring reached = final_path(target->file.get());
    if (reached.empty()) {
        // The system does not tell (Wine, for a long path): the file as
        // named, which the name check before the replacement holds to.
        reached = long_form(target->path);
    }
    set_whole(*target, reached);
    Opening opening;
    opening.kind = Kind::existing_file;
    opening.target = std::move(target);
    return opening;
}

bool lock(Target& target, TargetPtr& previous, const std::function<void()>& before_waiting,
          bool& told) {
    // The earlier attempt waited for this file's turn: it is this run's.
    if (previous != nullptr && previous->whole == target.whole) {
        target.turn = std::move(previous->turn);
        previous.reset();
        return true;
    }
    previous.reset();
    HANDLE turn =
        CreateMutexW(nullptr, FALSE, turn_name(L"Local\\quorvel-output-", target.whole).c_str());
    if (turn == nullptr) {
        return true;  // no such mutex here: written without
    }
    // Held open, the file could not be replaced by the run that has the turn.
    const bool waited = take_turn(turn, before_waiting, told, [&] { target.file.reset(); });
    target.turn = HeldMutex(turn);
    return !waited;
}

bool still_names_what_was_opened(const Target& target, Kind kind) {
    // Where links are not followed, a link put at the name is not the file.
    OwnedHandle now(open_to_read(target.whole, 0, link_flag(target.follow_links)));
    if (kind == Kind::new_file) {
        return !now.valid() && GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    return now.valid() && GetFileInformationByHandle(now.get(), &information) != 0 &&
           same_file(information, target.opened);
}

std::FILE* read_existing(Target& target, std::string& error) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (DuplicateHandle(GetCurrentProcess(), target.file.get(), GetCurrentProcess(), &copy, 0,
                        FALSE, DUPLICATE_SAME_ACCESS) == 0) {
        error = windows_error_text(GetLastError());
        return nullptr;
    }
    OwnedHandle owned(copy);
    return stream_over(owned, _O_RDONLY | _O_BINARY, "rb", error);
}

bool may_write(Target& target, Kind kind, std::string& error) {
    // A file marked read-only stays as it is.
    if (kind == Kind::existing_file &&
        (target.opened.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error = error_text(EACCES);
        return false;
    }
    return true;
}

std::FILE* open_device(Target& target, std::string& error) {
    std::FILE* stream = _wfopen(target.path.c_str(), L"w");
    if (stream == nullptr) {
        error = error_text(errno);
    }
    return stream;
}

const std::wstring& target_name(const Target& target) { return target.name; }

std::size_t longest_name(const Target& /*target*/) { return longest_name_units; }

pending_files::Location pending_location(const Target& target, const std::wstring& name,
                                         std::wstring& storage) {
    storage = in_folder(target, name);
    return {storage.c_str()};
}

Created create_exclusively(Target& target, Kind kind, const std::wstring& name, OwnedHandle& file,
                           std::string& error) {
    OldSecurity security;
    SECURITY_ATTRIBUTES* attributes = nullptr;
    if (kind == Kind::existing_file) {
        const DWORD security_error = security.of(target.file.get(), attributes);
        if (security_error != ERROR_SUCCESS) {
            error = windows_error_text(security_error);
            return Created::failed;
        }
    }
    // Shared for reading (a virus scanner) and deletion (the console's
    // handler), created anew.
    file.reset(create_call(in_folder(target, name).c_str(), GENERIC_WRITE | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, attributes, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL));
    if (file.valid()) {
        return Created::made;
    }
    const DWORD create_error = GetLastError();
    if (create_error == ERROR_FILE_EXISTS || create_error == ERROR_ALREADY_EXISTS) {
        return Created::name_taken;
    }
    error = windows_error_text(create_error);
    return Created::failed;
}

bool copy_access(Target& /*target*/, Kind /*kind*/, NativeHandle /*file*/, std::string& /*error*/) {
    // Given at the creation: the old file's list, or the folder's to a new one.
    return true;
}

std::FILE* stream_of(OwnedHandle& file, std::string& error) {
    return stream_over(file, _O_WRONLY | _O_TEXT, "w", error);
}

bool sync_to_disk(std::FILE* stream) { return _commit(_fileno(stream)) == 0; }

bool identity_of(std::FILE* stream, FileIdentity& identity) {
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle == -1 ||
        GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &information) == 0) {
        errno = EBADF;
        return false;
    }
    identity = identity_from(information);
    return true;
}

bool syncs_whole_file_systems() { return false; }

void await_file_system_sync(Target& /*target*/) {}

bool sync_file_system(Target& /*target*/, std::string& /*error*/) { return true; }

bool replace(Target& target, Kind kind, const std::wstring& name, std::string& error) {
    const std::wstring temporary = in_folder(target, name);
    DWORD replace_error = 0;
    bool replaced = false;
    if (kind == Kind::new_file) {
        // Never over a file that another program made meanwhile.
        replaced = retried(
            [&] {
                return move_call(temporary.c_str(), target.whole.c_str(), MOVEFILE_WRITE_THROUGH);
            },
            replace_error);
    } else {
        // ReplaceFileW keeps the old file's ACL, attributes and streams. The
        // hidden and system attributes too, given to the new file first. The
        // old file goes to a backup name for the moment of the swap, so that
        // no failure on the way can leave the path without it.
        const DWORD kept = target.opened.dwFileAttributes &
                           (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept != 0) {
            SetFileAttributesW(temporary.c_str(), kept);
        }
        const std::wstring backup =
            in_folder(target, temporary_name(target.name, longest_name_units, name_generator()()));
        // In the table from before the swap, so that an end from outside
        // removes it wherever it is only the old content beside the new.
        const pending_files::Location backup_location{backup.c_str()};
        if (!pending_files::add(backup_location)) {
            error = error_text(ENAMETOOLONG);
            return false;
        }
        // Held open, the file could not be moved to the backup name.
        target.file.reset();
        replaced = retried(
            [&] { return replace_call(target.whole.c_str(), temporary.c_str(), backup.c_str()); },
            replace_error);
        if (replaced) {
            DWORD ignored = 0;
            // Where another program holds it past the retries, it stays in
            // the table, for an end from outside to remove.
            if (retried([&] { return DeleteFileW(backup.c_str()) != 0; }, ignored)) {
                pending_files::remove(backup_location);
            }
        } else {
            if (replace_error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
                // The old file is under the backup name: it goes back.
                MoveFileExW(backup.c_str(), target.whole.c_str(), MOVEFILE_WRITE_THROUGH);
            }
            // Where it could not go back, the backup is the old file itself,
            // which nothing may remove.
            pending_files::remove(backup_location);
        }
    }
    if (!replaced) {
        error = windows_error_text(replace_error);
    }
    return replaced;
}

void sync_folder(Target& /*target*/) {
    // Windows documents no call that syncs a folder. A new file's move is
    // written through (MOVEFILE_WRITE_THROUGH); ReplaceFileW has no such
    // option, and its rename reaches the disk when the system writes it back.
}

void remove_temporary(Target& target, const std::wstring& name) {
    DeleteFileW(in_folder(target, name).c_str());
}

Removal remove_if_same(const char* path, const FileIdentity& identity, std::string& error) {
    const std::wstring name = native_path(path).wstring();
    if (name.empty()) {
        return Removal::gone;
    }
    // The name itself, a link as a link, opened to be deleted through the
    // handle: no other file can take the name between the look and the
    // removal.
    OwnedHandle file;
    DWORD failure = 0;
    const bool opened = retried(
        [&] {
            file.reset(CreateFileW(
                name.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            return file.valid();
        },
        failure);
    if (!opened) {
        if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) {
            return Removal::gone;
        }
        error = windows_error_text(failure);
        return Removal::failed;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file.get(), &information) == 0) {
        error = windows_error_text(GetLastError());
        return Removal::failed;
    }
    if (!(identity_from(information) == identity)) {
        return Removal::another_file;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                   sizeof disposition) == 0) {
        error = windows_error_text(GetLastError());
        return Removal::failed;
    }
    return Removal::gone;  // as the handle closes
}

struct FolderTurn {
    HeldMutex turn;
};

void FolderTurnDeleter::operator()(FolderTurn* turn) const { delete turn; }

FolderTurnPtr take_folder_turn(const char* folder, const std::function<void()>& before_waiting) {
    const std::wstring named = long_form(native_path(folder).wstring());
    std::wstring whole;
    {
        OwnedHandle opened(open_to_read(named, 0));
        BY_HANDLE_FILE_INFORMATION information{};
        if (!opened.valid() || GetFileInformationByHandle(opened.get(), &information) == 0 ||
            (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return nullptr;
        }
        whole = final_path(opened.get());
    }
    if (whole.empty()) {  // the system does not tell: the folder as named
        whole = named;
    }
    HANDLE mutex =
        CreateMutexW(nullptr, FALSE, turn_name(L"Local\\quorvel-folder-", whole).c_str());
    if (mutex == nullptr) {
        return nullptr;
    }
    bool told = false;
    (void)take_turn(mutex, before_waiting, told, [] {});
    FolderTurnPtr turn(new FolderTurn);
    turn->turn = HeldMutex(mutex);
    return turn;
}

}  // namespace replace_system
