// Terminal I/O for Linux and macOS: the game's terminal mode and its signals,
// raw writes, escape-sequence clearing, deadline pauses and the keyboard.
#include "platform/posix_console.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

#include "game/record.hpp"
#include "story/file.hpp"
#include "platform/posix_storage.hpp"
#include "platform/terminal.hpp"

namespace szkolne {

namespace {

// Waits until fd is ready for `events`, up to timeout_ms (-1: as long as it
// takes): 1 when ready, 0 when the time passed, -1 when poll failed. Before
// every wait, also after a signal cut one short, `before` runs if given.
int wait_ready(int fd, short events, int timeout_ms, void (*before)() = nullptr) {
    for (;;) {
        if (before != nullptr) before();
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, timeout_ms);
        if (ready > 0) return 1;
        if (ready == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

// Reads what has come, waiting as wait_ready() does: the bytes read, 0 when
// none came in time, -1 at the end of the input or on an error.
long read_some(int fd, char* buf, std::size_t cap, int timeout_ms, void (*before)() = nullptr) {
    for (;;) {
        const int ready = wait_ready(fd, POLLIN, timeout_ms, before);
        if (ready <= 0) return ready;
        const ssize_t n = ::read(fd, buf, cap);
        if (n > 0) return n;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return -1;  // the end of the input, or a terminal that hung up
    }
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            wait_ready(fd, POLLOUT, -1);
        } else {
            throw OutputClosed();
        }
    }
}

// The terminal's two modes, shared with the signal handlers, which may run at
// any moment and touch only these.
volatile std::sig_atomic_t tty_fd = -1;  // standard input while in the game's mode
termios shell_mode{};
termios game_mode{};
volatile std::sig_atomic_t in_game_mode = 0;  // the game's mode is the terminal's now
// Bumped when the terminal may have changed its size: SIGWINCH, and SIGCONT,
// since a job that was stopped or in the background never hears SIGWINCH.
volatile std::sig_atomic_t resizes = 0;

bool in_foreground(int fd) {
    const pid_t foreground = ::tcgetpgrp(fd);
    // A terminal whose session has ended (the shell hung up) has no
    // foreground; it counts as ours, so the mode is restored all the same.
    return foreground < 0 || foreground == ::getpgrp();
}

// A background job may not set the mode (the terminal would stop it for
// trying), and must not: the shell's line editor owns it meanwhile.
void set_mode(const termios& mode, bool game) {
    if (tty_fd < 0 || !in_foreground(tty_fd)) return;
    if (::tcsetattr(tty_fd, TCSANOW, &mode) == 0) in_game_mode = game;
}

// Every signal the game handles; each handler runs with all of them blocked,
// so one cannot land in the middle of another's change of mode.
constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

sigset_t handled_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : handled_signals) sigaddset(&set, sig);
    return set;
}

// Holds the handled signals back for its lifetime: the main code's changes of
// mode, and forgetting the terminal, happen whole.
class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t set = handled_set();
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

extern "C" void on_fatal(int sig) {
    set_mode(shell_mode, false);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered, and fatal, once this handler returns
}

void install(int sig, void (*handler)(int)) {
    struct sigaction act {};
    act.sa_handler = handler;
    act.sa_mask = handled_set();
    ::sigaction(sig, &act, nullptr);
}

// A signal the game was started ignoring (`nohup`, a shell's background job)
// stays ignored: the game only adds the restoring of the terminal.
void install_unless_ignored(int sig, void (*handler)(int)) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    install(sig, handler);
}

extern "C" void on_continue(int) {
    const int saved = errno;
    resizes = resizes + 1;
    set_mode(game_mode, true);  // keys typed meanwhile stay queued: TCSANOW flushes nothing
    errno = saved;
}

extern "C" void on_stop(int) {
    const int saved = errno;
    set_mode(shell_mode, false);
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);  // stops here; SIGCONT puts the game's mode back
    install(SIGTSTP, on_stop);
    errno = saved;
}

