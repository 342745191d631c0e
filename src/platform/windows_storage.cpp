// Keeping the game in a file on Windows: a lock, write-through replacement, bad records moved aside.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the headers below depend on it.
#include <ctime>

#include "console/language.hpp"
#include "game/record.hpp"
#include "platform/file_io.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows_storage.hpp"

namespace szkolne {

namespace {

// The names are ASCII: widened byte for byte.
std::wstring wide(std::string_view name) { return std::wstring(name.begin(), name.end()); }

// Why a call failed. Access denied on a file is also what a held file often
// gives (the player hears both), or what a folder in the file's place gives.
Failure failure(DWORD err, const std::wstring* file = nullptr) {
    const auto is = [err](FileTrouble t) { return Failure{t, err}; };
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return is(FileTrouble::missing);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return is(FileTrouble::no_space);
        case ERROR_ACCESS_DENIED: {
            if (file == nullptr) return is(FileTrouble::no_permission);
            const DWORD attributes = ::GetFileAttributesW(file->c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return is(FileTrouble::is_folder);
            return is(FileTrouble::held_or_no_permission);
        }
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return is(FileTrouble::held);
        case ERROR_WRITE_PROTECT: return is(FileTrouble::read_only);
        case ERROR_DIRECTORY: return is(FileTrouble::not_a_folder);
        case ERROR_FILENAME_EXCED_RANGE: return is(FileTrouble::name_too_long);
        case ERROR_TOO_MANY_OPEN_FILES: return is(FileTrouble::too_many_files);
        default: return is(FileTrouble::other);
    }
}

// A file just written is often held for a moment by a virus scanner or the
// search indexer, which shows as a sharing violation or access denied. Such
// a call is tried again a few times, over 62 ms at most (less than any
// pause of the game), before it counts as failed.
bool held_for_a_moment(DWORD err) {
    return err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED || err == ERROR_LOCK_VIOLATION;
}

template <class Call>
auto patiently(Call call, decltype(call()) failed) {
    auto result = call();
    for (DWORD wait = 2; result == failed && held_for_a_moment(::GetLastError()) && wait <= 32; wait *= 2) {
        ::Sleep(wait);
        result = call();
    }
    return result;
}

// Files by their full paths (see file_io.hpp), each call waiting a moment
// while another program holds the file.
struct PathFiles {
    using Name = std::wstring;
    using Handle = HANDLE;

