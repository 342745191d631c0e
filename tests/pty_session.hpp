// Runs the real game binary on a pseudo-terminal and watches what it writes.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace szkolne::test {

// Texts the real-binary tests wait for.
inline constexpr const char* menu_title = "Witaj w grze RPG dziejacej sie w naszej szkole!";
inline constexpr const char* about_prompt = "Kliknij enter, by wrocic do menu: ";

inline bool line_mode_and_echo(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }
inline constexpr const char* clear_sequence = "\x1b[H\x1b[2J\x1b[3J";

class PtySession {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        bool stdin_is_pipe = false;       // feed standard input from a pipe instead of the terminal
        std::string piped_input{};        // written to that pipe, which is then closed
        std::size_t piped_padding = 0;    // bytes of 'x' written before piped_input
        bool via_shell = false;           // start the game under a plain `sh -c`
        bool stdout_is_pipe = false;      // standard output to a pipe this side reads
        unsigned short cols = 0;          // the terminal's width (0: unknown, as a bare pty starts)
        bool as_job = false;              // as a shell starts a job: its own foreground process group
        // With as_job: started in the background (`szkolne-rpg &`), brought
        // to the foreground after this long as bash's `fg` does: SIGCONT only
        // if the job is stopped then.
        int fg_after_ms = 0;
        // With as_job: the stand-in shell does job control as an interactive
        // one does: when the job stops, the shell takes the terminal back
        // (a resize then signals the shell, not the job) until fg().
        bool job_control = false;
        std::vector<std::string> args{};  // command-line arguments
        // LANG for the game, every other locale variable unset: by default
        // Polish without diacritics, the language of every line the tests read.
        std::string lang = "pl_PL";
        // Where the game keeps its record and its settings (XDG_STATE_HOME,
        // XDG_CONFIG_HOME); empty: a fresh
        // folder of the session's own, removed with it. Never the real home.
        std::string state_home{};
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
    // Resizes the terminal, as a window's resize does (the game gets SIGWINCH).
    void resize(unsigned short cols);
    void signal(int sig);
    // With job_control: the stopped job gets the terminal back and SIGCONT, as `fg` does.
    void fg();
    // To every process on the terminal, as the terminal itself would.
    void signal_group(int sig);
    // Chooses 2 at the menu and waits for the game to end: its exit status,
    // or -1 when it did not exit by itself within `timeout`.
    int leave(std::chrono::milliseconds timeout);
    // Waits for the process to end; the raw wait status, or nothing on timeout.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    // Waits until every process started on the terminal has ended (the game
    // may outlive the shell it was started from); false on timeout.
    bool wait_all_gone(std::chrono::milliseconds timeout);

    // With stdout_is_pipe: reads up to n bytes of the game's output, then
    // closes the pipe as `head -c n` would; returns when it closed it.
    Clock::time_point read_then_close_stdout(std::size_t n, std::chrono::milliseconds timeout);
    const std::string& piped_output() const { return piped_out_; }
    // The process's peak resident memory in KiB since it started the game
    // (Linux: VmHWM, which counts only what the game itself touched); -1 if unknown.
    long peak_resident_kib() const;
    // Resources the process used (after wait_exit).
    const rusage& usage() const { return usage_; }

    // The foreground process group of the terminal (with as_job: the game's).
    pid_t foreground() const;
    // Whether process `pid` is stopped (Linux: /proc), false if unknown.
    static bool stopped(pid_t pid);

    // The terminal's current mode, as the game left it.
    termios mode() const;
    // Waits until line mode and echo are both on (or, with false, both off).
    bool await_line_mode(bool on, std::chrono::milliseconds timeout) const;
    const std::string& output() const { return out_; }
    // When the byte at `offset` of the output arrived.
    Clock::time_point arrival(std::size_t offset) const;
    Clock::time_point started() const { return started_; }
    Clock::time_point exited() const { return exited_; }

private:
    void pump(std::chrono::milliseconds wait);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    std::string out_;
    std::vector<std::pair<Clock::time_point, std::size_t>> arrivals_;  // (when, output size after)
    std::string piped_out_;
    int out_pipe_ = -1;
    rusage usage_{};
    Clock::time_point started_;
    Clock::time_point exited_;
    bool reaped_ = false;
    std::string own_state_home_;  // made for this session, removed at its end
};

}  // namespace szkolne::test
