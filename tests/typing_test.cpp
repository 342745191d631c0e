// Text speed and whole lines: only the letters' pauses change, never the game's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "console/text.hpp"
#include "param_names.hpp"
#include "test_play.hpp"

namespace szkolne::test {
namespace {

using Kind = ScriptedConsole::Kind;

// The events as "p50 wA ..." (pauses and writes), for a short line.
std::string events_of(const ScriptedConsole& con) {
    std::string out;
    for (const auto& e : con.events()) {
        if (!out.empty()) out += ' ';
        out += e.kind == Kind::pause ? "p" + std::to_string(e.ms) : "w" + e.text;
    }
    return out;
}

struct TypingCase {
    const char* name;
    Typing typing;
    const char* events;  // of typewrite(text) and its line break
    std::string text = "Ala ma";
    bool ascii_only = false;  // a screen that shows only ASCII
};

class Typewriter : public ::testing::TestWithParam<TypingCase> {};

TEST_P(Typewriter, TypesAtItsSpeed) {
    const TypingCase& c = GetParam();
    ScriptedConsole con("");
    con.typing = c.typing;
    con.ascii_only = c.ascii_only;
    typewrite(con, c.text);
    EXPECT_EQ(events_of(con), c.events);
}

// Letters beyond ASCII: one pause and one write per character, however many
// bytes it takes, and on a screen that shows only ASCII the same pauses for
// its plain letters and question marks.
const std::string letters = "Łódź 中😀";

INSTANTIATE_TEST_SUITE_P(
    Speeds, Typewriter,
    ::testing::Values(
        TypingCase{"normal", {}, "p50 wA p50 wl p50 wa p50 w  p50 wm p50 wa w\n"},
        TypingCase{"fast", {TextSpeed::fast, false}, "p10 wA p10 wl p10 wa p10 w  p10 wm p10 wa w\n"},
        TypingCase{"at_once", {TextSpeed::at_once, false}, "wAla ma\n"},
        // Whole lines: one write, when the last letter would have come.
        TypingCase{"whole_lines", {TextSpeed::normal, true}, "p300 wAla ma\n"},
        TypingCase{"whole_lines_fast", {TextSpeed::fast, true}, "p60 wAla ma\n"},
        TypingCase{"whole_lines_at_once", {TextSpeed::at_once, true}, "wAla ma\n"},
        TypingCase{"utf8", {}, "p50 wŁ p50 wó p50 wd p50 wź p50 w  p50 w中 p50 w😀 w\n", letters},
        TypingCase{"utf8_fast", {TextSpeed::fast, false}, "p10 wŁ p10 wó p10 wd p10 wź p10 w  p10 w中 p10 w😀 w\n",
                   letters},
        TypingCase{"ascii", {}, "p50 wL p50 wo p50 wd p50 wz p50 w  p50 w? p50 w? w\n", letters, true},
        // Whole lines wait the letters, not the bytes: 7 x 50 ms.
        TypingCase{"utf8_whole_lines", {TextSpeed::normal, true}, "p350 wŁódź 中😀\n", letters},
        TypingCase{"ascii_whole_lines", {TextSpeed::normal, true}, "p350 wLodz ??\n", letters, true},
        TypingCase{"utf8_at_once", {TextSpeed::at_once, false}, "wŁódź 中😀\n", letters},
        TypingCase{"ascii_at_once", {TextSpeed::at_once, false}, "wLodz ??\n", letters, true}),
    NAMED_BY(p.name));

// Every write the typewriter makes is a whole character, at any width that
// lays the line out: the page decodes each write on its own, so half a
// letter would show as two broken ones.
TEST(Typewriter, NeverSplitsALetterBetweenWrites) {
    const std::string text = "Zażółć gęślą jaźń, 中文 i 😀 e\xcc\x81 ŻÓŁW";
    for (int width : {0, 5, 8, 13}) {
        ScriptedConsole con("");
        con.set_width(width);
        typewrite(con, text);
        for (const auto& e : con.events()) {
            if (e.kind != Kind::write) continue;
            ASSERT_EQ(characters(e.text), 1u) << "width " << width << ": '" << e.text << "'";
            std::size_t i = 0;
            EXPECT_NE(next_char(e.text, i), U'\uFFFD') << "width " << width << ": a broken letter";
        }
        EXPECT_EQ(con.now(), 50 * static_cast<std::int64_t>(characters(text))) << "width " << width;
        // The transcript marks them all as typed, the multi-byte ones too.
        EXPECT_EQ(con.transcript(), "{~" + con.output().substr(0, con.output().size() - 1) + "~}\n") << width;
    }
}

std::string golden_transcript() {
    std::ifstream in(std::string(SZKOLNE_TEST_DATA) + "/whole_game.txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string t = s.str();
    return t.substr(0, t.rfind("\n{exit "));  // the transcript alone
}

std::string without(std::string s, const std::string& what) {
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
    return s;
}

Play whole_game(Typing typing, int width = 0) {
    Play p(whole_game_input);
    p.con.typing = typing;
    p.con.set_width(width);
    rig_duels(p, {"Blok B"});
    p.from();
    return p;
}

// The pauses that are not a letter's: every one the game makes besides typing.
std::vector<int> story_pauses(const ScriptedConsole& con) {
    const int gap = letter_gap_ms(con.typing.speed);
    std::vector<int> out;
    const auto& ev = con.events();
    for (std::size_t i = 0; i < ev.size(); ++i) {
        if (ev[i].kind != Kind::pause) continue;
        const bool letter = gap > 0 && ev[i].ms == gap && i + 1 < ev.size() && ev[i + 1].kind == Kind::write &&
                            characters(ev[i + 1].text) == 1;
        if (!letter) out.push_back(ev[i].ms);
    }
    return out;
}

TEST(WholeGame, FastTypesTheSameGameWithEveryOtherPauseAsItWas) {
    const Play normal = whole_game({}), fast = whole_game({TextSpeed::fast, false});
    EXPECT_EQ(fast.con.transcript(), golden_transcript());
    EXPECT_EQ(story_pauses(fast.con), story_pauses(normal.con));
    EXPECT_LT(fast.con.now(), normal.con.now());
}

TEST(WholeGame, AtOnceShowsTheGoldenTextWithEveryOtherPause) {
    const Play normal = whole_game({}), at_once = whole_game({TextSpeed::at_once, false});
    EXPECT_EQ(at_once.status, 0);
    EXPECT_EQ(at_once.con.transcript(), without(without(golden_transcript(), "{~"), "~}"));
    EXPECT_EQ(story_pauses(at_once.con), story_pauses(normal.con));
}

// Whole lines keep the rhythm to the millisecond: the same screens, the same
// end, and each line shown when its last letter would have been.
TEST(WholeGame, WholeLinesKeepTheRhythmToTheMillisecond) {
    const Play normal = whole_game({}), whole = whole_game({TextSpeed::normal, true});
    EXPECT_EQ(whole.con.output(), normal.con.output());
    EXPECT_EQ(whole.con.now(), normal.con.now());
    // Every write of the whole-lines game happens when the same text was
    // complete in the normal one.
    std::vector<std::int64_t> done;  // when each byte of the output was written, in the normal game
    for (const auto& e : normal.con.events())
        if (e.kind == Kind::write) done.insert(done.end(), e.text.size(), e.at);
    std::size_t written = 0;
    for (const auto& e : whole.con.events()) {
        if (e.kind != Kind::write || e.text.empty()) continue;
        written += e.text.size();
        ASSERT_LE(written, done.size());
        EXPECT_EQ(e.at, done[written - 1]) << e.text;
    }
}

// On a narrow screen a line written whole breaks where its letters would have.
TEST(WholeGame, WholeLinesAndAtOnceWrapAsTheLettersDo) {
    const std::string normal = whole_game({}, 30).con.output();
    EXPECT_EQ(whole_game({TextSpeed::normal, true}, 30).con.output(), normal);
    EXPECT_EQ(whole_game({TextSpeed::at_once, false}, 30).con.output(), normal);
}

}  // namespace
}  // namespace szkolne::test
