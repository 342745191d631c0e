// Console I/O for Windows: virtual-terminal clearing with a console-API
// fallback, the window's width for word wrap, high-resolution deadline pauses
// and a one-key read with _getch.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the headers below depend on it.
#include <conio.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <ctime>

#include "console/paced_console.hpp"
#include "console/text.hpp"
#include "game/record.hpp"
#include "story/file.hpp"
#include "platform/terminal.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows_storage.hpp"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace szkolne {

namespace {

// Writes wide text to a console whole, in pieces it takes (a pair of
// surrogates kept together); false when the console is gone.
bool write_console(HANDLE h, std::wstring_view wide) {
    constexpr std::size_t most = 8192;
    while (!wide.empty()) {
        std::size_t chunk = wide.size() > most ? most : wide.size();
        if (chunk < wide.size() && wide[chunk - 1] >= 0xD800 && wide[chunk - 1] <= 0xDBFF) --chunk;
        DWORD done = 0;
        if (!::WriteConsoleW(h, wide.data(), static_cast<DWORD>(chunk), &done, nullptr) || done == 0) return false;
        wide.remove_prefix(done);
    }
    return true;
}

// Text of the player's language on standard output or errors: a console
// takes it in wide characters, whatever its code page, and shows the
// diacritics; a file or a pipe gets it without them, as the game's own texts.
// False when not all of it was written (a closed pipe, a full disk).
bool say(DWORD which, std::string_view utf8) {
    if (utf8.empty()) return true;
    const HANDLE h = ::GetStdHandle(which);
    DWORD mode = 0, done = 0;
    if (::GetConsoleMode(h, &mode)) {
        return write_console(h, to_wide(utf8));
    }
    const std::string plain = without_diacritics(utf8);
    return ::WriteFile(h, plain.data(), static_cast<DWORD>(plain.size()), &done, nullptr) && done == plain.size();
}


// A plain Sleep(50) lasts anything from 47 to 62.5 ms on the default 15.6 ms
// tick. A high-resolution waitable timer wakes within a fraction of a
// millisecond; where there is none, the tick is raised to 1 ms instead.
class Sleeper {
public:
    Sleeper() {
        timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (timer_ == nullptr) raised_tick_ = ::timeBeginPeriod(1) == TIMERR_NOERROR;
    }
    ~Sleeper() {
        if (timer_ != nullptr) ::CloseHandle(timer_);
        if (raised_tick_) ::timeEndPeriod(1);
    }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    void until(Pacer::Clock::time_point t) {
        for (auto left = t - Pacer::Clock::now(); left.count() > 0; left = t - Pacer::Clock::now()) {
            const auto hundreds_of_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100;
            if (timer_ != nullptr) {
                LARGE_INTEGER due;
                due.QuadPart = -static_cast<LONGLONG>(hundreds_of_ns < 1 ? 1 : hundreds_of_ns);  // relative
                if (::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) &&
                    ::WaitForSingleObject(timer_, INFINITE) == WAIT_OBJECT_0)
                    continue;
            }
            ::Sleep(static_cast<DWORD>(hundreds_of_ns / 10000 + 1));
        }
    }

private:
    HANDLE timer_ = nullptr;
    bool raised_tick_ = false;
};

Sleeper* sleeper = nullptr;  // the pacer's sleep function is a plain function
#ifdef SZKOLNE_TEST_CLOCK
// A build for the tests that play a whole game under Wine: no pause lasts,
// so a game given --seed plays in moments, as the POSIX test build does.
void sleep_until(Pacer::Clock::time_point) {}
#else
void sleep_until(Pacer::Clock::time_point t) { sleeper->until(t); }
#endif

// The key wait switches the console's input mode; Ctrl+C or closing the
// window while it waits must put the mode back before the process goes.
HANDLE key_input = nullptr;
DWORD saved_input_mode = 0;
BOOL WINAPI restore_on_exit(DWORD) {
    if (key_input != nullptr) ::SetConsoleMode(key_input, saved_input_mode);
    return FALSE;  // and let the default handler end the process
}

class WindowsConsole final : public PacedConsole {
public:
    explicit WindowsConsole(std::optional<std::uint64_t> seed)
        : PacedConsole(Pacer(&Pacer::Clock::now, &sleep_until),
                       Dice(seed, static_cast<std::uint32_t>(std::time(nullptr)))),
          out_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
        sleeper = &sleeper_;
        DWORD mode = 0;
        out_is_console_ = ::GetConsoleMode(out_, &mode) != 0;
        vt_ = out_is_console_ && ::SetConsoleMode(out_, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
        in_.handle = ::GetStdHandle(STD_INPUT_HANDLE);
    }

    // Notices go to standard error, apart from the story.
    void notice(std::string_view text) override { say(STD_ERROR_HANDLE, std::string(text) + "\r\n"); }

protected:
    InputReader& input() override { return in_; }

