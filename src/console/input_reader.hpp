// Reading numbers and words from a stream of bytes, in bounded memory.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace szkolne {

// The bytes that end a word and that the reader skips before one. The kept
// game's record accepts a word's bytes by this same rule.
constexpr bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A small buffer over some byte source. Both the terminal and the scripted
// console read through it, so they parse input the same way.
class InputReader {
public:
    // Words longer than this are kept only this long: no command is that long,
    // so a cut word still counts as unknown.
    static constexpr std::size_t max_word = 64;

    virtual ~InputReader() = default;

    // Throws InputEnded when the input is over before anything is read.
    std::optional<int> read_number();
    std::string read_word();
    std::string read_line(std::size_t most);

    // Bytes waiting in the buffer (read from the source, not yet taken).
    std::size_t buffered() const { return end_ - pos_; }

protected:
    // Fills buf with up to cap bytes; returns 0 at the end of the input.
    virtual std::size_t refill(char* buf, std::size_t cap) = 0;

private:
    int peek();  // next byte (0..255) or -1 at the end
    void take() { ++pos_; }
    void skip_blanks();
    void drop_line();

    std::array<char, 4096> buf_{};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

}  // namespace szkolne
