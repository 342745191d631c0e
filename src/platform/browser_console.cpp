// The game in a web page: a console over the page's terminal, with pauses that
// hand control back to the browser while they wait (Asyncify).
#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>

#include "game/game.hpp"
#include "game/storage.hpp"
#include "console/line_editor.hpp"
#include "console/paced_console.hpp"

// The page's side (page.js): Module.szkolne.output(bytes), .columns(), .keys(cap, timeout_ms).
EM_JS(void, szkolne_output, (const char* text, int size), { Module.szkolne.output(HEAPU8.slice(text, text + size)); });
EM_JS(int, szkolne_columns, (), { return Module.szkolne.columns(); });
EM_JS(unsigned, szkolne_seed, (), { return crypto.getRandomValues(new Uint32Array(1))[0]; });
// Waits up to timeout_ms (-1: as long as it takes) for keys; copies up to cap bytes of them.
EM_ASYNC_JS(int, szkolne_keys, (char* buf, int cap, int timeout_ms), {
    const keys = await Module.szkolne.keys(cap, timeout_ms);
    HEAPU8.set(keys, buf);
    return keys.length;
});

// The kept game's side of the page (page.js): the claim it made on load
// ("ours", "elsewhere" or "unavailable:why"), the page's localStorage, and
// the notice line. Strings cross as UTF-8; what JavaScript returns is
// allocated with malloc and freed here.
EM_JS(char*, szkolne_storage_call, (const char* what, const char* arg), {
    const answer = Module.szkolne.storage(UTF8ToString(what), UTF8ToString(arg));
    if (answer === null || answer === undefined) return 0;
    const size = lengthBytesUTF8(answer) + 1;
    const out = _malloc(size);
    stringToUTF8(answer, out, size);
    return out;
});
EM_JS(void, szkolne_notice, (const char* text), { Module.szkolne.notice(UTF8ToString(text)); });

namespace szkolne {

namespace {

// Asks the page; nothing when it answered null.
std::optional<std::string> ask(const char* what, const std::string& arg = {}) {
    char* answer = szkolne_storage_call(what, arg.c_str());
    if (answer == nullptr) return std::nullopt;
    std::string out(answer);
    std::free(answer);
    return out;
}

// The kept game in the page's localStorage, under one key, in the same record
// as everywhere; the page holds a Web Lock for its life, so a second tab finds out.
class BrowserStorage final : public Storage {
public:
    Claim claim(std::string& why) override {
        const std::string answer = ask("claim").value_or("unavailable:brak odpowiedzi strony");
        if (answer == "ours") return Claim::ours;
        if (answer == "elsewhere") return Claim::elsewhere;
        why = answer.substr(answer.find(':') + 1);
        return Claim::unavailable;
    }
    std::optional<std::string> load() override { return ask("load"); }
    bool store(std::string_view record, std::string& why) override {
        const std::string answer = ask("store", std::string(record)).value_or("brak odpowiedzi strony");
        if (answer == "ok") return true;
        why = answer;
        return false;
    }
    std::string set_aside() override { return ask("set_aside").value_or(""); }
    std::string fresh_hint() const override { return "przycisk Nowa gra"; }
};


// A browser has one thread: a pause must give it back (a timer), never spin.
void sleep_until(Pacer::Clock::time_point t) {
    const double ms = std::chrono::duration<double, std::milli>(t - Pacer::Clock::now()).count();
    if (ms >= 1) emscripten_sleep(static_cast<unsigned>(std::floor(ms)));
}

class BrowserConsole final : public PacedConsole, private KeySource {
public:
    BrowserConsole() : PacedConsole(Pacer(&Pacer::Clock::now, &sleep_until)), rng_(szkolne_seed()) {}

    std::uint32_t random() override { return static_cast<std::uint32_t>(rng_()); }
    // Shown in the page's notice line, apart from the story.
    void notice(std::string_view text) override { szkolne_notice(std::string(text).c_str()); }

protected:
    int width() const override { return szkolne_columns(); }
    void put(std::string_view text) override { szkolne_output(text.data(), static_cast<int>(text.size())); }
    void wipe() override { put(clear_sequence); }

    Reader& input() override { return keyboard_; }
    void wait_for_key() override { keyboard_.wait_key(); }

private:
    long keys(char* buf, std::size_t cap, int timeout_ms) override {
        return szkolne_keys(buf, static_cast<int>(cap), timeout_ms);
    }
    void echo(std::string_view text) override { show_echo(text); }

    Keyboard keyboard_{*this};
    std::mt19937 rng_;
};

}  // namespace

}  // namespace szkolne

// One whole game, from where the kept game stands (or, with `fresh`, the
// main menu of a new world) until it ends; the page calls it again for
// another. Returns the exit status a terminal would see.
extern "C" EMSCRIPTEN_KEEPALIVE int szkolne_play(int fresh) {
    szkolne::BrowserConsole console;
    szkolne::BrowserStorage storage;
    szkolne::Game game{{}, console, 0, &storage};
    const szkolne::Activity first = szkolne::begin(game, fresh != 0);
    return szkolne::run(game, first);
}