    void wait_for_key() override {
        DWORD mode = 0;
        // Redirected input has no keyboard behind it: nothing to wait for.
        if (!::GetConsoleMode(in_.handle, &mode)) return;
        saved_input_mode = mode;
        key_input = in_.handle;
        ::SetConsoleCtrlHandler(restore_on_exit, TRUE);
        const int first = ::_getch();
        if (first == 0 || first == 0xE0) ::_getch();  // arrows and function keys come as two codes
        ::SetConsoleMode(in_.handle, saved_input_mode);
        ::SetConsoleCtrlHandler(restore_on_exit, FALSE);
        key_input = nullptr;
    }

    // The window's width, read afresh each time: the player may resize it any moment.
    int width() const override {
        if (!out_is_console_) return 0;
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!::GetConsoleScreenBufferInfo(out_, &info)) return 0;
        return info.srWindow.Right - info.srWindow.Left + 1;
    }

    // A console takes the game's UTF-8 as wide characters, whatever its code
    // page; a file or a pipe gets the UTF-8 itself.
    void put(std::string_view text) override {
        if (out_is_console_) {
            if (!write_console(out_, wide_.next(text))) throw OutputClosed();
            return;
        }
        while (!text.empty()) {
            DWORD done = 0;
            const DWORD chunk = static_cast<DWORD>(text.size() > 65536 ? 65536 : text.size());
            if (!::WriteFile(out_, text.data(), chunk, &done, nullptr) || done == 0) throw OutputClosed();
            text.remove_prefix(done);
        }
    }

    // A transcript in a file or a pipe has no screen to clear.
    void wipe() override {
        if (!out_is_console_) return;
        if (vt_) {
            put(clear_sequence);
            return;
        }
        // An old console without escape sequences: blank the buffer by hand.
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!::GetConsoleScreenBufferInfo(out_, &info)) return;
        const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        const COORD home = {0, 0};
        DWORD done = 0;
        ::FillConsoleOutputCharacterA(out_, ' ', cells, home, &done);
        ::FillConsoleOutputAttribute(out_, info.wAttributes, cells, home, &done);
        ::SetConsoleCursorPosition(out_, home);
    }

private:
    struct StdinReader final : InputReader {
        HANDLE handle = nullptr;
        std::size_t refill(char* buf, std::size_t cap) override {
            DWORD got = 0;
            if (!::ReadFile(handle, buf, static_cast<DWORD>(cap), &got, nullptr)) return 0;  // broken pipe: the end
            return got;
        }
    };

    HANDLE out_;
    bool out_is_console_ = false;
    WideText wide_;
    bool vt_ = true;
    StdinReader in_;
    Sleeper sleeper_;
};

}  // namespace

std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string to_utf8(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::wstring WideText::next(std::string_view utf8) {
    held_.append(utf8);
    const std::size_t whole = whole_characters(held_);
    std::wstring wide = to_wide(std::string_view(held_).substr(0, whole));
    held_.erase(0, whole);
    return wide;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    int n = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (wide == nullptr) return {argv + (argc > 0 ? 1 : 0), argv + argc};
    std::vector<std::string> args;
    for (int i = 1; i < n; ++i) args.push_back(to_utf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

Speech platform_speech() {
    Speech s;
    s.language = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_POLISH ? Language::polish : Language::english;
    s.diacritics = true;  // say() drops them where the output is no console
    return s;
}

bool print(std::FILE* stream, std::string_view text) {
    std::fflush(stream);
    std::string lines;  // with Windows' line breaks, as a text-mode stream writes them
    for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return say(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, lines);
}

std::unique_ptr<Console> make_terminal(std::optional<std::uint64_t> seed) {
    return std::make_unique<WindowsConsole>(seed);
}

std::unique_ptr<Storage> make_storage(const Story& story, const std::optional<std::string>& path) {
    auto storage = std::make_unique<WindowsStorage>(
        WindowsStorage::default_folder(), keep_name(story), earlier_keep_names(story),
        [&story](std::string_view record) { return from_record(record, story).kept.has_value(); });
    storage->fresh_command = fresh_command(path);
    storage->story_id = kept_id(story);
    return storage;
}

// Windows' shells take a word in double quotes whole (a file's name never
// holds one); one with none of their special letters needs none.
std::string shell_word(std::string_view word) {
    const bool plain = !word.empty() && word.find_first_of(" \t&|<>^()%!;,=\"'`") == std::string_view::npos;
    return plain ? std::string(word) : "\"" + std::string(word) + "\"";
}

std::unique_ptr<SettingsStore> make_settings() {
    return std::make_unique<WindowsSettings>(WindowsSettings::default_folder());
}

}  // namespace szkolne
