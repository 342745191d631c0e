// The teacher's table: a class's codes found in pasted text, read, tabled at 80 columns and as CSV, and `--results`.
#include "game/results_table.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "console/cli.hpp"
#include "console/language.hpp"
#include "console/text.hpp"

namespace szkolne {
namespace {

// Three teachers of two questions each, a question in the finale, two endings.
ResultsStory small_story() {
    ResultsStory s;
    s.teachers = {"Pani Zofia", "Pan Józef", "Pani Ewa"};
    const std::pair<std::size_t, const char*> questions[] = {
        {0, "Ile to 3/4 + 1/4?"}, {0, "Stolica Polski?"},   {1, "Rzeka w Krakowie?"}, {1, "Ile nóg ma pająk?"},
        {2, "Who wrote Hamlet?"}, {2, "Pierwiastek z 81?"}, {3, "Rok chrztu Polski?"}};
    int line = 10;
    for (const auto& [teacher, text] : questions) {
        s.questions.push_back({teacher, line, text});
        line += 2;
    }
    s.endings = {"Dobre zakończenie", "Złe zakończenie"};
    s.shape.story = "Szkoła próby";
    for (const auto& q : s.questions) s.shape.questions += q.text + "\n";
    s.shape.question_count = s.questions.size();
    s.shape.duels = 3;
    s.shape.endings = 2;
    return s;
}

// Pupil p of a class: question q right at once when (p + q) % 3 != 0, else after two answers.
Results pupil(std::size_t p, std::string name) {
    Results r;
    r.name = std::move(name);
    r.attempt = 1 + p % 4;
    r.day = 20'805;
    for (std::size_t q = 0; q < 7; ++q) {
        const bool asked = q < 6 || p % 2 == 0;
        r.questions.push_back({asked && (p + q) % 3 != 0, asked ? ((p + q) % 3 != 0 ? 1u : 2u) : 0u});
    }
    r.duels = {DuelOutcome::won, p % 5 == 0 ? DuelOutcome::lost : DuelOutcome::won, DuelOutcome::not_fought};
    r.endings = {p % 2 == 0, false};
    return r;
}

std::string code_of(const Results& r, const ResultsShape& shape) {
    const auto code = results_code(r, shape);
    EXPECT_TRUE(code) << r.name;
    return code.value_or("");
}

// One character of the code replaced by the next in its alphabet: a typo.
std::string mistyped(std::string code, std::size_t at) {
    constexpr std::string_view alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
    code[at] = alphabet[(alphabet.find(code[at]) + 1) % alphabet.size()];
    return code;
}

struct Class {
    std::string text;
    std::vector<Results> pupils;
};
// A class of 30 pasted as a chat: 27 sound codes (one quoted twice), two with a typo, one for another story.
Class chat_of_thirty(const ResultsStory& s) {
    Class c;
    ResultsShape other = s.shape;
    other.story = "Inna szkoła";
    for (std::size_t p = 0; p < 30; ++p) {
        Results r = pupil(p, p == 3 ? "Zażółć, \"Gęślą\" Jaźń" : p == 4 ? "" : "Uczeń " + std::to_string(p + 1));
        std::string code = code_of(r, p == 29 ? other : s.shape);
        if (p == 7 || p == 18) code = mistyped(code, 8);
        if (p != 7 && p != 18 && p != 29) c.pupils.push_back(r);
        c.text += "[8:0" + std::to_string(p % 10) + "] " + r.name + ": mój kod to " + code + " :)\n";
        if (p == 10) c.text += "> " + code + "\n";  // quoted in a reply
    }
    return c;
}

TEST(ResultsTable, AClassPastedAsAChatIsReadAndItsFaultyCodesSetApartWithWhyAndWhere) {
    const ResultsStory s = small_story();
    const Class c = chat_of_thirty(s);
    const ClassResults found = read_class(c.text, s.shape);
    EXPECT_EQ(found.pupils, c.pupils);
    ASSERT_EQ(found.apart.size(), 3u);
    EXPECT_EQ(found.apart[0].why, CodeReading::Why::mistyped);
    EXPECT_EQ(found.apart[0].line, 8u);  // pupil 8's line
    EXPECT_EQ(found.apart[1].why, CodeReading::Why::mistyped);
    EXPECT_EQ(found.apart[1].line, 20u);  // pupil 19's, after the quoted line
    EXPECT_EQ(found.apart[2].why, CodeReading::Why::other_story);
    EXPECT_EQ(found.apart[2].line, 31u);
    // The mistyped character is the 8th letter of the code (its 9th byte, after a dash).
    EXPECT_EQ(found.apart[0].at, 8u);
    EXPECT_EQ(found.apart[1].at, 8u);
    // Columns count characters: "[8:07] Uczeń 8: mój kod to " is 27 of them.
    EXPECT_EQ(found.apart[0].column, 28u);
}

TEST(ResultsTable, TheReportNamesEveryPupilAndPutsTheHardestQuestionFirstWithin80Columns) {
    set_speech({Language::english, true});
    const ResultsStory s = small_story();
    const Class c = chat_of_thirty(s);
    const std::string report = results_report(s, read_class(c.text, s.shape));
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(cells_of(line), 80) << line;
        EXPECT_FALSE(!line.empty() && line.back() == ' ') << line;
    }
    EXPECT_NE(report.find("Results of \"Szkoła próby\": 27 pupils, 3 codes set apart."), std::string::npos) << report;
    // Pupil 1 (p = 0): questions 0, 3 and 6 taken twice, so 4 of 7 right at once, ending 1 reached.
    EXPECT_NE(report.find("\n  Uczeń 1" + std::string(24, ' ') + "1  2026-12-18     4/7  Dobre zakończenie\n"), std::string::npos)
        << report;
    // Pupil 2 (p = 1): not asked the finale's; 4 of 6; no ending.
    EXPECT_NE(report.find("\n  Uczeń 2" + std::string(24, ' ') + "2  2026-12-18     4/6\n"), std::string::npos) << report;
    // Per teacher, pupil 1: Pani Zofia 1/2 and won, Pan Józef 1/2 and lost (p % 5 == 0), Pani Ewa 2/2 not fought.
    EXPECT_NE(report.find("\n  Uczeń 1" + std::string(18, ' ') + "1/2+   1/2-    2/2    0/1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("(no name)"), std::string::npos);
    // Every question is right at once for two pupils in three, but the finale's
    // is asked of even pupils only, of whom (p + 6) % 3 != 0 holds for 10 of 15
    // less those set apart: each row's figures, and the order by share.
    const std::size_t table = report.find("Questions, hardest first");
    ASSERT_NE(table, std::string::npos);
    std::vector<double> shares;
    std::istringstream rows(report.substr(table));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    for (int i = 0; i < 7 && std::getline(rows, line); ++i) {
        std::istringstream f(line);
        double right = 0, asked = 0;
        f >> right >> asked;
        ASSERT_GT(asked, 0) << line;
        shares.push_back(right / asked);
    }
    ASSERT_EQ(shares.size(), 7u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << report;
    EXPECT_NE(report.find("made for another story"), std::string::npos);
    EXPECT_NE(report.find("a typing mistake"), std::string::npos);
}

TEST(ResultsTable, CsvKeepsEveryLetterAndQuotesWhatMustBeQuoted) {
    set_speech({Language::english, true});
    const ResultsStory s = small_story();
    const Class c = chat_of_thirty(s);
    const std::string csv = results_csv(s, read_class(c.text, s.shape));
    ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF" "name,attempt,date,Pani Zofia: right,Pani Zofia: asked,Pani Zofia: duel,"));
    EXPECT_NE(csv.find("\r\n\"Zażółć, \"\"Gęślą\"\" Jaźń\",4,2026-12-18,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nUczeń 1,1,2026-12-18,1,2,won,1,2,lost,2,2,,0,1,4,7,Dobre zakończenie\r\n"), std::string::npos)
        << csv;
    // A header and one line per pupil read.
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = csv.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 28u);
}

TEST(ResultsTable, DatesAtTheirBounds) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "1970-01-01"}, {59, "1970-03-01"}, {11'016, "2000-02-29"}, {20'805, "2026-12-18"}, {131'071, "2328-11-11"}};
    for (const auto& [day, date] : cases) EXPECT_EQ(date_of(day), date) << day;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ResultsTable, AStoryGivesItsTeachersAndEndingsAndItsOwnCodesReadThroughResults) {
    set_speech({Language::english, true});
    const std::string path = SZKOLNE_TEST_DATA "/../../stories/school.story";
    const StoryFile file{file_text(path), {}};
    ASSERT_FALSE(file.bytes->empty());
    const Reading reading = read_story(*file.bytes);
    ASSERT_TRUE(reading.story);
    const ResultsStory s = results_story(*reading.story);
    EXPECT_EQ(s.shape.story, "Northfield School");
    EXPECT_EQ(s.teachers.front(), "Mrs Hartley");
    EXPECT_EQ(s.shape.duels, s.teachers.size());
    EXPECT_EQ(s.shape.endings, s.endings.size());
    EXPECT_EQ(s.shape.question_count, s.questions.size());

    Results r;
    r.name = "Amy";
    r.day = 20'805;
    r.questions.resize(s.questions.size(), {true, 1});
    r.duels.assign(s.teachers.size(), DuelOutcome::won);
    r.endings.assign(s.endings.size(), false);
    r.endings.front() = true;
    const std::string code = code_of(r, s.shape);
    const CommandOutput table = results_of("school.story", file, {"Amy: " + code + "\n", {}}, false);
    EXPECT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("Results of \"Northfield School\": 1 pupils, 0 codes set apart."), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("  Amy  "), std::string::npos) << table.out;
    const CommandOutput csv = results_of("school.story", file, {code, {}}, true);
    EXPECT_NE(csv.out.find("\r\nAmy,1,2026-12-18,"), std::string::npos) << csv.out;

