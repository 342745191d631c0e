// `--results` on the real binary: a class of 30 codes for the example, two with a typo and one for another story, piped in.
#include <gtest/gtest.h>

#include <fstream>

#include "game/results_table.hpp"
#include "pty_session.hpp"

namespace szkolne::test {
namespace {

using namespace std::chrono_literals;

// The same path is read by the test itself and handed to the binary as its story argument, so
// codes made here fit the shape the binary works out.
const std::string example = SZKOLNE_TEST_DATA "/../../stories/przyklad.story";

ResultsStory example_story() {
    std::ifstream in(example, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const Reading r = read_story(text);
    EXPECT_TRUE(r.story);
    return results_story(*r.story);
}

TEST(ResultsCommand, AClassOfThirtyPipedInGivesItsTablesAndSetsTheFaultyCodesApart) {
    const ResultsStory s = example_story();
    ASSERT_GE(s.questions.size(), 3u);
    ResultsShape other = s.shape;
    other.story = "Inna szkoła";
    std::string chat;
    for (std::size_t p = 0; p < 30; ++p) {
        Results r;
        r.name = "Uczeń " + std::to_string(p + 1);
        r.day = 20'805;
        // The first question nobody gets right at once; the others most do.
        for (std::size_t q = 0; q < s.questions.size(); ++q) r.questions.push_back({q != 0 && (p + q) % 4 != 0, 1 + (q == 0 ? 1u : 0u)});
        r.duels.assign(s.teachers.size(), DuelOutcome::won);
        r.endings.assign(s.endings.size(), false);
        r.endings.front() = p % 2 == 0;
        // The last pupil's code is made for a shape that differs in its title alone. Its counts
        // still match, so the title is what sets it apart.
        std::string code = results_code(r, p == 29 ? other : s.shape).value();
        if (p == 5 || p == 17) {  // two neighbours swapped, where they differ
            // Equal neighbours are stepped over, because swapping them would leave the code
            // unchanged and still sound. Starting at 1 leaves the first character where it was.
            std::size_t i = 1;
            while (code[i] == code[i + 1]) ++i;
            std::swap(code[i], code[i + 1]);
        }
        chat += "Od: " + r.name + "\nMój kod: " + code + "\n\n";
    }
    PtySession session(SZKOLNE_BINARY, {.stdin_is_pipe = true, .piped_input = chat,
                                        .args = {"--results", example}, .lang = "en_US.UTF-8"});
    ASSERT_TRUE(session.expect("Codes set apart:", 10s)) << session.output();
    ASSERT_TRUE(session.wait_exit(10s));
    const std::string out = session.output();
    EXPECT_NE(out.find("Results of \"" + s.shape.story + "\": 27 pupils, 3 codes set apart."), std::string::npos) << out;
    // The space after the number keeps "Uczeń 10" and its like from passing for pupil 1.
    EXPECT_NE(out.find("Uczeń 1 "), std::string::npos) << out;
    EXPECT_EQ(out.find("Uczeń 6 "), std::string::npos) << out;  // mistyped
    // The hardest question first: nobody right at once, all 27 asked.
    const std::size_t table = out.find("Questions, hardest first");
    ASSERT_NE(table, std::string::npos) << out;
    // Two line ends are skipped, the title's and that of the line under it, to land on the first
    // row of figures.
    const std::size_t first_row = out.find('\n', out.find('\n', table) + 1) + 1;
    const std::string row = out.substr(first_row, out.find('\n', first_row) - first_row);
    // Right at once, then asked: the three codes set apart count in neither figure.
    EXPECT_NE(row.find("      0     27"), std::string::npos) << row;
    EXPECT_NE(row.find(s.questions[0].text.substr(0, 20)), std::string::npos) << row;
    // Where each faulty code stands, and why.
    EXPECT_NE(out.find("line 17, column 10: "), std::string::npos) << out;  // pupil 6's
    EXPECT_NE(out.find("line 53, column 10: "), std::string::npos) << out;  // pupil 18's
    EXPECT_NE(out.find("line 89, column 10: "), std::string::npos) << out;  // pupil 30's
    std::size_t typos = 0;
    // Each search starts one past the last hit, so every mention is counted once. The code for the
    // other story must not add a third.
    for (std::size_t at = 0; (at = out.find("a typing mistake", at)) != std::string::npos; ++at) ++typos;
    EXPECT_EQ(typos, 2u) << out;
    EXPECT_NE(out.find("made for another story"), std::string::npos) << out;
}

TEST(ResultsCommand, CsvFromAFileKeepsEveryLetter) {
    const ResultsStory s = example_story();
    Results r;
    r.name = "Zażółć, \"Gęślą\" Jaźń";
    r.questions.assign(s.questions.size(), {true, 1});
    r.duels.assign(s.teachers.size(), DuelOutcome::lost);
    r.endings.assign(s.endings.size(), false);
    // The codes argument is "-" and the code comes through the pipe. Day and attempt are left at
    // their defaults, which the row shows as 1970-01-01 and 1.
    PtySession session(SZKOLNE_BINARY, {.stdin_is_pipe = true, .piped_input = "Kod: " + results_code(r, s.shape).value() + "\n",
                                        .args = {"--results", example, "-", "--csv"}, .lang = "en_US.UTF-8"});
    ASSERT_TRUE(session.wait_exit(10s));
    const std::string out = session.output();
    EXPECT_NE(out.find("\xEF\xBB\xBFname,attempt,date,"), std::string::npos) << out;
    // The name holds a comma and quotes, so the whole field is quoted and each quote inside it
    // doubled.
    EXPECT_NE(out.find("\"Zażółć, \"\"Gęślą\"\" Jaźń\",1,1970-01-01,"), std::string::npos) << out;
}

}  // namespace
}  // namespace szkolne::test
