// The game in a web page: a console over the page's terminal, with pauses that
// hand control back to the browser while they wait (Asyncify).
#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <random>

#include "game/game.hpp"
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

namespace szkolne {

namespace {


// A browser has one thread: a pause must give it back (a timer), never spin.
void sleep_until(Pacer::Clock::time_point t) {
    const double ms = std::chrono::duration<double, std::milli>(t - Pacer::Clock::now()).count();
    if (ms >= 1) emscripten_sleep(static_cast<unsigned>(std::floor(ms)));
}

class BrowserConsole final : public PacedConsole, private KeySource {
public:
    BrowserConsole() : PacedConsole(Pacer(&Pacer::Clock::now, &sleep_until)), rng_(szkolne_seed()) {}

    std::uint32_t random() override { return static_cast<std::uint32_t>(rng_()); }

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

// One whole game, from the main menu until it ends; the page calls it again
// for a fresh game. Returns the exit status a terminal would see.
extern "C" EMSCRIPTEN_KEEPALIVE int szkolne_play() {
    szkolne::BrowserConsole console;
    szkolne::Game game{{}, console};
    return szkolne::run(game, szkolne::Activity::menu);
}
