// The game's own line editor: keys as typed become lines to read, with the echo a player expects.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/input_reader.hpp"

namespace szkolne {

// Bytes the first key of `keys` takes: one byte, one UTF-8 character, or a
// whole escape sequence (ESC [ ... final byte, ESC O x, the Linux console's
// ESC [ [ x). An Escape followed by anything else is the Escape key alone:
// the key after it stays a key of its own. 0 while the key is still
// arriving; once `settled` (nothing more is coming soon), a cut sequence
// counts as it stands.
std::size_t key_length(std::string_view keys, bool settled);

// The editing keys, as the terminal is set (stty erase, kill, werase, eof);
// -1 for a key the terminal has turned off. Backspace (0x7F and Ctrl+H)
// always erases as well.
struct EditKeys {
    int erase = 0x7F;
    int kill = 0x15;   // Ctrl+U: the whole line
    int werase = 0x17; // Ctrl+W: the last word
    int eof = 0x04;    // Ctrl+D: the end of input, on an empty line
};

// Keys typed ahead wait here unseen; a read takes them into a line, echoing
// each as if typed then. Memory stays fixed however much is typed.
class LineEditor {
public:
    static constexpr std::size_t max_line = 1024;     // bytes of one line; keys past it are refused
    static constexpr std::size_t max_pending = 4096;  // keys typed ahead; the rest waits with the sender

    enum class Status { more, line, ended };

    void set_keys(const EditKeys& keys) { keys_ = keys; }

    // How many more bytes feed() takes now.
    std::size_t room() const { return max_pending - (pending_.size() - head_); }
    bool has_pending() const { return head_ < pending_.size(); }
    // Keys as they arrive; anything past room() is dropped.
    void feed(std::string_view keys);

    // Edits the current line with the pending keys and appends to `echo` what
    // the screen should show (EchoLine's language: text, and a DEL for each
    // character erased). Status::line once Enter ended it (see line()),
    // Status::ended for Ctrl+D on an empty line.
    Status edit(std::string& echo, bool settled);
    // The finished line, with its line break.
    std::string_view line() const { return line_; }
    // Starts the next line.
    void next_line() { line_.clear(); }

    // Takes exactly one key, echoing nothing; false when none has arrived.
    // An escape sequence still arriving counts at once (the wait stays
    // prompt); the rest of it is dropped as it comes.
    bool take_key(bool settled);

private:
    void insert(std::string_view key, std::string& echo);
    void erase_last(std::string& echo);
    void compact();
    void drop_rest_of_cut_key(bool settled);

    EditKeys keys_;
    std::string cut_key_;  // the part of an escape sequence a key wait took before the rest came
    std::string pending_;
    std::size_t head_ = 0;
    std::string line_;
    bool skip_lf_ = false;  // a CR ended the last line: a LF right behind it is the same Enter
};

// Where a Keyboard gets its keys and shows its echo: the platform's part.
class KeySource {
public:
    virtual ~KeySource() = default;
    // Waits for keys up to timeout_ms (-1: as long as it takes) and stores up
    // to cap bytes of them. 0 when none came in time; -1 when no more ever will.
    virtual long keys(char* buf, std::size_t cap, int timeout_ms) = 0;
    virtual void echo(std::string_view text) = 0;
};

// Numbers and words read from what the player types on a keyboard.
class Keyboard final : public InputReader {
public:
    // How long the rest of a key may take to arrive while a line is typed
    // (readline waits as long): over a slow link an arrow key's bytes can
    // come apart, and an Escape alone does nothing in a line anyway.
    static constexpr int escape_wait_ms = 500;

    explicit Keyboard(KeySource& source) : source_(source) {}

    void set_keys(const EditKeys& keys) { editor_.set_keys(keys); }

    // Waits for exactly one key from those typed ahead or typed next; nothing is echoed.
    // Throws InputEnded when the keyboard is gone.
    void wait_key();

protected:
    std::size_t refill(char* buf, std::size_t cap) override;

private:
    // Waits for more keys once; false when the keyboard is gone.
    bool pull(bool& settled);

    KeySource& source_;
    LineEditor editor_;
    std::size_t handed_ = 0;  // bytes of the finished line already given to the reader
    bool have_line_ = false;
};

}  // namespace szkolne
