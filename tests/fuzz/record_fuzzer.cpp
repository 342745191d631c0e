// libFuzzer target: the kept game's record parser on hostile bytes.
//
// With the first byte odd, the rest gets a correct checksum line first, so
// the fuzzer reaches past the checksum into the fields. Whatever the parser
// accepts must be a record it would write itself (written again, it reads
// back the same), and a game must play on from it without fault, keeping
// only records that read back as themselves and that play goes on from. A
// record refused is said, and nothing said of it acts on the terminal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls.hpp"
#include "game/record.hpp"
#include "kept_check.hpp"
#include "scripted_console.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        char sum[32];
        std::snprintf(sum, sizeof sum, "checksum=%08x\n", szkolne::crc32(text));
        text += sum;
    }
    const szkolne::Parsed parsed = szkolne::from_record(text);
    if (!parsed.kept) {
        if (parsed.why.empty()) std::abort();  // a refusal always says why
        // What the start says of it, as a terminal would get it.
        szkolne::test::MemoryStorage storage;
        storage.record = text;
        szkolne::test::ScriptedConsole con("");
        szkolne::Game g{{}, con};
        g.storage = &storage;
        szkolne::begin(g, false);
        if (con.notices().find(parsed.why) == std::string::npos) std::abort();
        if (!szkolne::test::acting_character(con.output() + con.notices()).empty()) std::abort();
        return 0;
    }
    const szkolne::Parsed again = szkolne::from_record(szkolne::to_record(parsed.kept->st, parsed.kept->next));
    if (!again.kept || !(again.kept->st == parsed.kept->st) || again.kept->next != parsed.kept->next) std::abort();

    // A few steps of play from it, kept as it goes: a bound of 0 in a duel,
    // say, would trap here, and a record it keeps must read back.
    szkolne::test::MemoryStorage storage;
    storage.record = text;
    szkolne::test::ScriptedConsole con("1\n1\nNORTH\nWEST\n1\n", {7, 3, 1});
    con.keep_events(false);
    con.set_budget(200000);
    szkolne::Game g{{}, con};
    g.storage = &storage;
    const szkolne::Activity at = szkolne::begin(g, false);
    if (at != parsed.kept->next || !(g.st == parsed.kept->st)) std::abort();
    try {
        szkolne::run(g, at);
    } catch (const szkolne::test::OutOfBudget&) {
        std::abort();
    }
    szkolne::test::check_kept(storage);
    return 0;
}
