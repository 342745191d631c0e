// The pupil's kept results: through the record and back at every bound, damage refused with its reason and set aside, attempts counted.
#include "game/results_record.hpp"

#include <gtest/gtest.h>

#include "console/language.hpp"
#include "memory_storage.hpp"

namespace szkolne {
namespace {

// Title and question text are fixed, so two shapes from here differ only in their counts.
ResultsShape shape_for(std::size_t questions, std::size_t duels, std::size_t endings) {
    return {"Szkoła próby", "pytania", questions, duels, endings};
}

// Gives a mixed but consistent set. Even questions are right with one answer; odd ones are not
// right, with q % 5 answers, so question 3 has three and question 5 was never asked. Duels run
// through the three outcomes in turn and every second ending is reached. For 3, 2 and 2 the record
// holds "questions=1:1 0:1 1:1", "duels=- w" and "endings=01", the very text the damage cases
// below edit.
Results filled(std::size_t questions, std::size_t duels, std::size_t endings) {
    Results r = first_results(shape_for(questions, duels, endings), 20'805);
    for (std::size_t q = 0; q < questions; ++q) r.questions[q] = {q % 2 == 0, static_cast<std::uint32_t>(q % 2 == 0 ? 1 : q % 5)};
    for (std::size_t d = 0; d < duels; ++d) r.duels[d] = static_cast<DuelOutcome>(d % 3);
    for (std::size_t e = 0; e < endings; ++e) r.endings[e] = e % 2 == 1;
    return r;
}

TEST(ResultsRecord, EveryFieldAtItsBoundsComesBackAsItWasKept) {
    struct Case {
        const char* what;
        Results results;
        ResultsShape shape;
    };
    std::vector<Case> cases;
    cases.push_back({"nothing asked, no name", first_results(shape_for(0, 0, 0), 0), shape_for(0, 0, 0)});
    Results named = filled(28, 7, 5);
    named.name = "Zażółć Gęślą Jaźń Żółtodziób-Świętochowska ąęłńóśźż ĄĘŁŃÓŚŹŻ Київ Ελλάδα 日本";
    cases.push_back({"a long name with Polish letters", named, shape_for(28, 7, 5)});
    Results eighty = filled(160, 80, 40);
    cases.push_back({"80 teachers", eighty, shape_for(160, 80, 40)});
    Results many = filled(4, 2, 1);
    many.attempt = 100'000;
    // 131,071, the last day that fits; the refusal cases below try the day after it.
    many.day = (1u << 17) - 1;
    // Question 1 is not right at once in filled(), so a large count of answers does not contradict
    // it.
    many.questions[1].answers = 1'000'000;
    cases.push_back({"many attempts, the last day, many answers", many, shape_for(4, 2, 1)});
    for (const Case& c : cases) {
        const std::string record = to_results_record(c.results);
        const ParsedResults back = from_results_record(record, c.shape);
        // Stops the test here on a refusal, since the next line dereferences the results.
        ASSERT_TRUE(back.results) << c.what << ": " << back.why;
        EXPECT_EQ(*back.results, c.results) << c.what;
        // And what is kept can always be handed in.
        EXPECT_TRUE(results_code(*back.results, c.shape)) << c.what;
    }
}

TEST(ResultsRecord, ADamagedOrMisfitRecordIsRefusedWithItsReason) {
    // The reasons are compared word for word, so the language has to be set first.
    set_speech({Language::english, false});
    const ResultsShape shape = shape_for(3, 2, 2);
    const std::string sound = to_results_record(filled(3, 2, 2));
    // A record as it stands after an edit, with its checksum made right again.
    const auto resealed = [](std::string body) {
        // The sum covers everything before its own line. Without resealing, each edit would be
        // stopped as a wrong checksum and never reach the field checks.
        return body + "checksum=" + hex32(crc32(body)) + "\n";
    };
    const std::string body = sound.substr(0, sound.rfind("checksum="));
    // Replaces the first place where the text occurs in the body. The text must be there, or
    // replace() throws.
    const auto with = [&](std::string_view from, std::string_view to) {
        std::string b = body;
        b.replace(b.find(from), from.size(), to);
        return resealed(b);
    };
    struct Case {
        std::string record;
        std::string why;
    };
    // The first six are refused before any field is looked at: empty, foreign, cut short, changed
    // under its old checksum, or too long. The rest are resealed. A value malformed in itself is
    // blamed on its field, such as "01" for an attempt or 2 for a yes or no; one that is well
    // formed but breaks the story's counts or the bounds is a misfit. Removing "1:1 " leaves two
    // good questions where the shape wants three.
    const Case cases[] = {
        {"", "empty results"},
        {"szkolne-rpg=1\n", "not a pupil's results"},
        {sound.substr(0, sound.size() - 1), "incomplete results"},
        {body, "incomplete results"},
        {[&] { std::string s = sound; s[s.find("day=") + 4] ^= 1; return s; }(), "wrong checksum"},
        {std::string(40'000, 'x'), "results too large"},
        {with("attempt=1", "attempt=0"), "field attempt is not what it should be"},
        {with("attempt=1", "attempt=01"), "field attempt is not what it should be"},
        {with("day=20805", "day=131072"), "the results do not fit the story"},  // past the code's last day
        {with("questions=1:1", "questions=1:0"), "the results do not fit the story"},  // right at once, never asked
        {with("questions=1:1", "questions=2:1"), "field questions is not what it should be"},
        {with("questions=1:1 ", "questions="), "the results do not fit the story"},  // a question too few
        {with("duels=- w", "duels=- x"), "field duels is not what it should be"},
        {with("duels=- w", "duels=-  w"), "field duels is not what it should be"},
        {with("endings=01", "endings=011"), "the results do not fit the story"},
        {with("endings=01", "endings=0a"), "field endings is not what it should be"},
        {with("name=", "nom="), "field name is not what it should be"},
        {with("endings=01\n", "endings=01\nextra=1\n"), "bad line in the results"},
    };
    for (const Case& c : cases) {
        const ParsedResults p = from_results_record(c.record, shape);
        EXPECT_FALSE(p.results) << c.record;
        EXPECT_EQ(p.why, c.why) << c.record;
    }
    // The same record read against a story whose shape changed.
    EXPECT_FALSE(from_results_record(sound, shape_for(4, 2, 2)).results);
}

TEST(ResultsRecord, LoadingGoesOnFromTheKeptAttemptOrSetsADamagedOneAside) {
    set_speech({Language::english, false});
    const ResultsShape shape = shape_for(2, 1, 1);
    // One storage serves all the stages below, so their order matters: each replaces what the one
    // before left, and the unreadable state comes last because it is never cleared.
    test::MemoryStorage storage;
    // Nothing kept: a first attempt on the day of play.
    LoadedResults none = load_results(storage, shape, 20'000);
    EXPECT_EQ(none.results, first_results(shape, 20'000));
    EXPECT_TRUE(none.keep);
    EXPECT_EQ(none.told, "");

    Results kept = first_results(shape, 19'000, "Ola");
    kept.attempt = 4;
    // After this, question 0 stands at {false, 1}; the right answer that follows raises the count
    // to 2 and leaves the false.
    answered(kept, 0, false);
    answered(kept, 0, true);  // the second answer does not make the first right
    answered(kept, 1, true);
    answered(kept, 7, true);  // no such question: nothing
    EXPECT_EQ(kept.questions, (std::vector<QuestionResult>{{false, 2}, {true, 1}}));
    storage.record = to_results_record(kept);
    // The whole comes back equal, day 19,000 included: the day passed in is used only when results
    // start afresh.
    EXPECT_EQ(load_results(storage, shape, 20'000).results, kept);

    // A new game: the count goes on, the name stays, the rest is afresh.
    const Results next = next_attempt(kept, shape, 20'001);
    EXPECT_EQ(next.attempt, 5u);
    EXPECT_EQ(next.name, "Ola");
    EXPECT_EQ(next.day, 20'001u);
    EXPECT_EQ(next.questions, (std::vector<QuestionResult>{{}, {}}));

    // The first line is the right one, so this counts as a pupil's results; what it lacks is the
    // checksum, and that is the reason given rather than the bad line.
    storage.record = "szkolne-rpg-wyniki=1\ngarbage\n";
    const LoadedResults damaged = load_results(storage, shape, 20'000);
    // Damage costs the name and the count of attempts too: this is a first attempt with no name.
    EXPECT_EQ(damaged.results, first_results(shape, 20'000));
    EXPECT_TRUE(damaged.keep);
    EXPECT_EQ(damaged.told, "The results were damaged (incomplete results) and were set aside as zapis.txt.bad-1. They start afresh.");
    // The damaged text is set aside byte for byte.
    EXPECT_EQ(storage.aside, (std::vector<std::string>{"szkolne-rpg-wyniki=1\ngarbage\n"}));

    storage.unreadable = "permission denied";
    const LoadedResults unread = load_results(storage, shape, 20'000);
    // Unlike damage, a failed read says nothing about the record, so keep is false and the fresh
    // results are not to be stored over it.
    EXPECT_FALSE(unread.keep);
    EXPECT_EQ(unread.told, "Cannot read the results now (permission denied); they are not kept this time.");
}

}  // namespace
}  // namespace szkolne
