// Terminal I/O for Linux and macOS: raw writes, escape-sequence clearing,
// deadline pauses and a one-key read from the controlling terminal.
#include "posix_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "terminal.hpp"

namespace szkolne {

namespace {

// Written on every fd, terminal or not: home, clear screen, clear scrollback.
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

// The key wait switches the terminal out of line mode; a signal that ends the
// process meanwhile must put it back first. These are touched only by the
// wait and the handler.
volatile std::sig_atomic_t key_fd = -1;
termios saved_mode{};
constexpr int restored_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restore_and_reraise(int sig) {
    if (key_fd >= 0) ::tcsetattr(key_fd, TCSANOW, &saved_mode);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Reads what one key sends: a plain key is one byte, but arrows and function
// keys send an escape sequence, whose rest arrives right behind it.
void read_one_key(int fd) {
    char buf[64];
    ssize_t n;
    do n = ::read(fd, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    if (n <= 0 || buf[0] != '\x1b') return;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 30) > 0 && (p.revents & POLLIN)) {
        if (::read(fd, buf, sizeof buf) <= 0) return;
    }
}

}  // namespace

PosixConsole::PosixConsole() : rng_(static_cast<std::mt19937::result_type>(std::time(nullptr))) {
    // A closed pipe must come back as an error from write(), not kill us mid-line.
    ::signal(SIGPIPE, SIG_IGN);
}

void PosixConsole::write(std::string_view text) { write_all(STDOUT_FILENO, text); }

void PosixConsole::clear() { write_all(STDOUT_FILENO, clear_sequence); }

void PosixConsole::pause(int ms) { pacer_.pause(std::chrono::milliseconds(ms)); }

void PosixConsole::wait_key() {
    // Piped input has no keyboard behind it: nothing to wait for.
    if (!::isatty(STDIN_FILENO)) return;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) {
        ::close(fd);
        return;
    }
    saved_mode = mode;
    key_fd = fd;
    struct sigaction act {
    }, old[std::size(restored_signals)];
    act.sa_handler = restore_and_reraise;
    sigemptyset(&act.sa_mask);
    for (std::size_t i = 0; i < std::size(restored_signals); ++i) ::sigaction(restored_signals[i], &act, &old[i]);

    // Echo and line mode off; ISIG stays on so Ctrl+C still interrupts.
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &mode);
    read_one_key(fd);
    ::tcsetattr(fd, TCSANOW, &saved_mode);

    for (std::size_t i = 0; i < std::size(restored_signals); ++i) ::sigaction(restored_signals[i], &old[i], nullptr);
    key_fd = -1;
    ::close(fd);
    pacer_.restart();
}

std::optional<int> PosixConsole::read_number() {
    auto n = in_.read_number();
    pacer_.restart();
    return n;
}

std::string PosixConsole::read_word() {
    auto w = in_.read_word();
    pacer_.restart();
    return w;
}

std::unique_ptr<Console> make_terminal() { return std::make_unique<PosixConsole>(); }

std::uint32_t PosixConsole::random() { return static_cast<std::uint32_t>(rng_()); }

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
