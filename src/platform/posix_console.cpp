// Terminal I/O for Linux and macOS: the game's terminal mode and its signals,
// raw writes, escape-sequence clearing, deadline pauses and the keyboard.
#include "platform/posix_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "platform/terminal.hpp"

namespace szkolne {

namespace {

// Home, clear screen, clear scrollback.
constexpr std::string_view clear_sequence = "\x1b[H\x1b[2J\x1b[3J";

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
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
volatile std::sig_atomic_t width_changed = 1;

// A background job may not set the mode (the terminal would stop it for
// trying); its turn comes with the SIGCONT of `fg`. A terminal whose session
// has ended (the shell hung up) belongs to nobody's foreground, and is set all the same.
void set_mode(const termios& mode) {
    if (tty_fd < 0) return;
    const pid_t foreground = ::tcgetpgrp(tty_fd);
    if (foreground < 0 || foreground == ::getpgrp()) ::tcsetattr(tty_fd, TCSANOW, &mode);
}

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void on_fatal(int sig) {
    set_mode(shell_mode);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered, and fatal, once this handler returns
}

void install(int sig, void (*handler)(int)) {
    struct sigaction act {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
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
    set_mode(game_mode);  // keys typed meanwhile stay queued: TCSANOW flushes nothing
    errno = saved;
}

extern "C" void on_stop(int) {
    const int saved = errno;
    set_mode(shell_mode);
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);  // stops here; SIGCONT puts the game's mode back
    install(SIGTSTP, on_stop);
    errno = saved;
}

extern "C" void on_resize(int) { width_changed = 1; }

[[noreturn]] void on_terminate() {
    set_mode(shell_mode);
    std::abort();
}

}  // namespace

PosixConsole::PosixConsole()
    : out_is_tty_(::isatty(STDOUT_FILENO) != 0), rng_(static_cast<std::mt19937::result_type>(std::time(nullptr))) {
    // A closed pipe must come back as an error from write(), not kill us mid-line.
    ::signal(SIGPIPE, SIG_IGN);
    install(SIGWINCH, on_resize);
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &shell_mode) != 0) return;

    game_mode = shell_mode;
    // Echo and line mode off, and Ctrl+V or Ctrl+O left to us; ISIG stays on.
    game_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    game_mode.c_cc[VMIN] = 1;
    game_mode.c_cc[VTIME] = 0;
    for (int sig : fatal_signals) install_unless_ignored(sig, on_fatal);
    install_unless_ignored(SIGTSTP, on_stop);
    install(SIGCONT, on_continue);
    std::set_terminate(on_terminate);
    tty_fd = STDIN_FILENO;
    set_mode(game_mode);
    keyboard_mode_ = true;
    // Echo belongs on the terminal, also when the game's output goes to a file.
    if (!out_is_tty_) echo_fd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

PosixConsole::~PosixConsole() {
    if (keyboard_mode_) {
        set_mode(shell_mode);
        tty_fd = -1;
    }
    if (echo_fd_ >= 0) ::close(echo_fd_);
}

int PosixConsole::width() const {
    if (!out_is_tty_) return 0;
    if (width_changed) {
        width_changed = 0;
        winsize ws{};
        width_ = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
    }
    return width_;
}

void PosixConsole::put(std::string_view text) { write_all(STDOUT_FILENO, text); }

// A transcript in a file or a pipe has no screen to clear.
void PosixConsole::wipe() {
    if (out_is_tty_) write_all(STDOUT_FILENO, clear_sequence);
}

Reader& PosixConsole::input() {
    if (keyboard_mode_) return keyboard_;
    return piped_;
}

void PosixConsole::wait_for_key() {
    // Piped input has no keyboard behind it: nothing to wait for.
    if (keyboard_mode_) keyboard_.wait_key();
}

std::uint32_t PosixConsole::random() { return static_cast<std::uint32_t>(rng_()); }

long PosixConsole::keys(char* buf, std::size_t cap, int timeout_ms) {
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) continue;  // a resize, or back from Ctrl+Z
        if (ready < 0) return -1;
        if (ready == 0) return 0;
        const ssize_t n = ::read(STDIN_FILENO, buf, cap);
        if (n > 0) return n;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return -1;  // the terminal hung up
    }
}

void PosixConsole::echo(std::string_view text) {
    if (out_is_tty_) {
        put_unwrapped(text);
    } else if (echo_fd_ >= 0) {
        try {
            write_all(echo_fd_, text);
        } catch (const OutputClosed&) {
            // Only the echo is lost; the game's own output goes on.
        }
    }
}

std::unique_ptr<Console> make_terminal() { return std::make_unique<PosixConsole>(); }

std::size_t PosixConsole::StdinReader::refill(char* buf, std::size_t cap) {
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, cap);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        return 0;  // a broken input ends the game like its end does
    }
}

}  // namespace szkolne