    static Failure open_read(const Name& file, Handle& h) {
        h = patiently(
            [&] {
                return ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
            },
            INVALID_HANDLE_VALUE);
        return h == INVALID_HANDLE_VALUE ? failure(::GetLastError(), &file) : Failure{};
    }
    static Failure read(Handle h, char* buf, std::size_t cap, std::size_t& got) {
        DWORD n = 0;
        if (!::ReadFile(h, buf, static_cast<DWORD>(cap), &n, nullptr)) return failure(::GetLastError());
        got = n;
        return {};
    }
    static void close_read(Handle h) { ::CloseHandle(h); }
    static void remove(const Name& file) { ::DeleteFileW(file.c_str()); }
    static Failure create_new(const Name& file, Handle& h) {
        h = patiently(
            [&] {
                return ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
            },
            INVALID_HANDLE_VALUE);
        return h == INVALID_HANDLE_VALUE ? failure(::GetLastError(), &file) : Failure{};
    }
    // Written through to the disk, and flushed.
    static Failure write_to_disk(Handle h, std::string_view bytes) {
        DWORD done = 0;
        if (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size() &&
            ::FlushFileBuffers(h))
            return {};
        return failure(::GetLastError());
    }
    static Failure close(Handle h) { return ::CloseHandle(h) ? Failure{} : failure(::GetLastError()); }
    // One move that is itself written through.
    static Failure rename_over(const Name& from, const Name& to) {
        const BOOL moved = patiently(
            [&] { return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); },
            FALSE);
        return moved ? Failure{} : failure(::GetLastError(), &to);
    }
};

// %VARIABLE%\szkolne-rpg, or nothing when the variable is not set or is
// not a full path (C:\... or \\server\...): a relative one would lead
// wherever the game was started, so it is ignored, as POSIX ignores a
// relative XDG folder.
std::wstring app_folder(const wchar_t* variable) {
    wchar_t buf[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(variable, buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    const std::wstring set(buf, n);
    const bool drive = set.size() >= 3 && set[1] == L':' && (set[2] == L'\\' || set[2] == L'/');
    const bool server = set.size() >= 2 && (set[0] == L'\\' || set[0] == L'/') && set[0] == set[1];
    if (!drive && !server) return {};
    return set + L"\\szkolne-rpg";
}

// Whether the name is a link (a symbolic link, a junction: any reparse
// point), which the attributes of the name itself tell.
bool is_link(const std::wstring& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

std::FILE* open_to_read(const std::string& path) { return ::_wfopen(to_wide(path).c_str(), L"rb"); }

std::wstring WindowsStorage::default_folder() { return app_folder(L"LOCALAPPDATA"); }

WindowsStorage::~WindowsStorage() {
    if (lock_ != nullptr) ::CloseHandle(lock_);  // the lock goes with it
}

Storage::Claim WindowsStorage::claim(std::string& why) {
    if (folder_.empty()) {
        why = tr("no LOCALAPPDATA folder");
        return Claim::unavailable;
    }
    if (!::CreateDirectoryW(folder_.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        why = reason(failure(::GetLastError()));
        return Claim::unavailable;
    }
    const HANDLE h = ::CreateFileW(path(wide(name_ + ".lock")).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = reason(failure(::GetLastError()));
        return Claim::unavailable;
    }
    OVERLAPPED at{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD err = ::GetLastError();
        ::CloseHandle(h);
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return Claim::elsewhere;
        why = reason(failure(err));
        return Claim::unavailable;
    }
    lock_ = h;
    return Claim::ours;
}

Loaded WindowsStorage::load() {
    PathFiles files;
    const Loaded found = read_whole(files, path(wide(name_ + ".txt")), max_record);
    if (found.kind != Loaded::Kind::none || !fits_) return found;
    // An earlier version's record of this story, if it is one (another story
    // may own it): moved here, never over a record (the move is without
    // REPLACE_EXISTING).
    for (const std::string& earlier_name : earlier_) {
        Loaded earlier = read_whole(files, path(wide(earlier_name + ".txt")), max_record);
        if (earlier.kind == Loaded::Kind::found && fits_(earlier.bytes) &&
            ::MoveFileExW(path(wide(earlier_name + ".txt")).c_str(), path(wide(name_ + ".txt")).c_str(),
                          MOVEFILE_WRITE_THROUGH))
            return earlier;
    }
    return found;
}

bool WindowsStorage::store(std::string_view record, std::string& why) {
    PathFiles files;
    return replace_whole(files, path(wide(name_ + ".txt")), path(wide(name_ + ".txt.new")), record, why);  // the lock is ours: so is the temporary file
}

std::string WindowsStorage::set_aside() {
    const std::time_t now = std::time(nullptr);
    for (int n = 1; n < 1000; ++n) {
        const std::string name = aside_name(now, n, name_ + ".txt");
        // Without REPLACE_EXISTING the move never overwrites a name taken.
        if (::MoveFileExW(path(wide(name_ + ".txt")).c_str(), path(wide(name)).c_str(), MOVEFILE_WRITE_THROUGH)) return name;
        if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return {};
}

std::wstring WindowsSettings::default_folder() { return app_folder(L"APPDATA"); }

// No link is followed to the settings, as none is to the kept game's record
// on POSIX: a link is said and left as it is, and the file it leads to is
// neither read nor written over.
Loaded WindowsSettings::load() {
    if (folder_.empty()) return Loaded::nothing();
    const std::wstring file = folder_ + L"\\" + wide(settings_file);
    if (is_link(file)) return Loaded::cannot_read(reason({FileTrouble::link_refused}));
    PathFiles files;
    return read_whole(files, file, 1024);
}

bool WindowsSettings::store(std::string_view record, std::string& why) {
    if (folder_.empty()) {
        why = tr("no APPDATA folder");
        return false;
    }
    if (!::CreateDirectoryW(folder_.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        why = reason(failure(::GetLastError()));
        return false;
    }
    const std::wstring file = folder_ + L"\\" + wide(settings_file);
    if (is_link(file)) {
        why = reason({FileTrouble::link_refused});
        return false;
    }
    PathFiles files;
    // Two runs may store at once: each writes under a name of its own; the
    // move replaces a link made meanwhile, never the file it leads to.
    return replace_whole(files, file, file + L".new-" + std::to_wstring(::GetCurrentProcessId()), record, why);
}

}  // namespace szkolne
