// Another run storing its settings again and again, as a second game started at once does:
// store_settings FOLDER normal|fast|instant TIMES. The exit status is how many stores failed (at most 100).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>
#include <string>

#include "game/settings.hpp"
#include "platform/windows_storage.hpp"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 101;
    const std::wstring word(argv[2]);
    const auto speed = szkolne::speed_named(std::string(word.begin(), word.end()));
    if (!speed) return 101;
    const std::string record = szkolne::to_settings({*speed, false});
    szkolne::WindowsSettings settings(argv[1]);
    int failed = 0;
    std::string why;
    for (unsigned long n = std::wcstoul(argv[3], nullptr, 10); n > 0; --n) failed += settings.store(record, why) ? 0 : 1;
    return failed > 100 ? 100 : failed;
}
