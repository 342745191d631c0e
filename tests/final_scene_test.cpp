// The final scene: pills, masks, the five endings and the replays after a wrong number.
#include <gtest/gtest.h>

#include "param_names.hpp"
#include "test_play.hpp"

namespace szkolne::test {
namespace {

using Kind = ScriptedConsole::Kind;

// The scene in outline: a typed block becomes "~chars/breaks" (its characters,
// and the bare line breaks written after its lines); everything else as in
// the transcript.
std::vector<std::string> outline(const ScriptedConsole& con) {
    std::vector<std::string> out;
    int chars = 0, breaks = 0;
    auto flush = [&] {
        if (chars > 0) out.push_back("~" + std::to_string(chars) + "/" + std::to_string(breaks));
        chars = breaks = 0;
    };
    const auto& ev = con.events();
    bool after_typed = false;  // the typewriter's line break comes right after a character
    for (std::size_t i = 0; i < ev.size(); ++i) {
        const auto& e = ev[i];
        if (e.kind == Kind::pause && e.ms == 50) {
            ++chars;
            ++i;  // the character itself
            after_typed = true;
            continue;
        }
        if (e.kind == Kind::write && e.text == "\n" && after_typed) {
            ++breaks;
            after_typed = false;
            continue;
        }
        after_typed = false;
        flush();
        switch (e.kind) {
            case Kind::write:
            case Kind::echo: out.push_back(e.text); break;
            case Kind::clear: out.push_back("{clear}"); break;
            case Kind::pause: out.push_back("{pause " + std::to_string(e.ms) + "}"); break;
            case Kind::key: out.push_back("{key}"); break;
            case Kind::number:
            case Kind::word: out.push_back("{in " + e.text + "}"); break;
            case Kind::notice: out.push_back("{notice " + e.text + "}"); break;
        }
    }
    flush();
    return out;
}

using V = std::vector<std::string>;
const V intro_and_pills = {"~1382/14", "{pause 3000}", "{clear}", "~264/4"};

struct EndingCase {
    const char* input;
    Activity next;
    V after_pill_screen;
};

class FinalScene : public ::testing::TestWithParam<EndingCase> {};

TEST_P(FinalScene, PlaysItsPathAndHandsOver) {
    const EndingCase& c = GetParam();
    Play p(c.input);
    State& st = p.g.st;  // as a player arrives in Blok A
    st.x = 3;
    st.hp = 12;
    st.dmg = 10;
    st.lvl = 4;
    st.exp = 50;
    st.wejsciex = st.walka1 = st.walka2 = st.walka3 = st.walka4 = st.walka5 = st.walka6 = st.walka7 = false;
    const State before = st;
    EXPECT_EQ(p.once(Activity::ermold), c.next) << c.input;
    V expected = intro_and_pills;
    expected.insert(expected.end(), c.after_pill_screen.begin(), c.after_pill_screen.end());
    EXPECT_EQ(outline(p.con), expected) << c.input;
    // Nothing of the game state changes but the pill number.
    State expected_state = before;
    if (c.input[0] >= '1' && c.input[0] <= '9') expected_state.odpowiedz = c.input[0] - '0';
    if (c.input[0] == '-') expected_state.odpowiedz = -1;
    EXPECT_TRUE(st == expected_state) << c.input << ": pill number " << st.odpowiedz;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FinalScene,
    ::testing::Values(
        // Red pill: seven lines, 1.5 s and a blank line before the mask is read.
        EndingCase{"1\n1\n",
                   Activity::menu,
                   {"{in 1}", "~491/7", "{pause 1500}", "\n", "{in 1}", "~805/9", "{pause 1500}", "\n"}},
        EndingCase{"1\n2\n",
                   Activity::menu,
                   {"{in 1}", "~491/7", "{pause 1500}", "\n", "{in 2}", "~440/6", "{pause 1500}", "\n"}},
        EndingCase{"1\n3\n",
                   Activity::menu,
                   {"{in 1}", "~491/7", "{pause 1500}", "\n", "{in 3}", "~376/6", "{pause 1500}", "\n"}},
        // Green and blue: the last line stays open during the pause.
        EndingCase{"2\n", Activity::menu, {"{in 2}", "~340/3", "{pause 1500}", "\n"}},
        EndingCase{"3\n", Activity::menu, {"{in 3}", "~387/3", "{pause 1500}", "\n"}},
        // Wrong numbers, at either choice: the message in one piece, then the scene again.
        EndingCase{"0\n", Activity::ermold, {"{in 0}", "Nie ma takiej opcji", "{pause 1500}"}},
        EndingCase{"4\n", Activity::ermold, {"{in 4}", "Nie ma takiej opcji", "{pause 1500}"}},
        EndingCase{"-1\n", Activity::ermold, {"{in -1}", "Nie ma takiej opcji", "{pause 1500}"}},
        EndingCase{"czerwona\n", Activity::ermold, {"{in ?}", "Nie ma takiej opcji", "{pause 1500}"}},
        EndingCase{"1\n4\n",
                   Activity::ermold,
                   {"{in 1}", "~491/7", "{pause 1500}", "\n", "{in 4}", "Nie ma takiej opcji", "{pause 1500}"}},
        EndingCase{"1\n1A\n",
                   Activity::menu,
                   {"{in 1}", "~491/7", "{pause 1500}", "\n", "{in 1}", "~805/9", "{pause 1500}", "\n"}},
        EndingCase{"1\nmaska\n",
                   Activity::ermold,
                   {"{in 1}", "~491/7", "{pause 1500}", "\n", "{in ?}", "Nie ma takiej opcji", "{pause 1500}"}}),
    NAMED_BY(p.input));

TEST(FinalScene, AWrongNumberStartsTheIntroductionRightAfterTheMessage) {
    Play p("0\n1\n5\n3\n");
    p.g.st.x = 3;
    p.from(Activity::ermold);
    const std::string t = p.con.transcript();
    // No clear between the message and the first letter of the scene again.
    EXPECT_EQ(occurrences(t, "Nie ma takiej opcji{pause 1500}{~Zdruzgotany wszystkimi walkami"), 2u);
    EXPECT_EQ(occurrences(t, "{~Zdruzgotany wszystkimi walkami"), 3u);
    EXPECT_EQ(p.g.st.odpowiedz, 3);
    // The blue pill's last line, held open, then one line break and the menu.
    EXPECT_NE(t.find("tylko sen.~}{pause 1500}\n{clear}Witaj w grze RPG"), std::string::npos);
}

TEST(FinalScene, TheMasksAreTypedOnThreeLinesAfterTheRedPill) {
    Play p("1\n2\n");
    p.once(Activity::ermold);
    const std::string t = p.con.transcript();
    EXPECT_NE(t.find("inny kod.~}\n{~1. 1A \n 2. 2C \n 3. 1B ~}\n{~Ktora wybierasz?~}\n{pause 1500}\n{in 2}"),
              std::string::npos);
    EXPECT_NE(t.find("{~Co wybierasz: \n 1. Czerwona \n 2. Zielona \n 3. Niebieska~}\n{in 1}"), std::string::npos);
}

TEST(FinalScene, EndOfInputAtEitherChoiceEndsTheGame) {
    for (const char* input : {"", "1\n", "1\n\n\n"}) {
        Play p(input);
        p.from(Activity::ermold);
        EXPECT_EQ(p.status, 0) << input;
        EXPECT_EQ(occurrences(p.con.transcript(), "{~Zdruzgotany"), 1u) << input;
    }
}

TEST(FinalScene, AfterAnEndingANewStartLandsInTheSceneAgain) {
    Play p("2\n1\n3\n2\n");
    State& st = p.g.st;
    st.x = 3;
    st.wejsciex = st.walka1 = st.walka2 = st.walka3 = st.walka4 = st.walka5 = st.walka6 = st.walka7 = false;
    p.from(Activity::ermold);
    EXPECT_EQ(p.status, 0);
    const std::string t = p.con.transcript();
    // Straight to the scene under "Blok A": no status lines, no prompt.
    EXPECT_NE(t.find("{in 3}{clear}Blok A\n{~Zdruzgotany"), std::string::npos);
    EXPECT_EQ(t.find("Gdzie chcesz isc?"), std::string::npos);
    EXPECT_EQ(st.hp, 25);
}

}  // namespace
}  // namespace szkolne::test
