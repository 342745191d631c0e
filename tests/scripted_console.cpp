// The scripted console: plays in virtual time and keeps a record.
#include "scripted_console.hpp"

#include <algorithm>
#include <cstring>

#include "console/text.hpp"

namespace szkolne::test {

// Plays a game without a terminal: reads come from a string, time is a counter, and what happens
// is appended to a list of events. Each console operation is first charged to the budget, then
// recorded with the current virtual time. Reads go through input(), which picks the line editor or
// the plain string reader; both draw on the same data and position, so type_on_keyboard() belongs
// before the first read. output(), screen() and transcript() are computed from the events, so they
// are empty when events are not kept. An empty list of randoms becomes a single 0, because
// random() takes a remainder by its size.
ScriptedConsole::ScriptedConsole(std::string input, std::vector<std::uint32_t> randoms) : randoms_(std::move(randoms)) {
    in_.data = std::move(input);
    if (randoms_.empty()) randoms_.push_back(0);
}

std::size_t ScriptedConsole::StringReader::refill(char* buf, std::size_t cap) {
    // The smallest of the caller's room, the chunk size and what is left; once the data is used up
    // this is 0.
    const std::size_t n = std::min({cap, chunk, data.size() - pos});
    std::memcpy(buf, data.data() + pos, n);
    pos += n;
    return n;
}

long ScriptedConsole::StringKeys::keys(char* buf, std::size_t cap, int) {
    // Nothing more will come: the wait for the rest of a key ends at once.
    const std::size_t n = con.in_.refill(buf, cap);
    // An empty refill alone is not the end: -1 is returned only when the data is used up too.
    return n == 0 && con.in_.pos == con.in_.data.size() ? -1 : static_cast<long>(n);
}

void ScriptedConsole::StringKeys::echo(std::string_view text) {
    // While this is set, put() records text as echo instead of a write, which keeps it out of
    // output().
    con.echoing_ = true;
    try {
        con.show_echo(text);
    } catch (...) {
        // put() can throw on the budget or the output limit; a flag left set would mark later game
        // text as echo.
        con.echoing_ = false;
        throw;
    }
    con.echoing_ = false;
}

void ScriptedConsole::type_on_keyboard() { keyboard_ = std::make_unique<Keyboard>(keys_); }

InputReader& ScriptedConsole::input() {
    if (keyboard_) return *keyboard_;
    return in_;
}

void ScriptedConsole::count() {
    // With a budget of 3 the third operation passes and the fourth throws, before it leaves an
    // event.
    if (++ops_ > budget_) throw OutOfBudget();
}

void ScriptedConsole::record(Kind kind, std::string text, int ms) {
    if (keep_) events_.push_back(Event{kind, std::move(text), ms, clock_});
}

void ScriptedConsole::note_frame(const void* caller, const void* frame) {
    // Keyed by the return address, so each calling place has its own range of stack addresses.
    auto& f = frames_[reinterpret_cast<std::uintptr_t>(caller)];
    ++f.reads;
    const auto addr = reinterpret_cast<std::uintptr_t>(frame);
    f.lowest = std::min(f.lowest, addr);
    f.highest = std::max(f.highest, addr);
}

void ScriptedConsole::put(std::string_view text) {
    count();
    written_ += text.size();
    // The write that crosses the limit throws and is not recorded: with a limit of 10, writes of 6
    // and 4 bytes pass, and one more byte throws. Echo counts too.
    if (written_ > output_limit_) throw OutputClosed();
    record(echoing_ ? Kind::echo : Kind::write, std::string(text));
}

void ScriptedConsole::wipe() {
    count();
    record(Kind::clear, {});
}

void ScriptedConsole::pause(int ms) {
    count();
    // Recorded before the clock moves, so the event carries the time the pause began: 50 ms at
    // time 100 is stamped 100, and what follows 150.
    record(Kind::pause, {}, ms);
    clock_ += ms;
}

void ScriptedConsole::wait_key() {
    count();
    // Both builtins must be used here, not inside note_frame(), where they would describe this
    // function instead of its caller.
    note_frame(__builtin_return_address(0), __builtin_frame_address(0));
    record(Kind::key, {});
    // Without a keyboard the wait takes nothing from the input.
    if (keyboard_) keyboard_->wait_key();
}

std::optional<int> ScriptedConsole::read_number() {
    count();
    note_frame(__builtin_return_address(0), __builtin_frame_address(0));
    const auto n = input().read_number();
    record(Kind::number, n ? std::to_string(*n) : "?");
    return n;
}

std::string ScriptedConsole::read_word() {
    count();
    note_frame(__builtin_return_address(0), __builtin_frame_address(0));
    std::string w = input().read_word();
    record(Kind::word, w);
    return w;
}

std::string ScriptedConsole::read_line(std::size_t most) {
    count();
    note_frame(__builtin_return_address(0), __builtin_frame_address(0));
    std::string l = input().read_line(most);
    record(Kind::word, l);
    return l;
}

std::uint32_t ScriptedConsole::random() {
    count();
    if (source_) {
        ++drawn_;
        return source_();
    }
    // {5, 9} gives 5, 9, 5 and so on.
    return randoms_[drawn_++ % randoms_.size()];
}

void ScriptedConsole::notice(std::string_view text) {
    count();
    record(Kind::notice, std::string(text));
}

std::string ScriptedConsole::notices() const {
    std::string out;
    for (const Event& e : events_)
        if (e.kind == Kind::notice) out += e.text + "\n";
    return out;
}

std::string ScriptedConsole::output() const {
    std::string out;
    for (const Event& e : events_)
        if (e.kind == Kind::write) out += e.text;
    return out;
}

std::string ScriptedConsole::screen() const {
    std::string out;
    for (const Event& e : events_) {
        if (e.kind == Kind::clear) out.clear();
        if (e.kind == Kind::write || e.kind == Kind::echo) out += e.text;
    }
    return out;
}

std::string ScriptedConsole::transcript(std::size_t from_event) const {
    std::string out;
    bool in_typing = false;
    for (std::size_t i = from_event; i < events_.size(); ++i) {
        const Event& e = events_[i];
        // A letter's pause (50 ms at the normal speed) right before a
        // one-character write is the typewriter.
        const int gap = letter_gap_ms(typing.speed);
        // The bounds check must come before events_[i + 1] is touched. A gap of 0 matches nothing,
        // so text without letter pauses appears as plain writes.
        const bool typed = gap > 0 && e.kind == Kind::pause && e.ms == gap && i + 1 < events_.size() &&
                           events_[i + 1].kind == Kind::write && characters(events_[i + 1].text) == 1;
        if (typed) {
            if (!in_typing) out += "{~";
            in_typing = true;
            // Takes the write together with its pause: pause 50, "a", pause 50, "b", then "\n"
            // comes out as {~ab~} and a line break.
            out += events_[++i].text;
            continue;
        }
        if (in_typing) out += "~}";
        in_typing = false;
        switch (e.kind) {
            case Kind::write:
            case Kind::echo: out += e.text; break;
            case Kind::clear: out += "{clear}"; break;
            case Kind::pause: out += "{pause " + std::to_string(e.ms) + "}"; break;
            case Kind::key: out += "{key}"; break;
            case Kind::number:
            case Kind::word: out += "{in " + e.text + "}"; break;
            case Kind::notice: out += "{notice " + e.text + "}"; break;
        }
    }
    // Closes the mark when the play ends in the middle of typing.
    if (in_typing) out += "~}";
    return out;
}

}  // namespace szkolne::test
