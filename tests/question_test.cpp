// Questions: how a story gives them, what the check refuses, the question duel's rule and its exact odds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "console/dice.hpp"
#include "console/language.hpp"
#include "game/balance.hpp"
#include "game/game.hpp"
#include "param_names.hpp"
#include "refused_story.hpp"
#include "scripted_console.hpp"
#include "story/pack.hpp"

namespace szkolne::test {
namespace {

class QuestionTest : public ::testing::Test {
protected:
    void SetUp() override {
        was_ = speech();
        set_speech({Language::english, false});
    }
    void TearDown() override { set_speech(was_); }

private:
    Speech was_;
};

// A school of two cells: a teacher whose questions follow `questions`, and
// the locked office, whose finale asks one question.
const std::string asking_finale =
    "*step s\n*question\nIle to 2+3?\n*number 5\n*ifright ok\n*ifwrong zle\n*step ok\nBrawo.\n*end\n*step zle\nNie.\n*goto s\n";

std::string school(const std::string& questions, const std::string& teacher = "*health 9\n*damage 3\n",
                   const std::string& finale = asking_finale) {
    return "*title T\n*welcome W\n*about\nA\n*class K\n*health 20\n*damage 4\n*map 2 1\n*start 1 1\n"  // 1-9
           "*place 1 1 Sala\n*teacher Pani Q\n" +  // 10-11
           teacher +                               // 12-13
           "Scena.\n" + questions +               // 14-
           "*place 2 1 Gabinet\n*locked\n" + finale;
}

const std::string three_kinds =
    "*question\nStolica Polski?\n*answer Warszawa\n*answer miasto Warszawa\n*right\nTak.\n*wrong\nNie tym razem.\n"
    "*question\nPi?\n*number 3,14 within 0.01\n"
    "*question\nWybierz B.\n*offer A\n*offer B\n*pick 2\n*strict case\n";

TEST_F(QuestionTest, AStoryGivesQuestionsOfEachKindToATeacherAndTheFinale) {
    const Reading r = read_story(school(three_kinds));
    ASSERT_TRUE(r.story) << describe("s", r.problems);
    EXPECT_TRUE(r.problems.empty()) << describe("s", r.problems);
    const Story& s = *r.story;
    const Place& t = *s.at(1, 1);
    ASSERT_EQ(t.questions.size(), 3u);
    const Question& words = t.questions[0];
    EXPECT_EQ(words.kind, Question::Kind::words);
    EXPECT_EQ(words.spellings, (std::vector<std::string>{"Warszawa", "miasto Warszawa"}));
    ASSERT_EQ(words.text.size(), 1u);
    EXPECT_EQ(words.text[0].text, "Stolica Polski?");
    ASSERT_EQ(words.right.size(), 1u);
    EXPECT_EQ(words.right[0].text, "Tak.");
    ASSERT_EQ(words.wrong.size(), 1u);
    EXPECT_EQ(words.wrong[0].text, "Nie tym razem.");
    EXPECT_EQ(words.told, "Warszawa");
    const Question& number = t.questions[1];
    EXPECT_EQ(number.kind, Question::Kind::number);
    EXPECT_EQ(number.told, "3,14");
    EXPECT_EQ(number.answers({}).judge("3.15"), Verdict::right);
    EXPECT_EQ(number.answers({}).judge("3.16"), Verdict::wrong);
    const Question& choice = t.questions[2];
    EXPECT_EQ(choice.kind, Question::Kind::choice);
    EXPECT_EQ(choice.options, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(choice.picks, (std::vector<std::size_t>{2}));
    EXPECT_TRUE(choice.strict.case_matters);
    EXPECT_EQ(choice.told, "2. B");
    // The scene is the teacher's own lines alone.
    ASSERT_EQ(t.scene.size(), 1u);
    EXPECT_EQ(t.scene[0].text, "Scena.");
    const Step& asks = s.finale[0];
    EXPECT_EQ(asks.exit, Step::Exit::ask);
    ASSERT_EQ(asks.question.size(), 1u);
    EXPECT_EQ(s.finale[asks.target].name, "ok");
    EXPECT_EQ(s.finale[asks.otherwise].name, "zle");
    // A pack carries them, so a published game asks them too.
    EXPECT_TRUE(unpack(pack(s)) == s);
}

TEST_F(QuestionTest, TheStorysStrictnessHoldsForEveryQuestion) {
    const std::string text = school("*question\nQ?\n*answer Wisła\n");
    const std::string strict = "*strict letters\n" + text;
    const Story loose = *read_story(text).story, spelling = *read_story(strict).story;
    EXPECT_EQ(loose.at(1, 1)->questions[0].answers(loose.strict).judge("wisla"), Verdict::right);
    EXPECT_EQ(spelling.at(1, 1)->questions[0].answers(spelling.strict).judge("wisla"), Verdict::wrong);
    EXPECT_EQ(spelling.at(1, 1)->questions[0].answers(spelling.strict).judge("WISŁA"), Verdict::right);
}

class BadQuestions : public QuestionTest, public ::testing::WithParamInterface<Bad> {};

// Every refusal at its place, the same when the check reads for the problems alone.
TEST_P(BadQuestions, AreRefusedAtTheirPlace) { expect_refused(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, BadQuestions,
    ::testing::Values(
        Bad{"no_answer", school("*question\nQ?\n*right\nTak.\n"), 15, 1, "'*question' needs an accepted answer"},
        Bad{"offers_without_pick", school("*question\nQ?\n*offer A\n*offer B\n"), 15, 1,
            "'*question' needs an accepted answer"},
        Bad{"answer_twice", school("*question\nQ?\n*answer Wisła\n*answer wisla.\n"), 18, 9,
            "the one on line 17 again"},
        Bad{"alike_under_case_rules_only", school("*question\nQ?\n*answer Rzym\n*answer rzym\n"), 18, 9,
            "the one on line 17 again"},
        Bad{"number_within_another", school("*question\nQ?\n*number 3 within 1\n*number 3,5\n"), 18, 9,
            "the one on line 17 again"},
        Bad{"option_picked_twice", school("*question\nQ?\n*offer A\n*offer B\n*pick 1\n*pick 1\n"), 20, 7,
            "the one on line 19 again"},
        Bad{"not_a_number", school("*question\nQ?\n*number trzy\n"), 17, 9, "'trzy' is not a number"},
        Bad{"bad_tolerance", school("*question\nQ?\n*number 3 within -1\n"), 17, 18, "'-1' is not a tolerance"},
        Bad{"tolerance_not_a_number", school("*question\nQ?\n*number 3 within troche\n"), 17, 18,
            "'troche' is not a tolerance"},
        Bad{"pick_names_no_option", school("*question\nQ?\n*offer A\n*offer B\n*pick 3\n"), 19, 7,
            "option 3 is not one of the question's 2 options"},
        Bad{"pick_without_offers", school("*question\nQ?\n*pick 1\n"), 15, 1, "needs its options"},
        Bad{"kinds_mixed", school("*question\nQ?\n*answer Wisła\n*number 3\n"), 18, 1, "of one kind"},
        Bad{"feedback_without_question", school("*right\nTak.\n"), 15, 1, "'*right' belongs under '*question'"},
        Bad{"wrong_lines_without_question", school("*wrong\n"), 15, 1, "'*wrong' belongs under '*question'"},
        Bad{"answer_without_question", school("*answer Wisła\n"), 15, 1, "'*answer' belongs under '*question'"},
        Bad{"feedback_twice", school("*question\nQ?\n*answer A\n*right\nX\n*right\n"), 20, 1, "'*right' is given twice"},
        Bad{"question_before_any_place", "*question\n" + school(""), 1, 1,
            "'*question' belongs under '*teacher' or in the finale"},
        // The finale from line 17.
        Bad{"finale_question_without_exits", school("", "*health 9\n*damage 3\n", "*question\nQ?\n*answer A\n*ifright x\n*step x\n*end\n"),
            17, 1, "needs '*ifright' and '*ifwrong'"},
        Bad{"finale_exit_to_no_step",
            school("", "*health 9\n*damage 3\n", "*question\nQ?\n*answer A\n*ifright nowhere\n*ifwrong nowhere\n"), 20, 10,
            "nowhere"},
        Bad{"exit_in_a_teachers_question", school("*question\nQ?\n*answer A\n*ifright s\n"), 18, 1,
            "'*ifright' belongs under a question in the finale"},
        Bad{"strict_word_unknown", school("*question\nQ?\n*answer A\n*strict accents\n"), 18, 9,
            "'*strict' takes 'case', 'letters' or both"},
        Bad{"strict_after_a_place", school("*strict case\n"), 15, 1, "'*strict' belongs under '*question'"}),
    NAMED_BY(p.name));

TEST_F(QuestionTest, TheCheckWarnsWhenADuelIsExpectedToAskMoreQuestionsThanItHas) {
    // Health 9 against blows of 1 to 4 takes about four right answers: at
    // one in two, about eight questions for two that are there.
    const std::string two = "*question\nA?\n*answer a\n*question\nB?\n*answer b\n";
    const Reading r = read_story(school(two));
    ASSERT_TRUE(r.story);
    const DuelTable table = duel_table(*r.story);
    const std::vector<Problem> warned = balance_warnings(*r.story, r.sources, table);
    const auto said = std::find_if(warned.begin(), warned.end(), [](const Problem& p) {
        return p.message.find("questions this teacher has: 2;") != std::string::npos;
    });
    ASSERT_NE(said, warned.end());
    EXPECT_EQ(said->line, 10);
    const int expected = static_cast<int>(std::ceil(table.odds[0][0].exchanges));
    EXPECT_NE(said->message.find("is expected to ask " + std::to_string(expected)), std::string::npos) << said->message;
    // With enough questions for the longest duel, nothing is said.
    std::string many;
    for (int i = 0; i < expected; ++i) many += "*question\nQ" + std::to_string(i) + "?\n*answer a\n";
    const Reading enough = read_story(school(many));
    for (const Problem& p : balance_warnings(*enough.story, enough.sources, duel_table(*enough.story)))
        EXPECT_EQ(p.message.find("questions"), std::string::npos) << p.message;
}

// The question duel on a scripted console, at the teacher's cell.
struct Duel {
    Story story;
    ScriptedConsole con;
    Game g;
    Activity next = Activity::quit;
    Duel(const std::string& questions, std::string input, std::vector<std::uint32_t> randoms, int hp, int teacher_hp)
        : story(*read_story(school(questions)).story), con(std::move(input), std::move(randoms)),
          g{fresh_state(story), con, 0, nullptr, {}, story} {
        g.st.hp = hp;
        g.st.dmg = 4;
        g.st.ehp = teacher_hp;
        g.st.edmg = 3;
    }
    Duel& play() {
        try {
            next = fight(g);
        } catch (const InputEnded&) {
        }
        return *this;
    }
    std::size_t said(const std::string& line) const {
        const std::string out = con.output();
        std::size_t n = 0;
        for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
        return n;
    }
};

// Three questions that all take "tak": what is typed decides, whichever is asked.
const std::string all_tak = "*question\nPierwsze?\n*answer tak\n*question\nDrugie?\n*answer tak\n"
                            "*question\nTrzecie?\n*answer tak\n";

struct RuleCase {
    const char* name;
    std::string input;
    std::uint32_t random;  // every draw: the order's and the blows'
    int hp, teacher_hp;    // at the end
    Activity next;
    const char* blows;     // the blow lines, in order
};

class QuestionDuelRule : public QuestionTest, public ::testing::WithParamInterface<RuleCase> {};

// A right answer strikes the teacher alone for 1 to the player's damage (4),
// a wrong one the player alone for 1 to the teacher's (3); at the ends of
// both ranges, then the victory or the defeat as the dice duel has them.
TEST_P(QuestionDuelRule, OnlyTheAnswersBlowLands) {
    const RuleCase& c = GetParam();
    Duel d(all_tak, c.input, {c.random}, 20, 9);
    d.play();
    EXPECT_EQ(d.g.st.hp, c.hp);
    EXPECT_EQ(d.g.st.ehp, c.teacher_hp);
    EXPECT_EQ(d.next, c.next);
    std::string blows;
    for (const auto& e : d.con.events())
        if (e.kind == ScriptedConsole::Kind::write &&
            (e.text.starts_with("Gracz zadaje") || e.text.starts_with("Przeciwnik zadaje")))
            blows += e.text;
    EXPECT_EQ(blows, c.blows);
    EXPECT_EQ(d.said("Rozpoczyna sie pojedynek!"), 1u);
    if (c.next == Activity::gra) {
        EXPECT_EQ(d.said("Gratulacje! Pokonales bosa"), 1u);
        EXPECT_EQ(d.g.st.exp, 50.0f);
    } else {
        EXPECT_EQ(d.said("Niestety poleglec w walce :("), c.next == Activity::menu ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuestionDuelRule,
    ::testing::Values(
        // 3 % 4 + 1 = 4 for the player, 3 % 3 + 1 = 1 for the teacher.
        RuleCase{"hardest_right_softest_wrong", "tak\ntak\nnie\ntak\n", 3, 19, -3, Activity::gra,
                 "Gracz zadaje: 4\nGracz zadaje: 4\nPrzeciwnik zadaje: 1\nGracz zadaje: 4\n"},
        // 2 % 4 + 1 = 3, 2 % 3 + 1 = 3.
        RuleCase{"wrong_answers_lose", "nie\nnie\nnie\nnie\nnie\nnie\nnie\n", 2, -1, 9, Activity::menu,
                 "Przeciwnik zadaje: 3\nPrzeciwnik zadaje: 3\nPrzeciwnik zadaje: 3\nPrzeciwnik zadaje: 3\n"
                 "Przeciwnik zadaje: 3\nPrzeciwnik zadaje: 3\nPrzeciwnik zadaje: 3\n"},
        // 0 draws: blows of 1; blanks, a lone full stop and empty lines are no answer.
        RuleCase{"blank_lines_are_no_answer", "\n   \n.\n TAK. \n\ntak\n\t\ntak\nTak\ntak\ntak\ntak\ntak\ntak\n", 0, 20, 0,
                 Activity::gra,
                 "Gracz zadaje: 1\nGracz zadaje: 1\nGracz zadaje: 1\nGracz zadaje: 1\nGracz zadaje: 1\n"
                 "Gracz zadaje: 1\nGracz zadaje: 1\nGracz zadaje: 1\nGracz zadaje: 1\n"},
        // A line too long to be any answer is wrong, never cut into a right one; a NUL never matches.
        RuleCase{"too_long_and_nul_are_wrong", "tak" + std::string(300, ' ') + "x\n" + std::string("ta\0k\n", 5), 0,
                 18, 9, Activity::quit, "Przeciwnik zadaje: 1\nPrzeciwnik zadaje: 1\n"}),
    NAMED_BY(p.name));

TEST_F(QuestionTest, TheDuelSaysTheQuestionItsOptionsAndWhatFollowsTheAnswer) {
    Duel d(three_kinds, "3\n2\n", {0}, 20, 9);
    d.play();
    // With draws of 0 the order is the second, the third, the first.
    const std::string out = d.con.output();
    EXPECT_NE(out.find("Pytanie 1:\nPi?\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Zle.\nPoprawna odpowiedz: 3,14\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Pytanie 2:\nWybierz B.\n1) A\n2) B\nDobrze!\n"), std::string::npos) << out;
    Duel words(three_kinds, "3,14\n2\nwarszawa\n", {0}, 20, 9);
    words.play();
    EXPECT_NE(words.con.output().find("Pytanie 3:\nStolica Polski?\nDobrze!\nTak.\n"), std::string::npos);
    Duel wrong(three_kinds, "3,14\n2\nKrakow\n", {0}, 20, 9);
    wrong.play();
    EXPECT_NE(wrong.con.output().find("Zle.\nNie tym razem.\nPoprawna odpowiedz: Warszawa\n"), std::string::npos);
}

TEST_F(QuestionTest, EachQuestionIsAskedOnceBeforeAnyComesBackInAnOrderDrawnFromTheDice) {
    std::set<std::vector<std::string>> orders;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        auto dice = std::make_shared<Pcg32>(seed, 1);
        std::string input;
        for (int i = 0; i < 30; ++i) input += "nie\n";
        Duel d(all_tak, input, {0}, 100, 9);
        d.con.set_random([dice] { return dice->next(); });
        d.g.st.edmg = 1;  // blows of 1: thirty wrong answers and the player still stands
        d.play();
        // The questions in the order they were asked, from where each stands in the output.
        const std::string out = d.con.output();
        std::vector<std::pair<std::size_t, std::string>> at;
        for (const std::string q : {"Pierwsze?", "Drugie?", "Trzecie?"})
            for (std::size_t i = out.find(q); i != std::string::npos; i = out.find(q, i + 1)) at.emplace_back(i, q);
        std::sort(at.begin(), at.end());
        std::vector<std::string> asked;
        for (const auto& a : at) asked.push_back(a.second);
        ASSERT_GE(asked.size(), 30u);  // and the next, asked as the input ran out
        for (std::size_t round = 0; round < 10; ++round) {
            const std::set<std::string> once(asked.begin() + static_cast<long>(3 * round),
                                             asked.begin() + static_cast<long>(3 * round + 3));
            EXPECT_EQ(once.size(), 3u) << "round " << round << " of seed " << seed;
        }
        orders.insert(std::vector<std::string>(asked.begin(), asked.begin() + 3));
    }
    EXPECT_GT(orders.size(), 1u) << "the order comes from the dice";
}

TEST_F(QuestionTest, AFinaleQuestionLeadsToTheStepOfItsAnswer) {
    const Story s = *read_story(school(three_kinds)).story;
    ScriptedConsole con("7\n5\n");
    Game g{fresh_state(s), con, 0, nullptr, {}, s};
    run(g, Activity::ermold);
    const std::string out = con.output();
    const std::size_t wrong = out.find("Nie.\n"), right = out.find("Brawo.\n");
    ASSERT_NE(wrong, std::string::npos) << out;
    ASSERT_NE(right, std::string::npos) << out;
    EXPECT_LT(wrong, right);
    EXPECT_EQ(std::count(out.begin(), out.end(), '?'), 2) << "asked again after the wrong answer";
}

// Exact odds against cases worked by hand: p the chance of a right answer.
struct OddsCase {
    const char* name;
    int hp, dmg, teacher_hp, teacher_dmg;
    double p;
    double win, exchanges;
};

class QuestionOddsByHand : public QuestionTest, public ::testing::WithParamInterface<OddsCase> {};

TEST_P(QuestionOddsByHand, MatchTheSumsWorkedOut) {
    const OddsCase& c = GetParam();
    const DuelOdds o = question_odds(c.hp, c.dmg, c.teacher_hp, c.teacher_dmg, c.p);
    EXPECT_TRUE(o.computed);
    EXPECT_NEAR(o.win, c.win, 1e-12);
    EXPECT_NEAR(o.exchanges, c.exchanges, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuestionOddsByHand,
    ::testing::Values(
        // One answer decides.
        OddsCase{"one_answer", 1, 1, 1, 1, 0.7, 0.7, 1},
        // Two rights needed, one wrong fells: p^2; 1 exchange (q), else 2.
        OddsCase{"two_rights_needed", 1, 1, 2, 1, 0.7, 0.49, 0.3 + 2 * 0.7},
        // One right fells; the first wrong strikes 1 or 2 of the player's 2,
        // so after a wrong of 1 (half the time) one more answer decides.
        OddsCase{"a_second_chance_half_the_time", 2, 1, 1, 2, 0.6, 0.6 + 0.4 * 0.5 * 0.6,
                 0.6 + 0.4 * 0.5 * 1 + 0.4 * 0.5 * 2},
        // Damage 2 needs one or two rights for health 2, every answer right.
        OddsCase{"always_right", 5, 2, 2, 3, 1.0, 1.0, 1.5},
        OddsCase{"never_right", 2, 3, 5, 1, 0.0, 0.0, 2}),
    NAMED_BY(p.name));

// A million duels played by the rule, from the game's own blow ranges, against the exact figures.
TEST_F(QuestionTest, ExactOddsAgreeWithAMillionSimulatedDuels) {
    struct Sim {
        int hp, dmg, teacher_hp, teacher_dmg;
        double p;
    };
    Pcg32 dice(20261218, 7);
    const auto uniform = [&] { return (dice.next() >> 8) / 16777216.0; };
    const auto blow = [&](Blows b) {
        return b.least + static_cast<int>(dice.next() % static_cast<std::uint32_t>(b.most - b.least + 1));
    };
    for (const Sim& c : {Sim{20, 4, 9, 3, 0.5}, Sim{30, 6, 15, 3, 0.7}, Sim{8, 2, 12, 5, 0.9}, Sim{24, 5, 20, 4, 0.3}}) {
        constexpr int runs = 250000;
        long won = 0, exchanges = 0;
        for (int r = 0; r < runs; ++r) {
            int hp = c.hp, ehp = c.teacher_hp;
            while (hp > 0 && ehp > 0) {
                ++exchanges;
                if (uniform() < c.p) ehp -= blow(question_blows(c.dmg));
                else hp -= blow(question_blows(c.teacher_dmg));
            }
            won += ehp <= 0;
        }
        const DuelOdds o = question_odds(c.hp, c.dmg, c.teacher_hp, c.teacher_dmg, c.p);
        const double share = static_cast<double>(won) / runs;
        // Within five standard errors: a sound rule never fails it.
        EXPECT_NEAR(share, o.win, 5 * std::sqrt(o.win * (1 - o.win) / runs) + 1e-9) << c.hp << " " << c.teacher_hp;
        EXPECT_NEAR(static_cast<double>(exchanges) / runs, o.exchanges, 0.02 * o.exchanges) << c.hp << " " << c.teacher_hp;
    }
}

TEST_F(QuestionTest, TheTableWeighsAQuestionDuelForEachChanceAndItsLengthFromItsLines) {
    const Story s = *read_story(school(three_kinds)).story;
    const DuelTable t = duel_table(s);
    ASSERT_EQ(t.chances, default_right_chances);
    ASSERT_EQ(t.asked.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const DuelOdds& o = t.asked[k][0][0];
        const DuelOdds alone = question_odds(20, 4, 9, 3, t.chances[k]);
        EXPECT_DOUBLE_EQ(o.win, alone.win);
        EXPECT_DOUBLE_EQ(o.exchanges, alone.exchanges);
        EXPECT_GT(o.ms, 0);
        if (k > 0) {
            EXPECT_GT(o.win, t.asked[k - 1][0][0].win) << "a pupil who knows more wins more";
        }
    }
    EXPECT_EQ(t.odds[0][0], t.asked[0][0][0]);
    // A question with more to type makes the duel longer.
    std::string longer = three_kinds;
    longer.replace(longer.find("Pi?"), 3, "Ile wynosi liczba pi, z dokladnoscia do dwoch miejsc po przecinku?");
    EXPECT_GT(duel_table(*read_story(school(longer)).story).asked[0][0][0].ms, t.asked[0][0][0].ms);
}

TEST_F(QuestionTest, PlaythroughsAnswerRightWithTheChanceTheyAreGiven) {
    const Story s = *read_story(school(all_tak)).story;
    const auto office_steps = [&](double chance) {
        PlayOptions o;
        o.seed = 5;
        o.right_chance = chance;
        return play_through(s, o);
    };
    const Playthrough knows = office_steps(1.0), guesses = office_steps(0.0);
    EXPECT_TRUE(knows.finished);
    EXPECT_EQ(knows.defeats, 0);
    EXPECT_FALSE(knows.steps_played[2]) << "the finale's wrong step";
    EXPECT_FALSE(guesses.finished) << "every question duel lost";
    EXPECT_GT(guesses.defeats, 0);
}

}  // namespace
}  // namespace szkolne::test
