// The pupil's results as play makes them: answers, a duel and an ending noted and kept, the results screen's code, a new attempt.
#include "game/results_play.hpp"

#include <gtest/gtest.h>

#include "console/language.hpp"
#include "game/results_record.hpp"
#include "memory_storage.hpp"
#include "scripted_console.hpp"

namespace szkolne {
namespace {

// A teacher of two questions, and a finale that asks one and ends well (step "ok") or goes round again.
const std::string school =
    "*title Mała szkoła\n*welcome W\n*about\nA\n*class K\n*health 20\n*damage 4\n*map 2 1\n*start 1 1\n"
    "*place 1 1 Sala\n*teacher Pani Q\n*health 9\n*damage 3\nScena.\n"
    "*question\nStolica Polski?\n*answer Warszawa\n"
    "*question\nIle to 2+2?\n*number 4\n"
    "*place 2 1 Gabinet\n*locked\n"
    "*step s\n*question\nIle to 2+3?\n*number 5\n*ifright ok\n*ifwrong zle\n*step ok\nBrawo.\n*end\n*step zle\nNie.\n*goto s\n";

Story read(const std::string& text) {
    Reading r = read_story(text);
    EXPECT_TRUE(r.story) << describe("school", r.problems);
    return std::move(*r.story);
}

TEST(ResultsPlay, AnswersADuelAndAnEndingAreKeptAndTheScreenShowsTheirCode) {
    set_speech({Language::polish, true});
    const Story story = read(school);
    PupilResults results(results_story(story));
    ASSERT_EQ(results.story.questions.size(), 3u);
    test::MemoryStorage storage;
    EXPECT_EQ(begin_results(results, &storage, false, 20'805), "");

    // The teacher's first question wrong then right, its second right; the
    // duel won; the finale's question right: its ending, and the screen.
    test::ScriptedConsole con("Krakow\nwarszawa\n4\n5\n\n");
    Game g{fresh_state(story), con, 0, nullptr, {}, story};
    g.results = &results;
    const Place& sala = *story.at(1, 1);
    EXPECT_FALSE(ask(g, sala.questions[0], 1, "Pani Q"));
    EXPECT_TRUE(ask(g, sala.questions[0], 2, "Pani Q"));
    EXPECT_TRUE(ask(g, sala.questions[1], 3, "Pani Q"));
    g.results->duel(g, false);
    g.results->duel(g, true);
    g.results->duel(g, false);  // a duel won stays won
    g.st.x = 2;
    EXPECT_EQ(ermold(g), Activity::menu);

    Results expected = first_results(results.story.shape, 20'805);
    expected.questions = {{false, 2}, {true, 1}, {true, 1}};
    expected.duels = {DuelOutcome::won};
    expected.endings = {true};
    EXPECT_EQ(results.now, expected);
    // Kept after every note, the last record the whole of it.
    ASSERT_TRUE(storage.record);
    EXPECT_EQ(from_results_record(*storage.record, results.story.shape).results, expected);
    EXPECT_GE(storage.stored.size(), 5u);

    // The screen: the totals, the teacher's and the finale's, then the code, which reads back as the results.
    const std::string out = con.output();
    EXPECT_NE(out.find("Twoje wyniki (podejscie 1): dobrze za pierwszym razem 2 z 3"), std::string::npos) << out;
    EXPECT_NE(out.find("  Pani Q: 1 z 2"), std::string::npos) << out;
    EXPECT_NE(out.find("  Gabinet: 1 z 1"), std::string::npos) << out;
    const std::string label = "Kod wynikow dla nauczyciela: ";
    const std::size_t at = out.find(label);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string code = out.substr(at + label.size(), out.find('\n', at) - at - label.size());
    const CodeReading reading = read_results_code(code, results.story.shape);
    EXPECT_EQ(reading.why, CodeReading::Why::read) << code;
    EXPECT_EQ(reading.results, expected);

    // The next start goes on with them; a new game is the next attempt, afresh.
    PupilResults again(results_story(story));
    begin_results(again, &storage, false, 20'806);
    expected.day = 20'806;
    EXPECT_EQ(again.now, expected);
    PupilResults fresh(results_story(story));
    begin_results(fresh, &storage, true, 20'807);
    EXPECT_EQ(fresh.now.attempt, 2u);
    EXPECT_EQ(fresh.now.questions, (std::vector<QuestionResult>(3)));
    EXPECT_EQ(from_results_record(*storage.record, results.story.shape).results, fresh.now);
}

TEST(ResultsPlay, AStoryWithoutQuestionsKeepsNoResults) {
    test::MemoryStorage storage;
    PupilResults results(results_story(builtin_story()));
    EXPECT_EQ(begin_results(results, &storage, false, 20'805), "");
    EXPECT_EQ(results.storage, nullptr);
    EXPECT_FALSE(storage.record);
}

TEST(ResultsPlay, ADamagedRecordIsSetAsideAndTheAttemptStartsAfresh) {
    set_speech({Language::english, false});
    const Story story = read(school);
    test::MemoryStorage storage;
    storage.record = "szkolne-rpg-wyniki=1\nname=\n";
    PupilResults results(results_story(story));
    EXPECT_EQ(begin_results(results, &storage, false, 20'805),
              "The results were damaged (incomplete results) and were set aside as zapis.txt.bad-1. They start afresh.");
    EXPECT_EQ(storage.aside.size(), 1u);
    EXPECT_EQ(results.now, first_results(results.story.shape, 20'805));
    ASSERT_TRUE(storage.record);  // the fresh results kept in its place
    EXPECT_EQ(from_results_record(*storage.record, results.story.shape).results, results.now);
}

}  // namespace
}  // namespace szkolne