    // A story that does not read, or codes that could not be, is status 1 and says so.
    EXPECT_EQ(results_of("bad.story", {"*title\n", {}}, {code, {}}, false).status, 1);
    const CommandOutput unread = results_of("school.story", file, {std::nullopt, "cannot open kody.txt"}, false);
    EXPECT_EQ(unread.status, 1);
    EXPECT_EQ(unread.err, "szkolne-rpg: cannot open kody.txt\n");
}

TEST(ResultsTable, TheCommandLineTakesTheStoryThenTheCodesFile) {
    set_speech({Language::english, false});
    struct Case {
        std::vector<std::string_view> args;
        std::optional<std::string> results, codes;
        bool csv;
        bool refused;
    };
    const Case cases[] = {
        {{"--results", "s.story"}, "s.story", std::nullopt, false, false},
        {{"--results", "s.story", "kody.txt"}, "s.story", "kody.txt", false, false},
        {{"--results=s.story", "-", "--csv"}, "s.story", "-", true, false},
        {{"--csv", "--results", "s.story"}, "s.story", std::nullopt, true, false},
        {{"--results", "s.story", "--csv", "kody.txt"}, {}, {}, true, true},  // the codes' file follows the story's
        {{"--csv"}, {}, {}, true, true},
        {{"--results"}, {}, {}, false, true},
    };
    for (const Case& c : cases) {
        Start start;
        const auto answer = command_line(c.args, start);
        EXPECT_EQ(answer.has_value(), c.refused) << c.args.front();
        if (answer) {
            EXPECT_EQ(answer->status, 2);
            continue;
        }
        EXPECT_EQ(start.results, c.results);
        EXPECT_EQ(start.codes, c.codes);
        EXPECT_EQ(start.csv, c.csv);
    }
}

}  // namespace
}  // namespace szkolne
