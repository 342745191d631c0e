// Pseudo-terminal plumbing for the tests that drive the real binary.
#include "pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace szkolne::test {

PtySession::PtySession(const char* binary, Options opts) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    const std::string slave_name = ::ptsname(master_);
    slave_ = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("no pty slave");
    int in_pipe[2] = {-1, -1};
    if (opts.stdin_is_pipe && ::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");

    started_ = Clock::now();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("no fork");
    if (pid_ == 0) {
        ::setsid();
        const int tty = ::open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
        ::ioctl(tty, TIOCSCTTY, 0);
        ::dup2(opts.stdin_is_pipe ? in_pipe[0] : tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
        if (opts.via_shell) {
            const std::string cmd = std::string("exec '") + binary + "'";
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        } else {
            ::execl(binary, binary, static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    if (opts.stdin_is_pipe) {
        ::close(in_pipe[0]);
        std::string_view rest = opts.piped_input;
        while (!rest.empty()) {
            const ssize_t n = ::write(in_pipe[1], rest.data(), rest.size());
            if (n <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(in_pipe[1]);
    }
}

PtySession::~PtySession() {
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
}

void PtySession::pump(std::chrono::milliseconds wait) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) out_.append(buf, static_cast<std::size_t>(n));
}

std::optional<PtySession::Clock::time_point> PtySession::expect(const std::string& text,
                                                                std::chrono::milliseconds timeout, std::size_t from) {
    const auto end = Clock::now() + timeout;
    while (out_.find(text, from) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pump(std::min(left, std::chrono::milliseconds(20)));
    }
    return Clock::now();
}

void PtySession::send(const std::string& bytes) {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("pty write failed");
}

void PtySession::signal(int sig) { ::kill(pid_, sig); }

std::optional<int> PtySession::wait_exit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = Clock::now();
            reaped_ = true;
            pump(std::chrono::milliseconds(0));
            return status;
        }
        if (Clock::now() >= end) return std::nullopt;
        pump(std::chrono::milliseconds(5));  // keep draining so the game never blocks on a full terminal
    }
}

termios PtySession::mode() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
}

}  // namespace szkolne::test