extern "C" void on_resize(int) { resizes = resizes + 1; }

[[noreturn]] void on_terminate() {
    set_mode(shell_mode, false);
    std::abort();
}

// As less and vim do: a job in the background stops itself (as a read
// would stop it) until the shell brings it to the foreground. A shell sends
// SIGCONT only to a stopped job, so a job left running in the background
// would never hear that it was brought forward.
void await_foreground(int fd) {
    while (!in_foreground(fd)) {
        ::kill(0, SIGTTIN);
        // An orphaned job is not stopped: look again in a while, not in a spin.
        if (!in_foreground(fd)) ::usleep(100000);
    }
}

// Before every wait for keys: in the foreground, in the game's mode.
void take_the_terminal() {
    if (tty_fd < 0) return;
    await_foreground(tty_fd);
    if (!in_game_mode) {
        SignalsHeld held;
        set_mode(game_mode, true);
    }
}

// The terminal's own editing keys, where it has them set.
EditKeys edit_keys(const termios& t) {
    auto key = [&t](int index, int fallback) {
#ifdef _POSIX_VDISABLE
        if (t.c_cc[index] == static_cast<cc_t>(_POSIX_VDISABLE)) return -1;
#endif
        return t.c_cc[index] != 0 ? static_cast<int>(t.c_cc[index]) : fallback;
    };
    EditKeys k;
    k.erase = key(VERASE, k.erase);
    k.kill = key(VKILL, k.kill);
    k.werase = key(VWERASE, k.werase);
    k.eof = key(VEOF, k.eof);
    return k;
}

#ifdef SZKOLNE_TEST_CLOCK
// A build for the tests that kill the game at random moments and look at what
// it kept: no pause lasts, so a whole game (given --seed) plays in
// milliseconds and the same way every time.
void no_sleep(Pacer::Clock::time_point) {}
Pacer make_pacer() { return Pacer(&Pacer::Clock::now, &no_sleep); }
#else
Pacer make_pacer() { return Pacer(); }
#endif

}  // namespace

