// libFuzzer target: the story reader on any bytes, and every story it accepts played on whatever the player types.
//
// The bytes up to the first NUL are the story (a story cannot hold a NUL),
// the rest is what the player types. Any bytes must give either a story or
// problems that each name a line, a column and what is wrong (at most
// listed_problems and the line counting the rest, the same when only the
// problems are kept). A story that is accepted must play: the game ends
// when the input does, within a number
// of console operations bounded by the input and the story's size (so no
// scene or finale can play for ever without reading), every record it
// keeps reads back as itself against that story, and its pack (what the
// players' page carries) reads back as the same story. Its compass words
// can each be typed as one word, none alike, even as a terminal that shows
// only ASCII walks by them. The pack reader
// takes the same bytes too, and may only refuse them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/input_reader.hpp"
#include "console/language.hpp"
#include "game/game.hpp"
#include "game/record.hpp"
#include "story/pack.hpp"
#include "kept_check.hpp"
#include "scripted_console.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    const std::string_view text = bytes.substr(0, nul);
    const std::string input(nul == std::string_view::npos ? std::string_view{} : bytes.substr(nul + 1));

    (void)szkolne::unpack(bytes);
    const szkolne::Reading r = szkolne::read_story(text);
    for (const szkolne::Problem& p : r.problems)
        if (p.line < 1 || p.column < 1 || p.message.empty()) std::abort();
    if (r.problems.size() > szkolne::listed_problems + 1) std::abort();
    if (szkolne::describe("", szkolne::read_story(text, szkolne::Keep::problems).problems) !=
        szkolne::describe("", r.problems))
        std::abort();  // the check that keeps no story must find the same
    if (!r.story) {
        if (r.problems.empty()) std::abort();  // refused without a word of why
        return 0;
    }
    const szkolne::Story& story = *r.story;
    if (szkolne::unpack(szkolne::pack(story)) != story) std::abort();
    const szkolne::Word compass[] = {szkolne::Word::north, szkolne::Word::south, szkolne::Word::east, szkolne::Word::west};
    for (const bool ascii_only : {false, true}) {
        for (const szkolne::Word a : compass) {
            const std::string typed = szkolne::compass_typed(a, story.word(a), ascii_only);
            if (typed.empty() || typed.find(' ') != std::string::npos || typed.size() > szkolne::InputReader::max_word)
                std::abort();
            for (const szkolne::Word b : compass)
                if (a != b && typed == szkolne::compass_typed(b, story.word(b), ascii_only)) std::abort();
        }
    }

    szkolne::test::ScriptedConsole con(input);
    con.keep_events(false);
    std::uint32_t state = static_cast<std::uint32_t>(size) | 1u;
    con.set_random([&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    });
    // Between two reads the game plays at most the whole story (a wrong
    // answer may replay the finale), a duel and a turn; each read takes a byte.
    con.set_budget(100000 + (input.size() + 1) * (8 * text.size() + 100000));

    szkolne::test::MemoryStorage storage(story);
    szkolne::Game game{szkolne::fresh_state(story), con, 0, &storage, {}, story};
    const int status = szkolne::run(game, szkolne::begin(game, false));  // OutOfBudget escapes: a finding
    if (status != 0) std::abort();
    for (const std::string& kept : storage.stored)
        if (!szkolne::test::read_back_fault(kept, story).empty()) std::abort();
    return 0;
}
