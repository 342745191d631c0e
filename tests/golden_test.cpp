// One complete game compared byte for byte with a transcript kept in tests/data.
//
// To accept a deliberate change, regenerate the transcript and read the diff:
//   SZKOLNE_UPDATE_GOLDEN=1 build/tests/game_tests --gtest_filter='Golden.*' && git diff tests/data
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_play.hpp"

namespace szkolne::test {
namespace {

const std::string golden_path = std::string(SZKOLNE_TEST_DATA) + "/whole_game.txt";


std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Golden, AWholeGameMatchesItsTranscript) {
    Play p(whole_game_input);
    rig_duels(p, {"Blok B"});
    p.from();
    ASSERT_EQ(p.status, 0);
    const std::string actual =
        p.con.transcript() + "\n{exit " + std::to_string(p.status) + " at " + std::to_string(p.con.now()) + " ms}\n";
    if (std::getenv("SZKOLNE_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden_path, std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << golden_path;
    }
    const std::string expected = read_file(golden_path);
    ASSERT_FALSE(expected.empty()) << "missing " << golden_path;
    if (actual != expected) {
        std::size_t at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
        const std::size_t from = at < 200 ? 0 : at - 200;
        FAIL() << "transcript differs at byte " << at << "\nexpected: ..." << expected.substr(from, 400)
               << "\nactual:   ..." << actual.substr(from, 400);
    }
}

// The same game typed on a keyboard, all of it ahead and in small pieces, with
// Enter as a terminal sends it and a key for the about screen: through the
// line editor it plays exactly as piped, and each line typed is echoed once.
TEST(Golden, TheSameGameTypedAheadOnAKeyboardPlaysTheSame) {
    std::string typed = std::string("3\rk") + (whole_game_input + 2);
    std::replace(typed.begin(), typed.end(), '\n', '\r');
    Play piped(whole_game_input), keys(typed);
    rig_duels(piped, {"Blok B"});
    rig_duels(keys, {"Blok B"});
    keys.con.feed_in_chunks_of(3);
    keys.con.type_on_keyboard();
    piped.from();
    keys.from();
    EXPECT_EQ(keys.status, 0);
    EXPECT_EQ(keys.g.st, piped.g.st);

    // All but the echo happens alike, at the same moments.
    auto game = [](const ScriptedConsole& con) {
        std::string out;
        for (const auto& e : con.events())
            if (e.kind != ScriptedConsole::Kind::echo)
                out += std::to_string(static_cast<int>(e.kind)) + ":" + e.text + ":" + std::to_string(e.ms) + "@" +
                       std::to_string(e.at) + "\n";
        return out;
    };
    EXPECT_EQ(game(keys.con), game(piped.con));
    std::string echoed;
    for (const auto& e : keys.con.events())
        if (e.kind == ScriptedConsole::Kind::echo) echoed += e.text;
    EXPECT_EQ(echoed, whole_game_input);
}

}  // namespace
}  // namespace szkolne::test
