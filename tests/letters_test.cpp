// A story written with Polish letters, played where the screen shows them and where it shows only ASCII.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "console/language.hpp"
#include "game/game.hpp"
#include "story/story.hpp"
#include "scripted_console.hpp"

namespace szkolne::test {
namespace {

using Kind = ScriptedConsole::Kind;

const Story& letters_story() {
    static const Story story = [] {
        std::ifstream in(std::string(SZKOLNE_TEST_DATA) + "/litery.story", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        Reading r = read_story(s.str());
        EXPECT_TRUE(r.problems.empty()) << describe("litery.story", r.problems);
        return r.story ? *r.story : builtin_story();
    }();
    return story;
}

// The whole story: its one class, its entrance, the teacher, the finale, and back to the menu.
struct LettersPlay {
    // The player's blows land at their strongest, the teacher's not at all.
    ScriptedConsole con{"1\n1\nEAST\nEAST\n", {5, 0}};
    Game g{{}, con, 0, nullptr, {}, letters_story()};

    explicit LettersPlay(bool ascii_only) {
        con.ascii_only = ascii_only;
        con.set_budget(100000);
        g.st = fresh_state(g.story);
        run(g);
    }
};

// Every pause and its moment: the rhythm of the play, whatever its letters look like.
std::vector<std::pair<int, std::int64_t>> rhythm(const ScriptedConsole& con) {
    std::vector<std::pair<int, std::int64_t>> out;
    for (const auto& e : con.events())
        if (e.kind == Kind::pause) out.emplace_back(e.ms, e.at);
    return out;
}

TEST(PolishLetters, AreTypedOnePausePerLetter) {
    const LettersPlay p(false);
    const std::string t = p.con.transcript();
    for (const char* line : {"{~Zażółć gęślą jaźń.~}\n", "{~Źdźbło łąki, żółw i ćma.~}\n", "{~Pani Łucja mówi: |Dzień dobry!|~}\n",
                             "{~Koniec, ale nie ostatni dzień.~}\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << "\nin:\n" << t;
    // "Zażółć gęślą jaźń." is 18 letters in 27 bytes: its last letter comes 18 x 50 ms after its first pause.
    const auto& ev = p.con.events();
    const auto first = std::find_if(ev.begin(), ev.end(), [](const auto& e) { return e.text == "Z"; });
    ASSERT_NE(first, ev.end());
    const auto last = std::find_if(first, ev.end(), [](const auto& e) { return e.text == "."; });
    ASSERT_NE(last, ev.end());
    EXPECT_EQ(last->at - (first - 1)->at, 18 * 50);
}

TEST(PolishLetters, ReachAnAsciiScreenWithoutDiacriticsAtTheSamePace) {
    const LettersPlay shown(false), plain(true);
    const std::string t = plain.con.transcript();
    for (const char* line : {"{~Zazolc gesla jazn.~}\n", "{~Zdzblo laki, zolw i cma.~}\n", "{~Pani Lucja mowi: |Dzien dobry!|~}\n",
                             "{~Koniec, ale nie ostatni dzien.~}\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << "\nin:\n" << t;
    for (unsigned char c : plain.con.output()) ASSERT_LT(c, 0x80) << plain.con.output();
    // The names of the place and the class in the status lines too, and the same pauses at the same moments.
    EXPECT_NE(plain.con.output().find("Wejscie glowne"), std::string::npos);
    EXPECT_EQ(rhythm(plain.con), rhythm(shown.con));
    EXPECT_EQ(without_diacritics(shown.con.output()), plain.con.output());
}

}  // namespace
}  // namespace szkolne::test
