// The real terminal on Linux and macOS.
#pragma once

#include <cstdint>
#include <optional>

#include "console/line_editor.hpp"
#include "console/paced_console.hpp"
#include "console/input_reader.hpp"

namespace szkolne {

// When standard input is a terminal, the game keeps it in its own mode for
// the whole run (no kernel echo, no line mode; Ctrl+C and Ctrl+\ still work)
// and edits lines itself, so keys typed ahead stay unseen until a read shows
// them. Every way out, and Ctrl+Z, gives the shell its mode back.
class PosixConsole final : public PacedConsole, private KeySource {
public:
    // Blows from `seed` (a replay), or without one from the clock.
    explicit PosixConsole(std::optional<std::uint64_t> seed);
    ~PosixConsole() override;
    PosixConsole(const PosixConsole&) = delete;
    PosixConsole& operator=(const PosixConsole&) = delete;

    void notice(std::string_view text) override;

protected:
    InputReader& input() override;
    void wait_for_key() override;
    int width() const override;
    void put(std::string_view text) override;
    void wipe() override;

private:
    // Standard input that is no terminal: read as it comes.
    class StdinReader final : public InputReader {
        std::size_t refill(char* buf, std::size_t cap) override;
    };

    long keys(char* buf, std::size_t cap, int timeout_ms) override;
    void echo(std::string_view text) override;

    bool out_is_tty_;
    bool keyboard_mode_ = false;  // standard input is a terminal in the game's mode
    int echo_fd_ = -1;            // the terminal, when standard output goes elsewhere
    EchoLine echo_line_;          // the echo drawn there
    int echo_column_ = 0;
    // A terminal's width in columns (0: unknown), asked again after a resize.
    class Width {
    public:
        int of(int fd) const;

    private:
        mutable long seen_ = -1;
        mutable int columns_ = 0;
    };
    Width screen_width_;  // standard output's
    Width echo_width_;    // the echo's, when standard output goes elsewhere
    StdinReader piped_;
    Keyboard keyboard_{*this};
};

}  // namespace szkolne
