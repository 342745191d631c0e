// Pseudo-terminal plumbing for the tests that drive the real binary.
#include "pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace szkolne::test {

// Runs a program on a fresh pseudo-terminal and records what it writes, with the time each piece
// arrived. The constructor opens both ends and forks; the child rebuilds its session, environment
// and standard streams before exec, while the parent keeps the master end. Terminal output is
// collected only inside pump, so expect, wait_exit and wait_all_gone drain it while they wait, and
// the recorded output is only as fresh as the last such call. wait_exit reaps the child, which
// tells the destructor that nothing is left to kill.
PtySession::PtySession(const char* binary, Options opts) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    const std::string slave_name = ::ptsname(master_);
    // Kept open in the parent for the whole session, so mode() can still read the terminal's
    // settings after the program has ended.
    slave_ = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("no pty slave");
    int in_pipe[2] = {-1, -1};
    if (opts.stdin_is_pipe && ::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    int out_pipe[2] = {-1, -1};
    if (opts.stdout_is_pipe && ::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");

    // Set before the fork, so the program finds this width at its first look.
    if (opts.cols > 0) {
        const winsize ws{24, opts.cols, 0, 0};
        ::ioctl(master_, TIOCSWINSZ, &ws);
    }
    // The pointers refer to strings inside opts, which lives until the constructor returns; execv
    // needs the closing null.
    std::vector<char*> argv{const_cast<char*>(binary)};
    for (auto& a : opts.args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string state_home = opts.state_home;
    if (state_home.empty()) {
        // mkdtemp fills in the X's in place, so tmpl then holds the real path. own_state_home_ is
        // set only here, so the destructor never removes a folder the caller supplied.
        std::string tmpl = "/tmp/szkolne-pty-XXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("no temporary folder");
        own_state_home_ = state_home = tmpl;
    }

    started_ = Clock::now();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("no fork");
    if (pid_ == 0) {
        ::setenv("XDG_STATE_HOME", state_home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", state_home.c_str(), 1);  // the settings too: never the real home
        // These take precedence over LANG, so one inherited from the developer's environment would
        // change the language the tests read.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE"}) ::unsetenv(name);
        ::setenv("LANG", opts.lang.c_str(), 1);
        ::setsid();
        const rlimit no_core{0, 0};  // SIGQUIT tests must not leave core files behind
        ::setrlimit(RLIMIT_CORE, &no_core);
        // setsid comes first because only a session leader without a terminal can acquire one.
        const int tty = ::open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
        ::ioctl(tty, TIOCSCTTY, 0);
        ::dup2(opts.stdin_is_pipe ? in_pipe[0] : tty, 0);
        ::dup2(opts.stdout_is_pipe ? out_pipe[1] : tty, 1);
        ::dup2(tty, 2);
        if (opts.as_job) {
            // A stand-in shell: it leads the session and waits while the game
            // runs as a job in the foreground, then ends as the game did.
            const pid_t game = ::fork();
            // Child and parent both call setpgid, so the group exists whichever of them runs
            // first.
            if (game == 0) {
                ::setpgid(0, 0);
                // The default action of SIGTTOU would stop the game inside tcsetpgrp. An ignored
                // signal stays ignored across exec, so the default is put back before execv.
                if (opts.fg_after_ms == 0) {
                    ::signal(SIGTTOU, SIG_IGN);  // a background group may then take the terminal
                    ::tcsetpgrp(tty, ::getpid());
                    ::signal(SIGTTOU, SIG_DFL);
                }
                ::execv(binary, argv.data());
                ::_exit(127);
            }
            ::setpgid(game, game);
            int status = 0;
            if (opts.job_control) {
                ::signal(SIGTTOU, SIG_IGN);  // the shell takes the terminal from the foreground
                // SIGUSR1 is blocked so that one sent by fg() stays pending until sigwait takes
                // it; its default action would end this shell.
                sigset_t fg;
                sigemptyset(&fg);
                sigaddset(&fg, SIGUSR1);
                ::sigprocmask(SIG_BLOCK, &fg, nullptr);
                // WUNTRACED makes waitpid report stops as well as the end. Each stop hands the
                // terminal to the shell until fg(); any other status means the game has ended and
                // leaves the loop.
                for (;;) {
                    while (::waitpid(game, &status, WUNTRACED) < 0 && errno == EINTR) {
                    }
                    if (!WIFSTOPPED(status)) break;
                    ::tcsetpgrp(tty, ::getpgrp());
                    int sig = 0;
                    ::sigwait(&fg, &sig);
                    ::tcsetpgrp(tty, game);
                    ::kill(-game, SIGCONT);
                }
            }
            if (opts.fg_after_ms > 0) {
                ::usleep(static_cast<useconds_t>(opts.fg_after_ms) * 1000);
                // WNOHANG returns 0 for a job that is still running, so is_stopped stays false and
                // no SIGCONT is sent.
                const bool is_stopped = ::waitpid(game, &status, WUNTRACED | WNOHANG) == game && WIFSTOPPED(status);
                ::tcsetpgrp(tty, game);
                if (is_stopped) ::kill(-game, SIGCONT);
            }
            // If the game was already reaped above, waitpid fails with ECHILD and status keeps the
            // value it had then.
            while (::waitpid(game, &status, 0) < 0 && errno == EINTR) {
            }
            // Dying of the same signal lets wait_exit see the status it would get from the game as
            // a direct child.
            if (WIFSIGNALED(status)) {
                ::signal(WTERMSIG(status), SIG_DFL);
                ::kill(::getpid(), WTERMSIG(status));
            }
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
        } else if (opts.via_shell) {
            // The game as a child of a non-interactive shell, which restores nothing.
            const std::string cmd = std::string("'") + binary + "'; true";
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        } else {
            ::execv(binary, argv.data());
        }
        ::_exit(127);
    }
    // The parent's write end must go, or reading would never reach end of file.
    if (opts.stdout_is_pipe) {
        ::close(out_pipe[1]);
        out_pipe_ = out_pipe[0];
    }
    if (opts.stdin_is_pipe) {
        ::close(in_pipe[0]);
        // A write to a pipe may take only part of the data, so the rest is offered again. It
        // blocks while the pipe is full, until the program reads.
        auto send_all = [fd = in_pipe[1]](std::string_view rest) {
            while (!rest.empty()) {
                const ssize_t n = ::write(fd, rest.data(), rest.size());
                if (n <= 0) return;
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
        };
        // Padding goes out in small pieces, so this side never holds it all.
        const std::string block(64 * 1024, 'x');
        // For example, 150000 bytes go out as 65536, 65536 and 18928.
        for (std::size_t left = opts.piped_padding; left > 0;) {
            const std::size_t n = std::min(left, block.size());
            send_all(std::string_view(block).substr(0, n));
            left -= n;
        }
        send_all(opts.piped_input);
        ::close(in_pipe[1]);
    }
}

PtySession::~PtySession() {
    // Once reaped, the pid may belong to another process, so it must not be signalled.
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!own_state_home_.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(own_state_home_, ec);
    }
    ::close(master_);
    ::close(slave_);
    if (out_pipe_ >= 0) ::close(out_pipe_);
}

PtySession::Clock::time_point PtySession::read_then_close_stdout(std::size_t n, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (piped_out_.size() < n && Clock::now() < end) {
        pollfd p{out_pipe_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        // The cap means no more than n bytes are ever taken: with n = 5000, a first read of 4096
        // leaves at most 904 for the next.
        const ssize_t got = ::read(out_pipe_, buf, std::min(sizeof buf, n - piped_out_.size()));
        if (got <= 0) break;
        piped_out_.append(buf, static_cast<std::size_t>(got));
    }
    ::close(out_pipe_);
    // Keeps the destructor from closing the descriptor a second time.
    out_pipe_ = -1;
    return Clock::now();
}

void PtySession::pump(std::chrono::milliseconds wait) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
        out_.append(buf, static_cast<std::size_t>(n));
        arrivals_.emplace_back(Clock::now(), out_.size());
    }
}

PtySession::Clock::time_point PtySession::arrival(std::size_t offset) const {
    // Each entry holds the total size after a read. With sizes 10 and 25, offset 9 belongs to the
    // first and offset 10 to the second; an offset not yet received gives max().
    for (const auto& [when, size] : arrivals_)
        if (offset < size) return when;
    return Clock::time_point::max();
}

std::optional<PtySession::Clock::time_point> PtySession::expect(const std::string& text,
                                                                std::chrono::milliseconds timeout, std::size_t from) {
    const auto end = Clock::now() + timeout;
    // Searching before checking the deadline finds text already collected even with a zero
    // timeout. The time returned is then that of this call; arrival() tells when the bytes came.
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

void PtySession::resize(unsigned short cols) {
    const winsize ws{24, cols, 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::signal(int sig) { ::kill(pid_, sig); }

void PtySession::fg() { ::kill(pid_, SIGUSR1); }

void PtySession::signal_group(int sig) { ::kill(-pid_, sig); }

std::optional<int> PtySession::wait_exit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::wait4(pid_, &status, WNOHANG, &usage_);
        if (r == pid_) {
            exited_ = Clock::now();
            reaped_ = true;
            // Picks up output written just before the exit, without waiting for more.
            pump(std::chrono::milliseconds(0));
            return status;
        }
        if (Clock::now() >= end) return std::nullopt;
        pump(std::chrono::milliseconds(5));  // keep draining so the game never blocks on a full terminal
    }
}

int PtySession::leave(std::chrono::milliseconds timeout) {
    send("2\n");
    const auto status = wait_exit(timeout);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

long PtySession::peak_resident_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

bool PtySession::await_line_mode(bool on, std::chrono::milliseconds timeout) const {
    const auto end = Clock::now() + timeout;
    for (;;) {
        const termios t = mode();
        const bool line = (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
        // With only one of the two flags set, neither line nor raw holds, so the wait goes on.
        const bool raw = !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO);
        if (on ? line : raw) return true;
        if (Clock::now() >= end) return false;
        ::usleep(2000);
    }
}

bool PtySession::wait_all_gone(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    // Our child leads its own process group; signal 0 finds any member still alive.
    while (::kill(-pid_, 0) == 0) {
        if (Clock::now() >= end) return false;
        pump(std::chrono::milliseconds(5));
    }
    return true;
}

pid_t PtySession::foreground() const { return ::tcgetpgrp(master_); }

bool PtySession::stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself contain spaces or ')', so the last ')'
    // is the one that counts. In "42 (a) b) T" it is at index 8 and the state letter at 10. An
    // unreadable file leaves the line empty and gives false.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

termios PtySession::mode() const {
    // Zeroed, so a failed tcgetattr reads as all flags off.
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
}

}  // namespace szkolne::test
