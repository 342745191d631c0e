// The game in a web page: a console over the page's transcript and input line,
// with pauses and reads that hand control back to the browser (Asyncify).
#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "console/dice.hpp"
#include "console/language.hpp"
#include "console/paced_console.hpp"
#include "game/game.hpp"
#include "game/record.hpp"
#include "game/storage.hpp"
#include "platform/browser_story.hpp"
#include "story/page_words.hpp"

// What the page gives the game (web/page/game.js). Strings cross as UTF-8; what
// the page answers with is allocated with malloc and freed here. read_line,
// wait_key and sleep hand control back to the browser until they are done
// (Asyncify: the wasm's stack is unwound and later rewound).
extern "C" {
SZKOLNE_FROM_PAGE(output) void page_output(const char* text, int size);
SZKOLNE_FROM_PAGE(clear) void page_clear();
SZKOLNE_FROM_PAGE(seed) unsigned page_seed();
// Milliseconds on the page's monotonic clock (performance.now()).
SZKOLNE_FROM_PAGE(now) double page_now();
SZKOLNE_FROM_PAGE(sleep) void page_sleep(unsigned ms);
// Waits for the player's next line (1: a number is asked, 0: a word), which
// the page shows after the prompt; it comes without its line break.
SZKOLNE_FROM_PAGE(read_line) char* page_read_line(int number);
// Waits for one key or a tap; the key is the wait's, never the input line's.
SZKOLNE_FROM_PAGE(wait_key) void page_wait_key();
// The kept game: the claim the page made on load ("ours", "elsewhere" or
// "unavailable:why"), its localStorage, and the notice line.
SZKOLNE_FROM_PAGE(storage) char* page_storage(const char* what, const char* arg);
SZKOLNE_FROM_PAGE(notice) void page_notice(const char* text);
// The text speed chosen on the page, by its number (see speed_numbered).
SZKOLNE_FROM_PAGE(speed) int page_speed();
}

namespace szkolne {

namespace {

// A browser has one thread: a pause must give it back (a timer), never spin.
Pacer::Clock::time_point now() {
    return Pacer::Clock::time_point(
        std::chrono::duration_cast<Pacer::Clock::duration>(std::chrono::duration<double, std::milli>(page_now())));
}

void sleep_until(Pacer::Clock::time_point t) {
    const double ms = std::chrono::duration<double, std::milli>(t - now()).count();
    if (ms >= 1) page_sleep(static_cast<unsigned>(std::floor(ms)));
}

// Asks the page; nothing when it answered null.
std::optional<std::string> ask(const char* what, const std::string& arg = {}) {
    char* answer = page_storage(what, arg.c_str());
    if (answer == nullptr) return std::nullopt;
    std::string out(answer);
    std::free(answer);
    return out;
}

// The kept game in the page's localStorage, under one key, in the same record
// as everywhere; the page holds a Web Lock for its life, so a second tab finds out.
class BrowserStorage final : public Storage {
public:
    // The page says whose game it keeps (the build wrote the story's id into it).
    explicit BrowserStorage(const Story& story) : story_(story) { story_id = ask("story").value_or(""); }
    Claim claim(std::string& why) override {
        const std::string answer = ask("claim").value_or("unavailable:brak odpowiedzi strony");
        if (answer == "ours") return Claim::ours;
        if (answer == "elsewhere") return Claim::elsewhere;
        why = answer.substr(answer.find(':') + 1);
        return Claim::unavailable;
    }
    Loaded load() override {
        if (auto record = ask("load")) return Loaded::record(std::move(*record));
        // A game an earlier version kept under another key (the page knows
        // them, from the first on): taken over when it is this story's, and
        // its old key dropped once the page has written it under its own.
        for (int i = 0;; ++i) {
            auto record = ask("earlier", std::to_string(i));
            if (!record) return Loaded::nothing();
            if (from_record(*record, story_, story_id).kept) {
                ask("take", std::to_string(i));
                return Loaded::record(std::move(*record));
            }
        }
    }
    bool store(std::string_view record, std::string& why) override {
        const std::string answer = ask("store", std::string(record)).value_or("brak odpowiedzi strony");
        if (answer == "ok") return true;
        why = answer;
        return false;
    }
    std::string set_aside() override { return ask("set_aside").value_or(""); }
    // Where a new game is started on the page: its button, named in the story's language.
    std::string fresh_hint() const override { return ask("hint").value_or(""); }
    // The page refuses a store only when another page keeps the game or the
    // browser's storage is gone: trying again would not help.
    int failures_to_give_up() const override { return 1; }

private:
    const Story& story_;
};

// Whole lines from the page's input line, parsed by the same reader as
// everywhere: the rest of a line ("NORTH NORTH") stays for the next read.
class PageLines final : public InputReader {
public:
    bool number = false;  // what the next line is asked for

private:
    std::size_t refill(char* buf, std::size_t cap) override {
        if (handed_ == line_.size()) {
            char* line = page_read_line(number ? 1 : 0);
            line_ = line;
            std::free(line);
            line_ += '\n';
            handed_ = 0;
        }
        const std::size_t n = std::min(cap, line_.size() - handed_);
        std::memcpy(buf, line_.data() + handed_, n);
        handed_ += n;
        return n;
    }

