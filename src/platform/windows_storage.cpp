// Keeping the game in a file on Windows: a lock, write-through replacement, bad records moved aside.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the headers below depend on it.
#include <ctime>

#include "console/language.hpp"
#include "game/record.hpp"
#include "platform/windows_storage.hpp"

namespace szkolne {

namespace {

// The names are ASCII: widened byte for byte.
std::wstring wide(std::string_view name) { return std::wstring(name.begin(), name.end()); }

// The reason in the game's own words, for the one line the player reads.
std::string reason(DWORD err) {
    switch (err) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return tr("no space left on the disk");
        case ERROR_ACCESS_DENIED: return tr("no permission");
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return tr("held by another program");
        case ERROR_WRITE_PROTECT: return tr("read-only disk");
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY: return tr("bad path to the save");
        default: return tr("error %s", {std::to_string(err)});
    }
}

// A file just written is often held for a moment by a virus scanner or the
// search indexer, which shows as a sharing violation or access denied. Such
// a call is tried again a few times, over 62 ms at most (less than any
// pause of the game), before it counts as failed.
bool held_for_a_moment(DWORD err) {
    return err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED || err == ERROR_LOCK_VIOLATION;
}

// Why a file that may be held failed: access denied is also what a held
// file often gives, so the player hears both.
std::string file_reason(DWORD err) {
    return err == ERROR_ACCESS_DENIED ? tr("held by another program, or no permission") : reason(err);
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

// A file read whole (up to one byte past `limit`), waited for while another program holds it.
Loaded read_whole(const std::wstring& file, std::size_t limit) {
    const HANDLE h = patiently(
        [&] {
            return ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        },
        INVALID_HANDLE_VALUE);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return Loaded::nothing();
        // There, but held by another program or not ours to read: not damage,
        // so it is neither set aside nor written over.
        return Loaded::cannot_read(file_reason(err));
    }
    std::string text;
    char buf[1024];
    DWORD got = 0;
    bool read = true;
    while (text.size() <= limit && (read = ::ReadFile(h, buf, sizeof buf, &got, nullptr)) && got > 0)
        text.append(buf, got);
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    if (!read) return Loaded::cannot_read(file_reason(err));
    return Loaded::record(std::move(text));
}

bool replace_whole(const std::wstring& target, std::string_view bytes, std::string& why) {
    // Written through to the disk under a temporary name, then put in the
    // file's place in one move that is itself written through: a crash at
    // any instant leaves the old file or the new one.
    const std::wstring temp = target + L".new";
    const HANDLE h = patiently(
        [&] {
            ::DeleteFileW(temp.c_str());  // left by a crash
            return ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        },
        INVALID_HANDLE_VALUE);
    if (h == INVALID_HANDLE_VALUE) {
        why = reason(::GetLastError());
        return false;
    }
    DWORD done = 0;
    const bool written = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                         done == bytes.size() && ::FlushFileBuffers(h);
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    if (!written || !patiently(
                        [&] {
                            return ::MoveFileExW(temp.c_str(), target.c_str(),
                                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
                        },
                        FALSE)) {
        why = file_reason(written ? ::GetLastError() : err);
        ::DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

// %VARIABLE%\szkolne-rpg, or nothing when the variable is not set.
std::wstring app_folder(const wchar_t* variable) {
    wchar_t buf[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(variable, buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::wstring(buf, n) + L"\\szkolne-rpg";
}

}  // namespace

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
        why = reason(::GetLastError());
        return Claim::unavailable;
    }
    const HANDLE h = ::CreateFileW(path(wide(name_ + ".lock")).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = reason(::GetLastError());
        return Claim::unavailable;
    }
    OVERLAPPED at{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD err = ::GetLastError();
        ::CloseHandle(h);
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return Claim::elsewhere;
        why = reason(err);
        return Claim::unavailable;
    }
    lock_ = h;
    return Claim::ours;
}

Loaded WindowsStorage::load() { return read_whole(path(wide(name_ + ".txt")), max_record); }

bool WindowsStorage::store(std::string_view record, std::string& why) {
    return replace_whole(path(wide(name_ + ".txt")), record, why);  // the lock is ours: so is any temporary file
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

Loaded WindowsSettings::load() {
    if (folder_.empty()) return Loaded::nothing();
    return read_whole(folder_ + L"\\" + wide(settings_file), 1024);
}

bool WindowsSettings::store(std::string_view record, std::string& why) {
    if (folder_.empty()) {
        why = tr("no APPDATA folder");
        return false;
    }
    if (!::CreateDirectoryW(folder_.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        why = reason(::GetLastError());
        return false;
    }
    return replace_whole(folder_ + L"\\" + wide(settings_file), record, why);
}

}  // namespace szkolne
