// Runs the real game binary on a pseudo-terminal and watches what it writes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>

namespace szkolne::test {

class PtySession {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        bool stdin_is_pipe = false;  // feed standard input from a pipe instead of the terminal
        std::string piped_input;     // written to that pipe, which is then closed
        bool via_shell = false;      // start the game under a plain `sh -c`
    };

    explicit PtySession(const char* binary, Options opts);
    explicit PtySession(const char* binary) : PtySession(binary, Options{}) {}
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Waits until `text` has appeared in the output after position `from`;
    // returns when it was first seen, or nothing on timeout.
    std::optional<Clock::time_point> expect(const std::string& text, std::chrono::milliseconds timeout,
                                            std::size_t from = 0);
    void send(const std::string& bytes);
    void signal(int sig);
    // Waits for the process to end; the raw wait status, or nothing on timeout.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);

    // The terminal's current mode, as the game left it.
    termios mode() const;
    const std::string& output() const { return out_; }
    Clock::time_point started() const { return started_; }
    Clock::time_point exited() const { return exited_; }

private:
    void pump(std::chrono::milliseconds wait);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    std::string out_;
    Clock::time_point started_;
    Clock::time_point exited_;
    bool reaped_ = false;
};

}  // namespace szkolne::test
