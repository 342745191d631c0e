// libFuzzer target: a whole game, in virtual time, on whatever bytes the player types.
//
// The first four bytes seed the blows of the duels, and their top bit says
// whether the rest is piped in or typed on a keyboard (through the line
// editor, in pieces of 1 to 8 bytes); the next bit, whether the game's own
// story is played or the example, whose teacher and finale ask questions;
// the rest is what the player types.
// The game must end when the input does, within a number of console operations
// proportional to the input: a read that loops without consuming input, or a
// scene that replays forever, runs out of budget and aborts. The game is kept
// as it goes: every record stored must read back as itself, and a game must
// go on from the last one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "game/game.hpp"
#include "kept_check.hpp"
#include "scripted_console.hpp"

namespace {

// The most console operations one byte of input may buy. The dearest is a
// wrong pill: two bytes ("0\n") replay the whole introduction, about 3300 operations.
constexpr std::uint64_t ops_per_byte = 5000;
constexpr std::uint64_t ops_base = 50000;

// The example story, read once.
const szkolne::Story& example() {
    static const szkolne::Story story = [] {
        std::ifstream in(SZKOLNE_EXAMPLE_STORY, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        auto r = szkolne::read_story(text.str());
        if (!r.story) std::abort();
        return std::move(*r.story);
    }();
    return story;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t seed = 0;
    const std::size_t seed_bytes = size < 4 ? size : 4;
    std::memcpy(&seed, data, seed_bytes);
    std::string input(reinterpret_cast<const char*>(data) + seed_bytes, size - seed_bytes);

    szkolne::test::ScriptedConsole con(std::move(input));
    con.keep_events(false);
    std::uint32_t state = seed | 1u;  // xorshift32 never leaves a non-zero state
    con.set_random([&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    });
    con.set_budget(ops_base + ops_per_byte * size);
    if (seed & 0x80000000u) {
        con.feed_in_chunks_of(1 + (seed >> 8) % 8);
        con.type_on_keyboard();
    }

    if (seed & 0x40000000u) {
        // Kept as any story's game is; what check_kept() replays is the game's own.
        szkolne::test::MemoryStorage storage(example());
        szkolne::Game game{szkolne::fresh_state(example()), con, 0, &storage, {}, example()};
        if (szkolne::run(game, szkolne::begin(game, false)) != 0) std::abort();
        szkolne::test::check_read_back(storage, example());
        return 0;
    }
    szkolne::test::MemoryStorage storage;
    szkolne::Game game{{}, con};
    game.storage = &storage;
    const int status = szkolne::run(game, szkolne::begin(game, false));  // OutOfBudget escapes: a finding
    if (status != 0) std::abort();  // output never closes here: only leaving or running out of input
    szkolne::test::check_kept(storage);
    return 0;
}
