// A console for tests: input from a string, a virtual clock, and a record of
// everything the game did to the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/line_editor.hpp"
#include "console/input_reader.hpp"

namespace szkolne::test {

// Thrown when a game uses more console operations than a test allowed:
// a loop that never ends fails instead of hanging.
struct OutOfBudget : std::runtime_error {
    OutOfBudget() : std::runtime_error("console operation budget used up") {}
};

class ScriptedConsole final : public Console {
public:
    enum class Kind { write, clear, pause, key, number, word, echo, notice };
    struct Event {
        Kind kind;
        std::string text;     // what was written, or what a read returned ("?" for no number)
        int ms = 0;           // pause length
        std::int64_t at = 0;  // virtual time when it happened, in ms
    };

    // Blows are drawn from `randoms` in a cycle.
    explicit ScriptedConsole(std::string input, std::vector<std::uint32_t> randoms = {0});

    void pause(int ms) override;
    void wait_key() override;
    std::optional<int> read_number() override;
    std::string read_word() override;
    std::string read_line(std::size_t most) override;
    std::uint32_t random() override;
    void notice(std::string_view text) override;

    // Settings for long or hostile runs.
    void keep_events(bool keep) { keep_ = keep; }
    void set_budget(std::uint64_t ops) { budget_ = ops; }
    void close_output_after(std::size_t bytes) { output_limit_ = bytes; }
    void feed_in_chunks_of(std::size_t n) { in_.chunk = n; }
    // The input as keys typed on a keyboard, in chunks of feed_in_chunks_of:
    // through the line editor, with its echo recorded as writes, and the key
    // wait taking one key of it.
    void type_on_keyboard();
    // A screen this many columns wide, for word wrap (0: unknown, as on a pipe).
    void set_width(int columns) { width_ = columns; }
    // Draws blows from a function instead, e.g. one that looks at the game state.
    void set_random(std::function<std::uint32_t()> source) { source_ = std::move(source); }

    std::int64_t now() const { return clock_; }
    std::uint64_t operations() const { return ops_; }
    std::size_t randoms_drawn() const { return drawn_; }
    const std::vector<Event>& events() const { return events_; }
    // Everything written, clears and the echo of typed keys left out.
    std::string output() const;
    // The notices, one a line.
    std::string notices() const;
    // What stands on the screen: everything written or echoed since the last clear.
    std::string screen() const;
    // The whole play as text, with {clear}, {pause N}, {key}, {in ...}, {notice ...} marks
    // and typed text between {~ and ~}.
    std::string transcript(std::size_t from_event = 0) const;
    // Bytes of the input the game has taken so far (read ahead, not taken, does not count).
    std::size_t input_taken() const { return in_.pos - in_.buffered(); }

    // Stack addresses seen at the reads, by the place in the game that asked:
    // one address per place means the reads never ran deeper, however long the play.
    struct Frames {
        std::uintptr_t lowest = UINTPTR_MAX, highest = 0;
        std::uint64_t reads = 0;
    };
    const std::map<std::uintptr_t, Frames>& read_frames() const { return frames_; }

protected:
    int width() const override { return width_; }
    void put(std::string_view text) override;
    void wipe() override;

private:
    struct StringReader final : InputReader {
        std::string data;
        std::size_t pos = 0;
        std::size_t chunk = 4096;
        std::size_t refill(char* buf, std::size_t cap) override;
    };
    struct StringKeys final : KeySource {
        ScriptedConsole& con;
        explicit StringKeys(ScriptedConsole& c) : con(c) {}
        long keys(char* buf, std::size_t cap, int timeout_ms) override;
        void echo(std::string_view text) override;
    };
    InputReader& input();

    void count();
    void record(Kind kind, std::string text, int ms = 0);
    void note_frame(const void* caller, const void* frame);

    StringReader in_;
    StringKeys keys_{*this};
    std::unique_ptr<Keyboard> keyboard_;  // set when typing on a keyboard
    std::vector<std::uint32_t> randoms_;
    std::function<std::uint32_t()> source_;
    std::size_t drawn_ = 0;
    std::int64_t clock_ = 0;
    std::uint64_t ops_ = 0;
    std::uint64_t budget_ = UINT64_MAX;
    std::size_t written_ = 0;
    std::size_t output_limit_ = SIZE_MAX;
    bool keep_ = true;
    bool echoing_ = false;
    int width_ = 0;
    std::vector<Event> events_;
    std::map<std::uintptr_t, Frames> frames_;
};

}  // namespace szkolne::test
