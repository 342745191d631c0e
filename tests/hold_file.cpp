// Another program holding a file open for a while, as a virus scanner or the
// search indexer does: hold_file PATH MILLISECONDS read|none EVENT.
// Opens PATH sharing reads only ("read") or nothing ("none"), never deletes,
// sets the named EVENT once it holds the file, and lets go after MILLISECONDS.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) return 2;
    const DWORD share = std::wcscmp(argv[3], L"read") == 0 ? FILE_SHARE_READ : 0;
    const HANDLE h = ::CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    const HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);
    if (ready == nullptr) return 1;
    ::SetEvent(ready);
    ::Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    ::CloseHandle(h);
    return 0;
}
