// The balance report: exact duel odds against hand-worked cases, a plain model and simulated duels; playthroughs against the engine.
#include <cstdio>
#include <gtest/gtest.h>

#include <cmath>

#include "console/cli.hpp"
#include "console/dice.hpp"
#include "console/language.hpp"
#include "console/input_reader.hpp"
#include "console/text.hpp"
#include "game/balance.hpp"
#include "game/check.hpp"
#include "game/game.hpp"
#include "largest_story.hpp"
#include "param_names.hpp"
#include "scripted_console.hpp"

namespace szkolne::test {
namespace {

// The report's and the warnings' words in English while a test reads them.
struct English {
    Speech was = speech();
    English() { set_speech({Language::english, false}); }
    ~English() { set_speech(was); }
};

// ---- each duel, exactly ------------------------------------------------------

struct HandCase {
    const char* name;
    int hp, dmg, ehp, edmg;
    double win, exchanges;
};

class HandWorked : public ::testing::TestWithParam<HandCase> {};

// The duel takes 1.5 s to open, 1.5 s after each blow, and 1 + 1 + 5 s after
// a win or 1.5 + 1.5 s after a defeat (fight.cpp's pauses, read by hand).
TEST_P(HandWorked, OddsExchangesAndLength) {
    const HandCase& c = GetParam();
    const DuelOdds o = duel_odds(c.hp, c.dmg, c.ehp, c.edmg);
    ASSERT_TRUE(o.computed);
    EXPECT_FALSE(o.endless);
    EXPECT_NEAR(o.win, c.win, 1e-12);
    EXPECT_NEAR(o.exchanges, c.exchanges, 1e-12);
    EXPECT_NEAR(o.ms, 1500 + 3000 * c.exchanges + 7000 * c.win + 3000 * (1 - c.win), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Duels, HandWorked,
    ::testing::Values(
        // Each exchange: the player fells the teacher with 1/2, is felled with 1/2
        // (first: a double knock-out is a defeat), both miss with 1/4: 1/4 of 3/4.
        HandCase{"damage_2_against_health_1_both", 1, 2, 1, 2, 1.0 / 3, 4.0 / 3},
        // A teacher of damage 1 never hits: a 1 from the player, at 1/2 each time.
        HandCase{"teacher_never_hits", 1, 2, 1, 1, 1.0, 2.0},
        // Two hits of 1 needed at 1/2 each: four exchanges on average.
        HandCase{"two_hits_needed", 1, 2, 2, 1, 1.0, 4.0},
        // A player of damage 1 never hits: lost when the teacher's 1 comes.
        HandCase{"player_never_hits", 1, 1, 5, 2, 0.0, 2.0},
        // Felled at 1/2; else fells at 2/3: a win of 1/3 per exchange, an end of 5/6.
        HandCase{"damage_3_against_health_1", 1, 3, 1, 2, 2.0 / 5, 6.0 / 5},
        // Health 2 against blows of 0 or 1: a 1 from the player wins at once
        // (the teacher's 1 leaves 1), a 0 against a 1 leads to the first case.
        // W = 1/2 + W(1,1)/4 + W/4 and N = 1 + N(1,1)/4 + N/4.
        HandCase{"health_2_against_damage_2", 2, 2, 1, 2, 7.0 / 9, 16.0 / 9}),
    NAMED_BY(p.name));

// The duel's rule as it reads, state by state, with nothing shared and no
// prefix sums: slow, and plainly right.
struct Plain {
    double win, exchanges;
};
Plain plain_duel(int hp, int dmg, int ehp, int edmg) {
    std::vector<std::vector<Plain>> v(static_cast<std::size_t>(hp) + 1, std::vector<Plain>(static_cast<std::size_t>(ehp) + 1));
    const double outcomes = static_cast<double>(dmg) * edmg;
    for (int a = 1; a <= hp; ++a) {
        for (int b = 1; b <= ehp; ++b) {
            double win = 0, exchanges = outcomes;  // from (a, b): all but the two zeros, over d*e - 1
            for (int x = 0; x < dmg; ++x) {
                for (int y = 0; y < edmg; ++y) {
                    if (x == 0 && y == 0) continue;
                    if (a - y <= 0) continue;  // defeat, tested first
                    if (b - x <= 0) {
                        win += 1;
                        continue;
                    }
                    win += v[static_cast<std::size_t>(a - y)][static_cast<std::size_t>(b - x)].win;
                    exchanges += v[static_cast<std::size_t>(a - y)][static_cast<std::size_t>(b - x)].exchanges;
                }
            }
            v[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = {win / (outcomes - 1), exchanges / (outcomes - 1)};
        }
    }
    return v[static_cast<std::size_t>(hp)][static_cast<std::size_t>(ehp)];
}

TEST(DuelOdds, AgreeWithThePlainRuleOnEverySmallDuel) {
    for (int hp = 1; hp <= 14; hp += 3)
        for (int ehp = 1; ehp <= 14; ehp += 2)
            for (int dmg = 1; dmg <= 5; ++dmg)
                for (int edmg = 1; edmg <= 5; ++edmg) {
                    if (dmg == 1 && edmg == 1) continue;
                    const DuelOdds o = duel_odds(hp, dmg, ehp, edmg);
                    const Plain p = plain_duel(hp, dmg, ehp, edmg);
                    const std::string at = std::to_string(hp) + "/" + std::to_string(dmg) + " vs " +
                                           std::to_string(ehp) + "/" + std::to_string(edmg);
                    EXPECT_NEAR(o.win, p.win, 1e-9) << at;
                    EXPECT_NEAR(o.exchanges, p.exchanges, 1e-7 * p.exchanges) << at;
                }
    EXPECT_TRUE(duel_odds(5, 1, 5, 1).endless);
}

TEST(DuelOdds, TimingIsTheDuelsOwn) {
    const DuelTiming& t = duel_timing();
    EXPECT_EQ(t.exchange_ms, 3000);
    EXPECT_EQ(t.won_ms, 1500 + 7000);
    EXPECT_EQ(t.lost_ms, 1500 + 3000);
}

// A million duels each, drawn as a seeded game draws them (PCG32, a blow
// is the draw modulo the damage), for the game's two closest duels.
TEST(DuelOdds, MatchAMillionSimulatedDuels) {
    const Story& s = builtin_story();
    const DuelTable table = duel_table(s);
    ASSERT_TRUE(table.complete);
    struct Pair {
        std::size_t klass, teacher;
    };
    for (const Pair pair : {Pair{1, 2}, Pair{1, 4}}) {  // Human against Blok B and Orlik
        const PlayerClass& c = s.classes[pair.klass];
        const Place& t = s.places[table.teachers[pair.teacher]];
        Pcg32 dice(20261217, seed_stream);
        constexpr int duels = 1'000'000;
        long wins = 0, exchanges = 0;
        for (int n = 0; n < duels; ++n) {
            int hp = c.hp, ehp = t.hp;
            for (;;) {
                ++exchanges;
                ehp -= static_cast<int>(dice.next() % static_cast<unsigned>(c.dmg));
                hp -= static_cast<int>(dice.next() % static_cast<unsigned>(t.dmg));
                if (hp <= 0) break;
                if (ehp <= 0) {
                    ++wins;
                    break;
                }
            }
        }
        const DuelOdds& o = table.odds[pair.klass][pair.teacher];
        EXPECT_NEAR(o.win, static_cast<double>(wins) / duels, 0.002) << c.name << " vs " << t.name;
        EXPECT_NEAR(o.exchanges, static_cast<double>(exchanges) / duels, 0.01 * o.exchanges) << c.name << " vs " << t.name;
    }
}

TEST(DuelTable, SharesWorkAndFinishesTheLargestStory) {
    const Reading r = read_story(largest_story());
    ASSERT_TRUE(r.story) << describe("largest", r.problems);
    const DuelTable table = duel_table(*r.story);
    ASSERT_TRUE(table.complete);
    ASSERT_EQ(table.odds.size(), 9u);
    ASSERT_EQ(table.odds[0].size(), 80u);
    // Health 999 and damage 2 against health 999 and damage 2: an even duel,
    // bar the double knock-out, of about 2000 exchanges.
    EXPECT_LT(table.odds[0][0].win, 0.5);
    EXPECT_GT(table.odds[0][0].win, 0.45);
    EXPECT_GT(table.odds[0][0].exchanges, 1900);
    // Past its budget the table stops and says so.
    const DuelTable cut = duel_table(*r.story, 0);
    EXPECT_FALSE(cut.complete);
}

// ---- the check's warnings ------------------------------------------------------

std::string story_with(const std::string& classes, const std::string& teachers) {
    return "*title T\n*welcome W\n*about\nA\n" + classes + "*map 3 1\n*start 1 1\n*place 1 1 E\n*entrance\nIn.\n" +
           teachers + "*place 3 1 L\n*locked\nEnd.\n*end\n";
}

struct WarningCase {
    const char* name;
    std::string story;
    std::vector<int> lines;  // where a warning stands
    std::vector<std::string> says;
};

class Warnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, AtTheTeachersOrTheClasssLine) {
    const WarningCase& c = GetParam();
    const English english;
    const CommandOutput r = check_story("s.story", {c.story, {}});
    EXPECT_EQ(r.status, 0) << "a warning refuses nothing";
    std::vector<int> lines;
    for (std::size_t at = 0; (at = r.out.find("s.story:", at)) != std::string::npos; at += 8) {
        lines.push_back(std::stoi(r.out.substr(at + 8)));
        EXPECT_NE(r.out.find("warning: ", at), std::string::npos);
    }
    EXPECT_EQ(lines, c.lines) << r.out;
    for (const std::string& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Check, Warnings,
    ::testing::Values(
        WarningCase{"sound", story_with("*class K\n*health 30\n*damage 6\n", "*place 2 1 T\n*teacher\n*health 15\n*damage 3\nT.\n"),
                    {}, {}},
        // About 2000 exchanges of 3 s.
        WarningCase{"long_duel",
                    story_with("*class K\n*health 999\n*damage 2\n", "*place 2 1 T\n*teacher\n*health 999\n*damage 2\nT.\n"),
                    {5, 13}, {"more than 10 minutes", "wins none"}},
        // Health 5 against a teacher of 40 who hits up to 9: hopeless. The
        // teacher is named by name and room, at the place's line.
        WarningCase{"hopeless_teacher",
                    story_with("*class K\n*health 5\n*damage 3\n*class M\n*health 90\n*damage 9\n",
                               "*place 2 1 Gym\n*teacher Coach Dunn\n*health 40\n*damage 10\nT.\n"),
                    {5, 16}, {"class K beats Coach Dunn (Gym) only 0.0", "wins none"}},
        WarningCase{"long_duel_of_a_named_teacher",
                    story_with("*class K\n*health 999\n*damage 2\n", "*place 2 1 Gym\n*teacher Coach Dunn\n*health 999\n*damage 2\nT.\n"),
                    {5, 13}, {"a duel of Coach Dunn (Gym) with class K is expected to last"}}),
    NAMED_BY(p.name));

TEST(Warnings, NoneForTheGamesOwnStories) {
    const English english;
    for (const char* file : {"szkolne-rpg.story", "przyklad.story", "school.story"}) {
        const std::string path = std::string(SZKOLNE_TEST_DATA) + "/../../stories/" + file;
        const CommandOutput r = check_story(path, read_story_file(std::fopen(path.c_str(), "rb"), path));
        EXPECT_EQ(r.out, "") << file;
        EXPECT_EQ(r.status, 0) << file;
    }
}

// A list the reader cut already still has the duels' warnings in their
// places, and its last line counts what they pushed out.
TEST(Warnings, TakeTheirPlacesInAListCutAfterAHundred) {
    const English english;
    std::string unreached;  // from line 25 on, two lines each, a warning each
    for (int i = 0; i < 150; ++i) unreached += "*step u" + std::to_string(i) + "\n*end\n";
    const std::string story = story_with("*class K\n*health 5\n*damage 3\n*class M\n*health 90\n*damage 9\n",
                                         "*place 2 1 T\n*teacher\n*health 40\n*damage 10\nT.\n") +
                              unreached;
    const CommandOutput r = check_story("s.story", {story, {}});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines;
    for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(r.out.substr(at, nl - at));
    ASSERT_EQ(lines.size(), listed_problems + 1) << r.out;
    EXPECT_TRUE(lines[0].starts_with("s.story:5:")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("s.story:16:")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("s.story:25:")) << lines[2];
    // 98 of the steps listed, from u0; 52 left, from u98 on.
    EXPECT_EQ(lines.back(), "s.story:221:1: warning: 52 more from here on, not listed: mend the problems above and check again");
}

// ---- where the story's parts stand ------------------------------------------

TEST(Sources, EachClassPlaceAndActionAtItsLine) {
    const Reading r = read_story(
        "*title T\n*welcome W\n*about\nA\n"                  // 1-4
        "*class K\n*health 9\n*damage 3\n"                   // 5-7
        "*map 3 1\n*start 1 1\n"                             // 8-9
        "*place 1 1 E\n*entrance\nIn.\n+ and on\n"           // 10-13: the second line goes on from the first
        "*pause 10\n"                                        // 14
        "*place 2 1 T\n*teacher\n*health 5\n*damage 2\nT.\n"  // 15-19
        "*place 3 1 L\n*locked\n"                            // 20-21
        "Hello\n*write X\n*empty\n*end\n");                  // 22-25
    ASSERT_TRUE(r.story) << describe("s", r.problems);
    EXPECT_EQ(r.sources.classes, std::vector<int>{5});
    EXPECT_EQ(r.sources.places, (std::vector<int>{10, 15, 20}));
    const auto parts = [](const ActionLines& lines) {
        std::vector<std::vector<int>> out;
        for (std::size_t i = 0; i < lines.size(); ++i) out.emplace_back(lines[i].begin(), lines[i].end());
        return out;
    };
    EXPECT_EQ(parts(r.sources.scenes), (std::vector<std::vector<int>>{{12, 14}, {19}, {}}));
    EXPECT_EQ(parts(r.sources.steps), (std::vector<std::vector<int>>{{22, 23, 24}}));
}

// ---- the whole game, played ------------------------------------------------------

// A playthrough's game, played again by the tests' own console from its
// answers and the seed's blows: the same text, the same time.
TEST(Playthrough, IsARealGame) {
    const Story& s = builtin_story();
    for (std::size_t klass = 0; klass < s.classes.size(); ++klass) {
        std::string transcript, answers;
        PlayOptions o;
        o.klass = klass;
        o.seed = 1000 + klass;
        o.transcript = &transcript;
        o.answers = &answers;
        const Playthrough p = play_through(s, o);
        ASSERT_TRUE(p.finished);

        Pcg32 dice(o.seed, seed_stream);
        std::vector<std::uint32_t> blows(200'000);
        for (auto& b : blows) b = dice.next();
        ScriptedConsole con(answers, blows);
        Game g{fresh_state(s), con, 0, nullptr, {}, s};
        run(g);
        std::erase(transcript, '\f');
        const std::string replayed = con.output();
        ASSERT_GE(replayed.size(), transcript.size());
        EXPECT_EQ(replayed.substr(0, transcript.size()), transcript) << "class " << klass;
        EXPECT_EQ(con.now(), p.ms);  // the menu after the finale waits for nothing

        // Every teacher met, each defeat one of the game's, and the ending the one it played.
        const auto count = [&](std::string_view what) {
            int n = 0;
            for (std::size_t at = 0; (at = transcript.find(what, at)) != std::string::npos; at += what.size()) ++n;
            return n;
        };
        EXPECT_EQ(count("Rozpoczyna sie pojedynek!"), 7);
        EXPECT_EQ(count("Niestety poleglec"), p.defeats);
        const Step& ending = s.finale[p.ending];
        ASSERT_EQ(ending.exit, Step::Exit::end);
        const std::string last = ending.actions.front().text;
        EXPECT_NE(transcript.rfind(last), std::string::npos);
        EXPECT_GT(transcript.rfind(last), transcript.rfind(s.finale[1].actions.front().text)) << "after the pills";
        for (std::size_t i = 0; i < s.places.size(); ++i)
            EXPECT_EQ(p.places_played[i], s.places[i].kind != Place::Kind::locked && s.places[i].kind != Place::Kind::plain);
    }
}

TEST(Playthroughs, TheSameSeedGivesTheSameReport) {
    const English english;
    const Reading r = read_story(builtin_story_text());
    ASSERT_TRUE(r.story);
    const DuelTable table = duel_table(*r.story);
    const auto report = [&](std::uint64_t seed) {
        return balance_report(*r.story, r.sources, table, play_many(*r.story, 60, seed), "s.story");
    };
    const std::string a = report(5);
    EXPECT_EQ(a, report(5));
    EXPECT_NE(a, report(6));
    EXPECT_NE(a.find("--runs 60 --seed 5"), std::string::npos);
    for (std::size_t at = 0, end; at < a.size(); at = end + 1) {
        end = a.find('\n', at);
        EXPECT_LE(end - at, 79u) << a.substr(at, end - at);
    }
}

// The walk types the story's own compass words: with other words the same
// seed plays the same games (a walk in words the game does not know would
// never reach a teacher).
TEST(Playthroughs, WalkInTheStorysOwnCompassWords) {
    const English english;
    const Reading r = read_story(builtin_story_text());
    ASSERT_TRUE(r.story);
    Story renamed = *r.story;
    const std::pair<Word, const char*> words[] = {
        {Word::north, "P\xC3\x93\xC5\x81NOC"}, {Word::south, "PO\xC5\x81UDNIE"}, {Word::east, "WSCH\xC3\x93" "D"}, {Word::west, "ZACH\xC3\x93" "D"}};
    for (const auto& [w, text] : words) renamed.words[static_cast<std::size_t>(w)] = text;
    const DuelTable table = duel_table(*r.story);
    const Playthroughs own = play_many(*r.story, 30, 7), other = play_many(renamed, 30, 7);
    EXPECT_EQ(other.played, 30);
    EXPECT_EQ(other.unfinished, 0);
    EXPECT_EQ(balance_report(renamed, r.sources, table, other, "s.story"),
              balance_report(*r.story, r.sources, table, own, "s.story"));
}

TEST(Playthroughs, ALineOnlyOneEndingShowsIsUnseenWhenNoAnswerLeadsThere) {
    const Reading r = read_story(builtin_story_text());
    ASSERT_TRUE(r.story);
    const Story& s = *r.story;
    std::size_t green = 0;
    while (s.finale[green].name != "green") ++green;
    Playthroughs all;
    all.places_played.assign(s.places.size(), false);
    all.steps_played.assign(s.finale.size(), false);
    std::vector<int> endings(s.finale.size());
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
        PlayOptions o;
        o.klass = seed % 3;
        o.seed = seed;
        o.avoid_steps = {green};
        const Playthrough p = play_through(s, o);
        ASSERT_TRUE(p.finished);
        ++endings[p.ending];
        for (std::size_t i = 0; i < s.places.size(); ++i) all.places_played[i] = all.places_played[i] || p.places_played[i];
        for (std::size_t i = 0; i < s.finale.size(); ++i) all.steps_played[i] = all.steps_played[i] || p.steps_played[i];
    }
    EXPECT_EQ(endings[green], 0);
    EXPECT_EQ(unseen_lines(s, r.sources, all), (std::vector<int>{210, 211, 212, 213}));
    // Played without the bar, every line is seen at last.
    EXPECT_EQ(unseen_lines(s, r.sources, play_many(s, 300, 1)), std::vector<int>{});
}

TEST(Playthroughs, StopWhenTheirWorkRunsOutAndSaySo) {
    const English english;
    const Reading r = read_story(builtin_story_text());
    ASSERT_TRUE(r.story);
    const Playthroughs few = play_many(*r.story, 50, 3, 20'000);
    EXPECT_GT(few.played, 0);
    EXPECT_LT(few.played, 50);
    int runs = 0;
    for (const ClassFigures& f : few.classes) runs += f.runs;
    EXPECT_EQ(runs, few.played);
    const std::string report = balance_report(*r.story, r.sources, duel_table(*r.story), few, "s");
    EXPECT_NE(report.find("ran out after " + std::to_string(few.played) + " playthroughs"), std::string::npos);
}

// Where a class falls: a teacher that hits a little, and one no class
// survives. Health carries from the first into the second; a defeat begins
// the game again with the class's own.
TEST(Playthroughs, SayWhereEachClassFallsAndWithWhatHealth) {
    const Reading r = read_story(
        "*title T\n*welcome W\n*about\nA\n*class K\n*health 10\n*damage 2\n*map 4 1\n*start 1 1\n"
        "*place 1 1 E\n*entrance\nIn.\n*place 2 1 Art\n*teacher Ms Lee\n*health 3\n*damage 2\nA.\n"
        "*place 3 1 Gym\n*teacher Coach Dunn\n*health 99\n*damage 9\nG.\n*place 4 1 L\n*locked\nEnd.\n*end\n");
    ASSERT_TRUE(r.story) << describe("s", r.problems);
    const Story& s = *r.story;
    const std::vector<std::size_t> teachers = teachers_of(s);
    ASSERT_EQ(teachers.size(), 2u);
    int carried = 0;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        PlayOptions o;
        o.seed = seed;
        const Playthrough p = play_through(s, o);
        ASSERT_EQ(p.meetings.size(), 2u);
        const Meeting &art = p.meetings[0], &gym = p.meetings[1];
        EXPECT_EQ(p.defeats, int{art.lost} + int{gym.lost}) << seed;
        EXPECT_TRUE(gym.lost) << seed;
        EXPECT_EQ(art.arrived_hp, 10) << "first, or after the defeat that begins again: " << seed;
        EXPECT_LE(gym.arrived_hp, 10) << seed;
        carried += gym.arrived_hp < 10;
    }
    EXPECT_GT(carried, 0) << "the Gym met after the Art room, hurt";

    const Playthroughs all = play_many(s, 200, 3);
    const ClassFigures::AtTeacher &art = all.classes[0].teachers[0], &gym = all.classes[0].teachers[1];
    EXPECT_EQ(gym.lost, 200);
    EXPECT_EQ(gym.fought, 200);
    EXPECT_LT(art.lost, 40);
    EXPECT_EQ(art.hp_median, 10);
    EXPECT_EQ(art.hp_lowest_tenth, 10);
    EXPECT_LT(gym.hp_lowest_tenth, gym.hp_median);

    const English english;
    const std::string report = balance_report(s, r.sources, duel_table(s), all, "s.story");
    EXPECT_NE(report.find("from the class's starting health"), std::string::npos) << report;
    EXPECT_NE(report.find("Health carries from duel to duel"), std::string::npos) << report;
    EXPECT_NE(report.find("    Coach Dunn (Gym)                  100.0%"), std::string::npos) << report;
    EXPECT_NE(report.find("  Ms Lee (Art)                    13       3         2"), std::string::npos) << report;
}

// What the player types goes through the game's own reading: a compass word
// longer than a typed word can be is never walked, so no game finishes.
TEST(Playthroughs, TypeAsAPlayerTypes) {
    Story s = builtin_story();
    const std::string endless(InputReader::max_word + 6, 'n');
    for (const Word w : {Word::north, Word::south, Word::east, Word::west})
        s.words[static_cast<std::size_t>(w)] = endless + std::to_string(static_cast<int>(w));
    const Playthroughs plays = play_many(s, 3, 1, 3'000'000);
    EXPECT_EQ(plays.played - plays.unfinished, 0);
    for (const ClassFigures& f : plays.classes) EXPECT_EQ(f.unbeaten, 0);
}

// `otherwise` is answered with the least number no option has, and every
// step played, even one that shows nothing, counts as work.
TEST(Playthroughs, AnswerOtherwiseWithANumberNoOptionHas) {
    const Reading r = read_story(test::school_with_finale(
        "Pick.\n*choice\n*option 2 a\n*option 0 a\n*option 1 a\n*option 5 a\n*otherwise other\n"
        "*step a\nA.\n*end\n*step other\nO.\n*end\n"));
    ASSERT_TRUE(r.story) << describe("s", r.problems);
    std::size_t other = 0;
    while (r.story->finale[other].name != "other") ++other;
    int seen = 0;
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        std::string answers;
        PlayOptions o;
        o.seed = seed;
        o.answers = &answers;
        const Playthrough p = play_through(*r.story, o);
        ASSERT_TRUE(p.finished);
        if (p.ending != other) continue;
        ++seen;
        EXPECT_TRUE(answers.ends_with("\n3\n")) << answers;
    }
    EXPECT_GT(seen, 0);

    std::string empty_steps = "*step s\n";
    for (int n = 0; n < 5000; ++n) empty_steps += "*step s" + std::to_string(n) + "\n";
    const Reading chain = read_story(test::school_with_finale(empty_steps + "*end\n"));
    ASSERT_TRUE(chain.story) << describe("s", chain.problems);
    PlayOptions o;
    const Playthrough p = play_through(*chain.story, o);
    ASSERT_TRUE(p.finished);
    EXPECT_GT(p.work, 5000u);
}

// ---- the report at 80 columns -------------------------------------------------------

struct ReportCase {
    const char* name;
    std::string story;
    const char* file;
    bool polish;
    std::vector<std::string> says;      // lines, or parts of them
    std::vector<std::string> never;
};

class ReportAt80Columns : public ::testing::TestWithParam<ReportCase> {};

// Every line fits 79 cells, ends in no blank, and says what it must.
TEST_P(ReportAt80Columns, FitsAndSays) {
    const ReportCase& c = GetParam();
    const Speech was = speech();
    set_speech({c.polish ? Language::polish : Language::english, false});
    const Reading r = read_story(c.story);
    ASSERT_TRUE(r.story) << describe("s", r.problems);
    const std::string report = balance_report(*r.story, r.sources, duel_table(*r.story), play_many(*r.story, 20, 4), c.file);
    set_speech(was);
    for (std::size_t at = 0, end; at < report.size(); at = end + 1) {
        end = report.find('\n', at);
        const std::string line = report.substr(at, end - at);
        int cells = 0;
        for (std::size_t i = 0; i < line.size();) cells += szkolne::cells(next_char(line, i));
        EXPECT_LE(cells, 79) << line;
        EXPECT_FALSE(line.ends_with(" ")) << "[" << line << "]";
    }
    for (const std::string& s : c.says) EXPECT_NE(report.find(s), std::string::npos) << s << "\n" << report;
    for (const std::string& s : c.never) EXPECT_EQ(report.find(s), std::string::npos) << s << "\n" << report;
}

std::string lines_of_comment(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "// a writer's note\n";
    return s;
}

const std::string long_name(60, 'Q');

INSTANTIATE_TEST_SUITE_P(
    Report, ReportAt80Columns,
    ::testing::Values(
        ReportCase{"polish_line_numbers_past_a_thousand",
                   test::school_with_finale("Go.\n*goto far\n" + lines_of_comment(1200) + "*step far\nFar.\n*end\n"), "s.story",
                   true, {"wiersz 1222", "far"}, {"~"}},
        // Lines after an exit with no *step: the last such lines stand
        // under their own line, and no ending is made of them.
        ReportCase{"lines_after_a_second_exit",
                   test::school_with_finale("Hello.\n*end\nOrphan one.\n*end\nOrphan two.\n*end\n"), "s.story", false,
                   {"line 24: Orphan two."}, {"line 22", "line 24 "}},
        ReportCase{"a_path_with_blanks", test::school_with_finale("End.\n*end\n"), "my stories/it's.story", false,
                   {"szkolne-rpg --balance 'my stories/it'\\''s.story' --runs 20"}, {}},
        ReportCase{"names_past_their_columns",
                   "*title T\n*welcome W\n*about\nA\n*class " + long_name + "\n*health 30\n*damage 6\n*map 3 1\n*start 1 1\n"
                   "*place 1 1 E\n*entrance\nIn.\n*place 2 1 " + long_name + "\n*teacher " + long_name + "\n*health 5\n*damage 2\nT.\n"
                   "*place 3 1 L\n*locked\nPick.\n*choice\n*option 1 " + long_name + "\n*otherwise " + long_name + "\n*step " +
                   long_name + "\nBye.\n*end\n",
                   "s.story", false, {std::string(39, 'Q') + "~", std::string(25, 'Q') + "~"}, {}},
        // An ending nothing leads to is no ending: its lines are listed as unseen, once.
        ReportCase{"unreachable_endings_once",
                   "*title T\n*welcome W\n*about\nA\n*class K\n*health 30\n*damage 6\n*class M\n*health 30\n*damage 6\n"
                   "*map 3 1\n*start 1 1\n*place 1 1 E\n*entrance\nIn.\n*place 2 1 T\n*teacher\n*health 5\n*damage 2\nT.\n"
                   "*place 3 1 L\n*locked\nEnd.\n*end\n*step lost\nNever shown.\n*end\n",
                   "s.story", false, {"line 26: Never shown."}, {"lost                "}}),
    NAMED_BY(p.name));

// A report of thousands of unseen lines lists a hundred, then counts the rest.
TEST(Report, ListsTheFirstUnseenLinesAndCountsTheRest) {
    const English english;
    const Reading r = read_story(test::unreached_steps(300));
    ASSERT_TRUE(r.story) << describe("s", r.problems);
    const std::string report = balance_report(*r.story, r.sources, duel_table(*r.story), play_many(*r.story, 5, 1), "s");
    std::size_t listed = 0;
    for (std::size_t at = 0; (at = report.find(": U\n", at)) != std::string::npos; ++at) ++listed;
    EXPECT_EQ(listed, listed_problems);
    EXPECT_NE(report.find("  200 more, from line "), std::string::npos) << report;
}

// ---- the command line ---------------------------------------------------------------

TEST(BalanceCommandLine, TakesTheFileRunsAndSeed) {
    Start start;
    EXPECT_FALSE(command_line({"--balance", "a.story", "--runs", "20", "--seed=9"}, start));
    EXPECT_EQ(start.balance, "a.story");
    EXPECT_EQ(start.runs, 20);
    EXPECT_EQ(start.seed, 9u);
    Start other;
    EXPECT_FALSE(command_line({"--balance=b.story"}, other));
    EXPECT_EQ(other.balance, "b.story");
    EXPECT_EQ(other.runs, 1000);
    for (const char* bad : {"0", "100001", "x", "-3"}) {
        Start s;
        const auto a = command_line({"--balance", "a", "--runs", bad}, s);
        ASSERT_TRUE(a) << bad;
        EXPECT_EQ(a->status, 2) << bad;
    }
}

TEST(BalanceCommandLine, RefusesAStoryWithErrors) {
    const CommandOutput r = balance_story("bad.story", {std::string("*title\n"), {}}, 10, 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("bad.story:1:"), std::string::npos);
}

}  // namespace
}  // namespace szkolne::test
