// The console interface: every effect the game has on the world goes through it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace szkolne {

// Home, clear the screen, clear the scrollback: every terminal the game runs
// on (xterm and its kin, the Linux console, Windows 10's console) knows it.
inline constexpr std::string_view clear_sequence = "\x1b[H\x1b[2J\x1b[3J";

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

// Throws `e`. The browser's builds have no exceptions (a page never ends
// its input, and a throw there could never be caught): there it stops the
// program, as such a throw always did, and the exceptions' machinery stays
// out of the page.
#if defined(__cpp_exceptions)
#define SZKOLNE_THROW(e) throw e
#else
#define SZKOLNE_THROW(e) std::abort()
#endif

// Draws the echo of a line being typed. The echo is the typed text, with a
// DEL (0x7F) for "erase the last character typed". Each character's first
// cell is remembered, so an erase puts the cursor back exactly: also after
// the terminal wrapped the line at its edge, where "\b \b" would erase the
// wrong cell, and also for wide characters. A line break starts a new line.
class EchoLine {
public:
    static constexpr char erase = '\x7f';

    // The bytes that show `echo` on a screen `width` columns wide (0: unknown,
    // taken as endless) with the cursor at `column`, which moves with it.
    std::string render(std::string_view echo, int width, int& column);

private:
    struct Start {
        int row;     // rows below the row the line began on
        int column;  // its first cell
    };
    std::vector<Start> starts_;
    int row_ = 0;
};

// How story text appears. Only the letters change: every other pause of the
// game stays as it is, since the pauses are the story's rhythm.
enum class TextSpeed { normal, fast, at_once };
struct Typing {
    TextSpeed speed = TextSpeed::normal;
    // Each line written whole, at the moment its last letter would have been
    // typed: the same rhythm, but a screen reader gets whole lines.
    bool whole_lines = false;
    bool operator==(const Typing&) const = default;
};
// The pause before each letter: 50 ms as the game was made, 10 ms, or none.
int letter_gap_ms(TextSpeed speed);
// The speeds by the names the command line and the settings use: normal, fast, instant.
std::string_view speed_name(TextSpeed speed);
std::optional<TextSpeed> speed_named(std::string_view name);
// The speed by the number the page's control sends: 0 normal, 1 fast, 2 instant.
std::optional<TextSpeed> speed_numbered(int page_number);

class Console {
public:
    virtual ~Console() = default;

    // How the typewriter shows story text (the game's own way by default).
    Typing typing{};
    // Called before each line is typed: a console whose player can change
    // the setting during play (a page's control) reads it here.
    virtual void refresh_typing() {}
    // The screen shows only ASCII (its character set is not UTF-8): what the
    // game writes reaches it through in_ascii(), a character still one character.
    bool ascii_only = false;

    // Writes text and makes it visible before anything else happens. Where the
    // screen's width is known, a space before a word that would not fit on the
    // line is written as a line break instead.
    void write(std::string_view text);
    // Clears the window and puts the cursor at its top left.
    void clear();
    // Suspends play for ms milliseconds.
    virtual void pause(int ms) = 0;
    // Waits for one key press without echo, leaving buffered input alone.
    virtual void wait_key() = 0;
    // Reads a signed decimal number. Empty when the input holds no number
    // (or one that does not fit 32 bits); the rest of that line is then dropped.
    virtual std::optional<int> read_number() = 0;
    // Reads one blank-separated word (very long words come back cut short).
    virtual std::string read_word() = 0;
    // Reads the next line that holds more than blanks, whole, without its
    // line break: a longer line than `most` bytes comes back as its first
    // most + 1, so the caller can tell it was longer.
    virtual std::string read_line(std::size_t most) = 0;
    // The next value of the game's pseudo-random sequence.
    virtual std::uint32_t random() = 0;
    // A line about the program rather than the story (a kept game restored,
    // one that cannot be kept), shown apart from the story's output where
    // the platform can (a terminal's standard error, a notice on the page).
    virtual void notice(std::string_view text) { line(text); }

    // Writes text that fit() laid out, in one piece: what writing it a byte at
    // a time would show.
    void write_fitted(std::string_view shown);
    // Writes text followed by a line break, in one piece.
    void line(std::string_view text);
    // Writes a line break alone.
    void empty_line() { write("\n"); }

    // Text as write() would show it from the current column, one character
    // for each character of `text`: the typewriter lays out a whole line
    // first, so its breaks fall where a word ends. A blank that the screen's
    // edge swallows comes back as a NUL, which write() shows as nothing.
    std::string fit(std::string_view text) const;

protected:
    // The screen's width in columns; 0 when unknown (a pipe, a file).
    virtual int width() const { return 0; }
    // Puts text on the screen as it is.
    virtual void put(std::string_view text) = 0;
    // Blanks the screen.
    virtual void wipe() = 0;
    // Shows the echo of typed keys (see EchoLine) where the cursor stands.
    void show_echo(std::string_view echo);

private:
    int column_ = 0;  // where the cursor stands on its line, as far as we wrote
    EchoLine echo_line_;
};


// Lays out `text` for a screen `width` columns wide (0: unknown, nothing
// changes) with the cursor at `column`, which it leaves where the text ends:
// a blank before a word that would not fit becomes a line break, and a blank
// that would only carry the cursor over the edge to an empty line is left out.
// The column counts screen cells; `width` means "at the edge, not yet wrapped".
std::string wrap(std::string_view text, int width, int& column);

// Story text: each character after its own pause (50 ms at the normal
// speed), however many bytes it takes, then a line break unless the caller
// asks to leave it out.
void typewrite(Console& con, std::string_view text, bool line_break = true);

// Numbers as the status lines show them: integers plainly, reals in the
// short general form (0, 50, 100).
std::string num(int value);
std::string num(float value);

}  // namespace szkolne