    std::string line_;
    std::size_t handed_ = 0;
};

// The page wraps the transcript's words itself (CSS), so the game's own wrap
// stays off: width() is left unknown.
class BrowserConsole final : public PacedConsole {
public:
    // Blows from `seed` (a replay), or without one from the page's random
    // number, which a replay never asks for.
    explicit BrowserConsole(std::optional<std::uint64_t> seed)
        : PacedConsole(Pacer(&now, &sleep_until), Dice(seed, seed ? 0 : page_seed())) {}

    // Shown in the page's notice line, apart from the story.
    void notice(std::string_view text) override { page_notice(std::string(text).c_str()); }
    // The page's control may change between lines; the page shows lines whole to readers itself.
    void refresh_typing() override {
        typing.speed = speed_numbered(page_speed()).value_or(TextSpeed::normal);
    }

protected:
    void put(std::string_view text) override { page_output(text.data(), static_cast<int>(text.size())); }
    void wipe() override { page_clear(); }
    void reading(Read what) override { lines_.number = what == Read::number; }
    InputReader& input() override { return lines_; }
    void wait_for_key() override { page_wait_key(); }

private:
    PageLines lines_;
};

}  // namespace

}  // namespace szkolne

namespace szkolne {

std::optional<Story> played_story;

char* page_string(const std::string& s) {
    char* copy = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

}  // namespace szkolne

// One whole game, from where the kept game stands (or, with `fresh`, the
// main menu of a new world) until it ends; the page calls it again for
// another. With `seed` (a whole number in decimal, as --seed takes it; null
// for none) the blows are a terminal's with that seed, so the same answers
// replay the same game; a seed refused is said in the notice line, with a
// terminal's status 2. Returns the exit status a terminal would see.
// A page without a story that can be played gets status 2, as a terminal
// given a story with errors, and nothing is kept.
extern "C" EMSCRIPTEN_KEEPALIVE int szkolne_play(int fresh, const char* seed) {
    const std::optional<szkolne::Story>& story = szkolne::played_story;
    if (!story) return 2;
    // The page's notices speak the story's language (Polish, or English for
    // any other), and show every letter of it.
    szkolne::set_speech({szkolne::page_language(story->language), true});
    std::optional<std::uint64_t> seeded;
    if (seed != nullptr) {
        seeded = szkolne::seed_named(seed);
        if (!seeded) {
            page_notice(szkolne::tr(szkolne::not_a_seed, {seed}).c_str());
            return 2;
        }
    }
    szkolne::BrowserConsole console(seeded);
    szkolne::BrowserStorage storage(*story);
    szkolne::Game game{szkolne::fresh_state(*story), console, 0, &storage, {}, *story};
    const szkolne::Activity first = szkolne::begin(game, fresh != 0);
    return szkolne::run(game, first);
}
