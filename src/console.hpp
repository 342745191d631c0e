// The console interface: every effect the game has on the world goes through it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace szkolne {

// Thrown by a console when the game can no longer go on talking to the player.
struct ConsoleClosed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Standard input has ended: the game ends quietly with status 0.
struct InputEnded : ConsoleClosed {
    InputEnded() : ConsoleClosed("input ended") {}
};
// Output can no longer be written (closed pipe, hung-up terminal).
struct OutputClosed : ConsoleClosed {
    OutputClosed() : ConsoleClosed("output closed") {}
};

class Console {
public:
    virtual ~Console() = default;

    // Writes text and makes it visible before anything else happens.
    virtual void write(std::string_view text) = 0;
    // Clears the window and puts the cursor at its top left.
    virtual void clear() = 0;
    // Suspends play for ms milliseconds.
    virtual void pause(int ms) = 0;
    // Waits for one key press without echo, leaving buffered input alone.
    virtual void wait_key() = 0;
    // Reads a signed decimal number. Empty when the input holds no number
    // (or one that does not fit 32 bits); the rest of that line is then dropped.
    virtual std::optional<int> read_number() = 0;
    // Reads one blank-separated word (very long words come back cut short).
    virtual std::string read_word() = 0;
    // The next value of the game's pseudo-random sequence.
    virtual std::uint32_t random() = 0;

    // Writes text followed by a line break, in one piece.
    void line(std::string_view text);
    // Writes a line break alone.
    void empty_line() { write("\n"); }
};

// Story text: each character after its own 50 ms pause, then a line break
// unless the caller asks to leave it out.
void typewrite(Console& con, std::string_view text, bool line_break = true);

// Numbers as the status lines show them: integers plainly, reals in the
// short general form (0, 50, 100).
std::string num(int value);
std::string num(float value);

}  // namespace szkolne