PosixConsole::PosixConsole(std::optional<std::uint64_t> seed)
    : PacedConsole(make_pacer(), Dice(seed, static_cast<std::uint32_t>(std::time(nullptr)))),
      out_is_tty_(::isatty(STDOUT_FILENO) != 0) {
    // A terminal whose character set is not UTF-8 gets the story's letters
    // without their diacritics, as the lines around the game are said.
    ascii_only = !speech().diacritics;
    // A closed pipe must come back as an error from write(), not kill us mid-line.
    ::signal(SIGPIPE, SIG_IGN);
    install(SIGWINCH, on_resize);
    install(SIGCONT, on_continue);  // sets no mode until the game has one: tty_fd is -1
    if (!::isatty(STDIN_FILENO)) return;
    await_foreground(STDIN_FILENO);  // the mode read must be the shell's, not its line editor's
    if (::tcgetattr(STDIN_FILENO, &shell_mode) != 0) return;

    game_mode = shell_mode;
    // Echo and line mode off, and Ctrl+V or Ctrl+O left to us; ISIG stays on.
    game_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    // Enter arrives as the CR it is, so a pasted CR LF stays one Enter.
    game_mode.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
    game_mode.c_cc[VMIN] = 1;
    game_mode.c_cc[VTIME] = 0;
    keyboard_.set_keys(edit_keys(shell_mode));

    SignalsHeld held;
    for (int sig : fatal_signals) install_unless_ignored(sig, on_fatal);
    install_unless_ignored(SIGTSTP, on_stop);
    std::set_terminate(on_terminate);
    tty_fd = STDIN_FILENO;
    set_mode(game_mode, true);
    keyboard_mode_ = true;
    // Echo belongs on the terminal, also when the game's output goes to a file.
    if (!out_is_tty_) echo_fd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

PosixConsole::~PosixConsole() {
    if (keyboard_mode_) {
        SignalsHeld held;
        set_mode(shell_mode, false);
        tty_fd = -1;
    }
    if (echo_fd_ >= 0) ::close(echo_fd_);
}

int PosixConsole::Width::of(int fd) const {
    const long now = resizes;
    if (now != seen_) {
        seen_ = now;
        winsize ws{};
        columns_ = ::ioctl(fd, TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
    }
    return columns_;
}

int PosixConsole::width() const { return out_is_tty_ ? screen_width_.of(STDOUT_FILENO) : 0; }

void PosixConsole::put(std::string_view text) { write_all(STDOUT_FILENO, text); }

// A transcript in a file or a pipe has no screen to clear.
void PosixConsole::wipe() {
    if (out_is_tty_) write_all(STDOUT_FILENO, clear_sequence);
}

InputReader& PosixConsole::input() {
    if (keyboard_mode_) return keyboard_;
    return piped_;
}

void PosixConsole::wait_for_key() {
    // Piped input has no keyboard behind it: nothing to wait for.
    if (keyboard_mode_) keyboard_.wait_key();
}

long PosixConsole::keys(char* buf, std::size_t cap, int timeout_ms) {
    return read_some(STDIN_FILENO, buf, cap, timeout_ms, take_the_terminal);
}

void PosixConsole::echo(std::string_view text) {
    if (out_is_tty_) {
        show_echo(text);
    } else if (echo_fd_ >= 0) {
        try {
            // Laid out for the terminal it is shown on, so that erasing
            // across a wrapped line puts back what was there.
            write_all(echo_fd_, echo_line_.render(text, echo_width_.of(echo_fd_), echo_column_));
        } catch (const OutputClosed&) {
            // Only the echo is lost; the game's own output goes on.
        }
    }
}

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

Speech platform_speech() {
    const auto get = [](const char* name) -> const char* { return std::getenv(name); };
    // Asked only when the locale's name says no character set. The game runs
    // in the C locale; the player's one is looked at for this moment only.
    const auto codeset = []() -> const char* {
        static std::string set;
        const char* now = std::setlocale(LC_CTYPE, nullptr);
        const std::string saved = now != nullptr ? now : "C";
        if (std::setlocale(LC_CTYPE, "") == nullptr) return nullptr;
        set = ::nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, saved.c_str());
        return set.c_str();
    };
    return speech_from_environment(get, codeset);
}

bool print(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

std::unique_ptr<Console> make_terminal(std::optional<std::uint64_t> seed) {
    return std::make_unique<PosixConsole>(seed);
}

std::unique_ptr<Storage> make_storage(const Story& story, const std::optional<std::string>& path) {
    auto storage = std::make_unique<PosixStorage>(
        PosixStorage::default_folder(), keep_name(story), earlier_keep_names(story),
        [&story](std::string_view record) { return from_record(record, story).kept.has_value(); });
    storage->fresh_command = fresh_command(path);
    storage->story_id = kept_id(story);
    return storage;
}

// A POSIX shell takes these letters as they are; any other word goes in
// single quotes, each of its own single quotes closed, escaped and reopened.
std::string shell_word(std::string_view word) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
    };
    if (!word.empty() && std::all_of(word.begin(), word.end(), plain)) return std::string(word);
    std::string out = "'";
    for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::unique_ptr<SettingsStore> make_settings() {
    return std::make_unique<PosixSettings>(PosixSettings::default_folder());
}

// Notices go to standard error, apart from the story (a transcript piped to
// a file stays the story alone); on a terminal they show on the same screen.
void PosixConsole::notice(std::string_view text) {
    std::string line = ascii_only ? in_ascii(text) : std::string(text);
    line += '\n';
    try {
        write_all(STDERR_FILENO, line);
    } catch (const OutputClosed&) {
        // Nobody to tell: the game goes on all the same.
    }
}

std::size_t PosixConsole::StdinReader::refill(char* buf, std::size_t cap) {
    const long n = read_some(STDIN_FILENO, buf, cap, -1);
    return n > 0 ? static_cast<std::size_t>(n) : 0;  // a broken input ends the game like its end does
}

}  // namespace szkolne
