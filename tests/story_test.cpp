// The story reader: its text rules, every refusal at its line and column, and stories played through the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "console/language.hpp"
#include "game/check.hpp"
#include "game/record.hpp"
#include "story/story.hpp"
#include "story/digest.hpp"
#include "story/file.hpp"
#include "story/pack.hpp"
#include "story/page_words.hpp"
#include "memory_storage.hpp"
#include "old_names.hpp"
#include "param_names.hpp"
#include "refused_story.hpp"
#include "test_play.hpp"

namespace szkolne {
namespace {

using test::Play;
using test::ScriptedConsole;

// The messages in English, as the source says them.
class StoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        was_ = speech();
        set_speech({Language::english, false});
    }
    void TearDown() override { set_speech(was_); }

private:
    Speech was_;
};

// A small sound story: the fixture every bad story below is one change of.
const std::string small =
    "// a small school\n"                 // 1
    "*title Mala szkola\n"                // 2
    "*welcome Witaj!\n"                   // 3
    "*about\n"                            // 4
    "O grze\n"                            // 5
    "*class Uczen\n"                      // 6
    "*health 20\n"                        // 7
    "*damage 4\n"                         // 8
    "*map 2 2\n"                          // 9
    "*start 1 1\n"                        // 10
    "*place 1 1 Hol\n"                    // 11
    "*entrance\n"                         // 12
    "Wchodzisz.\n"                        // 13
    "*pause 1000\n"                       // 14
    "*clear\n"                            // 15
    "*place 1 2 Sala\n"                   // 16
    "*teacher\n"                          // 17
    "*health 5\n"                         // 18
    "*damage 2\n"                         // 19
    "Pani Kowalska!\n"                    // 20
    "*pause 2000\n"                       // 21
    "*place 2 1 Gabinet\n"                // 22
    "*locked\n"                           // 23
    "*step start\n"                       // 24
    "Dyrektor czeka.\n"                   // 25
    "*choice\n"                           // 26
    "*option 1 good\n"                    // 27
    "*option 2 bad\n"                     // 28
    "*otherwise wrong\n"                  // 29
    "*step good\n"                        // 30
    "Wygrales.<>\n"                       // 31
    "*pause 1500\n"                       // 32
    "*empty\n"                            // 33
    "*end\n"                              // 34
    "*step bad\n"                         // 35
    "Przegrales.\n"                       // 36
    "*end\n"                              // 37
    "*step wrong\n"                       // 38
    "*write Nie ma takiej opcji\n"        // 39
    "*pause 1500\n"                       // 40
    "*goto start\n";                      // 41

// `small` with line n (from 1) replaced by `text` (several lines, or none, allowed).
std::string with_line(int n, const std::string& text) {
    std::string out;
    std::size_t at = 0;
    for (int i = 1; at < small.size(); ++i) {
        const std::size_t end = small.find('\n', at) + 1;
        out += i == n ? text : small.substr(at, end - at);
        at = end;
    }
    return out;
}

TEST_F(StoryTest, TheSmallStoryAndTheGamesOwnReadWithoutAProblem) {
    for (const std::string_view text : {std::string_view(small), builtin_story_text()}) {
        const Reading r = read_story(text);
        ASSERT_TRUE(r.story.has_value()) << describe("story", r.problems);
        EXPECT_TRUE(r.problems.empty()) << describe("story", r.problems);
    }
    const Story& s = builtin_story();
    EXPECT_EQ(s.bounds.teachers, 7);
    EXPECT_EQ(s.finale.size(), 9u);
    EXPECT_EQ(s.at(3, 1)->kind, Place::Kind::locked);
}

using test::Bad;

class BadStories : public StoryTest, public ::testing::WithParamInterface<Bad> {};

TEST_P(BadStories, AreRefusedWithTheMessageAtItsPlace) { test::expect_refused(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, BadStories,
    ::testing::Values(
        Bad{"unknown_keyword", with_line(14, "*wait 1000\n"), 14, 1, "unknown keyword '*wait'"},
        Bad{"not_a_number", with_line(7, "*health dwadziescia\n"), 7, 9, "'dwadziescia' is not a whole number"},
        Bad{"health_too_large", with_line(18, "*health 99999999999\n"), 18, 9, "out of range"},
        Bad{"damage_zero", with_line(8, "*damage 0\n"), 8, 9, "out of range"},
        Bad{"pause_too_long", with_line(14, "*pause 600000\n"), 14, 8, "out of range"},
        Bad{"map_too_wide", with_line(9, "*map 10 2\n"), 9, 6, "out of range"},
        Bad{"map_needs_two_numbers", with_line(9, "*map 2\n"), 9, 7, "needs 2 numbers"},
        Bad{"missing_title", with_line(2, ""), 1, 1, "no '*title'"},
        Bad{"missing_locked_place", with_line(23, ""), 1, 1, "no '*locked'"},
        Bad{"missing_teacher", with_line(17, ""), 1, 1, "no '*teacher'"},
        Bad{"second_entrance", small + "*place 2 2 Hall\n*entrance\nHall.\n", 43, 1, "one entrance"},
        Bad{"class_without_damage", with_line(8, ""), 6, 1, "a class needs '*damage'"},
        Bad{"two_places_one_cell", with_line(22, "*place 1 2 Gabinet\n"), 22, 8, "two places at column 1, row 2"},
        Bad{"place_off_the_map", with_line(22, "*place 3 1 Gabinet\n"), 22, 8, "off the map"},
        Bad{"start_off_the_map", with_line(10, "*start 1 3\n"), 10, 10, "the start is off the map"},
        Bad{"choice_to_nowhere", with_line(28, "*option 2 nowhere\n"), 28, 11, "no step named 'nowhere'"},
        Bad{"loop_without_a_question", with_line(37, "*goto bad\n"), 37, 1, "goes round"},
        Bad{"not_utf8", with_line(20, "Pani \xC5Kowalska!\n"), 20, 6, "not UTF-8"},
        Bad{"overlong_utf8", with_line(20, "Pani \xC0\xAF\n"), 20, 6, "not UTF-8"},
        Bad{"control_character", with_line(20, "Pani\tKowalska!\n"), 20, 5, "control character"},
        Bad{"escape_sequence", with_line(20, "Pani \x1b[2JKowalska!\n"), 20, 6, "control character"},
        Bad{"text_outside_a_part", with_line(1, "Uczen\n"), 1, 1, "story text belongs"},
        Bad{"option_twice", with_line(28, "*option 1 bad\n"), 28, 9, "option 1 is given twice"},
        Bad{"choice_without_otherwise", with_line(29, ""), 26, 1, "'*choice' needs '*option' lines"},
        Bad{"step_name_twice", small + "*step good\n*end\n", 42, 7, "two steps are named 'good'"},
        Bad{"finale_runs_out", with_line(41, "Koniec.\n"), 41, 1, "the finale runs out"},
        Bad{"step_outside_the_finale", with_line(14, "*step later\n"), 14, 1, "belongs in the finale"},
        Bad{"continuation_without_a_line", with_line(5, "+ dalej\nO grze\n"), 5, 1, "begins with '+'"}),
    NAMED_BY(p.name));

// `small` with a `*words` section on line 4, its lines from line 5 on.
std::string with_words(const std::string& lines) { return with_line(3, "*welcome Witaj!\n*words\n" + lines); }

const std::string tag36(36, 'a');

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Words, BadStories,
    ::testing::Values(
        Bad{"language_tag_with_an_underscore", with_line(2, "*title Mala szkola\n*language pl_PL\n"), 3, 11,
            "'pl_PL' is not a language tag"},
        Bad{"language_tag_too_long", with_line(2, "*title Mala szkola\n*language " + tag36 + "\n"), 3, 11,
            "is not a language tag"},
        Bad{"language_tag_of_letters_beyond_ascii", with_line(2, "*title Mala szkola\n*language polski-ż\n"), 3, 11,
            "is not a language tag"},
        Bad{"language_without_a_tag", with_line(2, "*title Mala szkola\n*language\n"), 3, 10,
            "'*language' needs one language tag"},
        Bad{"language_with_two_tags", with_line(2, "*title Mala szkola\n*language pl en\n"), 3, 14,
            "'*language' needs one language tag"},
        Bad{"language_twice", with_line(2, "*title Mala szkola\n*language pl\n*language en\n"), 4, 1,
            "'*language' is given twice (first on line 3)"},
        Bad{"words_twice", with_words("where A\n*words\nno_class B\n"), 6, 1, "'*words' is given twice (first on line 4)"},
        Bad{"something_after_words", with_line(3, "*welcome Witaj!\n*words now\n"), 4, 8, "nothing goes after '*words'"},
        Bad{"unknown_word", with_words("whither Dokad?\n"), 5, 1, "there is no word named 'whither'"},
        Bad{"unknown_page_word", with_words("page_nothing_such Nic\n"), 5, 1, "no word named 'page_nothing_such'"},
        Bad{"story_text_under_words", with_words("Dokad idziesz?\n"), 5, 1, "under '*words' each line is a word's name"},
        Bad{"a_name_after_a_blank", with_words(" where Gdzie?\n"), 5, 1, "under '*words' each line is a word's name"},
        Bad{"continuation_under_words", with_words("where Gdzie?\n+ dalej\n"), 6, 1, "a word's text is one line"},
        Bad{"word_twice", with_words("where A\n// again:\nwhere B\n"), 7, 1,
            "the word 'where' is given twice (first on line 5)"},
        Bad{"line_break_mark_in_a_word", with_words("where Gdzie?<>\n"), 5, 13, "'<>' leaves out a line break"},
        Bad{"unknown_placeholder", with_words("status HP {hp} {mana}\n"), 5, 16,
            "'{mana}' is no placeholder of 'status', which takes {hp}, {dmg}, {level}, {exp}, {next}"},
        Bad{"placeholder_counted_in_letters", with_words("where Dokąd {x}\n"), 5, 13,
            "'{x}' is no placeholder of 'where', which takes none"},
        Bad{"another_words_placeholder", with_words("victory Brawo {blow}\n"), 5, 15,
            "'{blow}' is no placeholder of 'victory'"},
        Bad{"placeholder_never_closed", with_words("position X:{x}Y:{y\n"), 5, 17, "no '}' ends"},
        Bad{"placeholder_after_a_double_brace", with_words("position {{x}} {{{z}\n"), 5, 18, "'{z}' is no placeholder"},
        Bad{"compass_word_empty", with_words("north\n"), 5, 6, "the compass word 'north' cannot be empty"},
        Bad{"compass_word_only_blanks", with_words("south   \n"), 5, 9, "the compass word 'south' cannot be empty"},
        Bad{"compass_word_with_a_blank", with_words("north IDZ NA POLNOC\n"), 5, 10,
            "the compass word 'north' is typed as one word"},
        Bad{"compass_words_alike", with_words("north N\nsouth N\n"), 6, 7,
            "the compass word 'south' is the same as 'north' on line 5"},
        Bad{"compass_words_alike_the_later_refused", with_words("west W\neast X\nnorth W\n"), 7, 7,
            "the compass word 'north' is the same as 'west' on line 5"},
        Bad{"compass_word_alike_a_default", with_words("south NORTH\n"), 5, 7,
            "the compass word 'south' is the same as the default of 'north' (NORTH)"},
        Bad{"compass_words_alike_in_ascii", with_words("north PÓŁNOC\nsouth POLNOC\n"), 6, 7,
            "on a terminal that shows only ASCII the compass word 'south' reads 'POLNOC', the same as 'north' on line 5"},
        // A word that shows only as '?' is walked by the game's own word there, and that counts.
        Bad{"compass_words_alike_beyond_polish", with_words("east ØST\nwest ÆST\nnorth EAST\n"), 7, 7,
            "the compass word 'north' reads 'EAST', the same as 'east' on line 5"},
        Bad{"compass_word_alike_the_fallback_of_another", with_words("north 北\neast NORTH\n"), 6, 6,
            "the compass word 'east' reads 'NORTH', the same as 'north' on line 5"},
        Bad{"compass_word_ending_in_a_no_break_space", with_words("north PÓŁNOC\u00a0\n"), 5, 13,
            "the compass word 'north' holds U+00A0, a blank or an invisible character that no player types"},
        Bad{"compass_word_beginning_with_an_ideographic_space", with_words("east \u3000東\n"), 5, 6,
            "the compass word 'east' holds U+3000"},
        Bad{"compass_word_with_a_zero_width_space", with_words("west ZA\u200bPAD\n"), 5, 8,
            "the compass word 'west' holds U+200B"},
        Bad{"compass_word_longer_than_a_typed_word", with_words("south " + std::string(65, 'S') + "\n"), 5, 7,
            "the compass word 'south' is 65 bytes long as typed; the game reads at most 64 bytes of a typed word"},
        // Bytes count, not letters: 33 letters, 66 bytes.
        Bad{"compass_word_longer_than_a_typed_word_in_bytes", with_words("south " + times("Ż", 33) + "\n"), 5, 7,
            "the compass word 'south' is 66 bytes long as typed"},
        Bad{"compass_word_alike_another_once_its_braces_are_read", with_words("east {{E}}\nwest {{E}\n"), 6, 6,
            "the compass word 'west' is the same as 'east' on line 5"},
        Bad{"word_name_in_capitals", with_words("NORTH PÓŁNOC\n"), 5, 1, "a word's name is written in lower case: 'north'"},
        Bad{"unknown_word_in_capitals", with_words("NORTHWEST Dokad?\n"), 5, 1, "there is no word named 'NORTHWEST'"},
        Bad{"word_name_in_mixed_case", with_words("Page_New_Game Nowa gra\n"), 5, 1,
            "a word's name is written in lower case: 'page_new_game'"},
        Bad{"language_tag_of_dashes", with_line(2, "*title Mala szkola\n*language --\n"), 3, 11,
            "'--' is not a language tag"},
        Bad{"language_tag_with_an_empty_part", with_line(2, "*title Mala szkola\n*language pt--BR\n"), 3, 11,
            "is not a language tag"},
        Bad{"language_tag_ending_in_a_dash", with_line(2, "*title Mala szkola\n*language pl-\n"), 3, 11,
            "is not a language tag"},
        Bad{"language_tag_of_a_digit_first", with_line(2, "*title Mala szkola\n*language 1pl\n"), 3, 11,
            "is not a language tag"},
        Bad{"language_tag_of_one_letter", with_line(2, "*title Mala szkola\n*language p\n"), 3, 11,
            "is not a language tag"},
        Bad{"compass_word_alike_a_default_in_ascii", with_words("west NÓRTH\n"), 5, 6,
            "the compass word 'west' reads 'NORTH', the same as the default of 'north'"},
        Bad{"teacher_name_with_line_break_mark", with_line(17, "*teacher Pani Kowalska<>\n"), 17, 23,
            "'*teacher' has none"},
        Bad{"entrance_takes_no_name", with_line(12, "*entrance Hol\n"), 12, 11, "nothing goes after '*entrance'"}),
    NAMED_BY(p.name));

// The placeholders as the words' filling and the reader's check both read
// them: what `nothing_there` (which takes {x} and {y}) shows with x 1 and
// y 2, and whether the reader refuses it, and where.
struct BraceCase {
    const char* name;
    std::string text;
    std::string shown;
    int refused_at = 0;  // the column on line 5 of the problem, 0: none
};

class Braces : public StoryTest, public ::testing::WithParamInterface<BraceCase> {};

TEST_P(Braces, AreReadAlikeByTheFillingAndTheCheck) {
    const BraceCase& c = GetParam();
    EXPECT_EQ(fill(c.text, {{"x", "1"}, {"y", "2"}}), c.shown);
    const Reading r = read_story(with_words("nothing_there " + c.text + "\n"));
    if (c.refused_at == 0) {
        EXPECT_TRUE(r.story) << describe("s", r.problems);
    } else {
        ASSERT_FALSE(r.problems.empty());
        EXPECT_EQ(r.problems[0].line, 5);
        EXPECT_EQ(r.problems[0].column, c.refused_at) << r.problems[0].message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Braces,
    ::testing::Values(BraceCase{"plain", "X{x} Y{y}", "X1 Y2"}, BraceCase{"doubled", "{{x}}", "{x}"},
                      BraceCase{"tripled", "{{{x}}}", "{1}"}, BraceCase{"a_closing_brace_alone", "a}b", "a}b"},
                      BraceCase{"an_empty_name", "a{}b", "a{}b", 16},
                      BraceCase{"a_brace_inside_a_name", "{a{x}", "{a{x}", 15},
                      BraceCase{"never_closed", "X{x} {y", "X1 {y", 20},
                      BraceCase{"doubled_then_a_placeholder", "{{{x}", "{1"},
                      BraceCase{"unknown", "{z}{x}", "{z}1", 15}),
    NAMED_BY(p.name));

// What a story's words may hold and still be read: comments and blank lines
// among them, an empty text, blanks kept by a backslash, braces doubled.
TEST_F(StoryTest, AStorysWordsAndLanguageAndTeachersNamesAreRead) {
    const std::string text = with_line(17, "*teacher Pani Kowalska  \n") +
                             "*language pt-BR\n"
                             "*words\n"
                             "// the menu\n"
                             "\n"
                             "menu_start 1. Start! \\\n"
                             "no_class\n"
                             "status   {{hp}} {hp}}}\n"
                             "north PÓŁNOC\n"
                             "south POLUDNIE\n";
    for (const Keep keep : {Keep::story, Keep::problems}) {
        const Reading r = read_story(text, keep);
        ASSERT_TRUE(r.story) << describe("s", r.problems);
        EXPECT_EQ(describe("s", r.problems), "");
    }
    const Story s = *read_story(text).story;
    EXPECT_EQ(s.language, "pt-BR");
    EXPECT_EQ(s.word(Word::menu_start), "1. Start! ");
    EXPECT_EQ(s.word(Word::no_class), "");
    EXPECT_EQ(s.word(Word::status), "  {{hp}} {hp}}}");
    EXPECT_EQ(s.word(Word::north), "PÓŁNOC");
    EXPECT_EQ(s.word(Word::where), word_info(Word::where).text);  // not given: its default
    EXPECT_EQ(s.at(1, 2)->teacher_name, "Pani Kowalska");
    EXPECT_EQ(read_story(small).story->language, "pl");
    EXPECT_EQ(read_story(small).story->at(1, 2)->teacher_name, "");
    // A pack carries them.
    EXPECT_TRUE(unpack(pack(s)) == s);
}

// The tags a story's language may have, and the page's language for each:
// Polish for Polish by its two- or three-letter code, English for any other.
TEST_F(StoryTest, ALanguageTagIsReadAndPolishIsKnownByEitherCode) {
    const std::pair<const char*, Language> tags[] = {
        {"pl", Language::polish},        {"pol", Language::polish},     {"PL", Language::polish},
        {"pl-PL", Language::polish},     {"en", Language::english},     {"pt-BR", Language::english},
        {"sr-Latn-RS", Language::english}, {"es-419", Language::english}, {"plk", Language::english}};
    for (const auto& [tag, language] : tags) {
        const Reading r = read_story(with_line(2, "*title Mala szkola\n*language " + std::string(tag) + "\n"));
        ASSERT_TRUE(r.story) << tag << "\n" << describe("s", r.problems);
        EXPECT_EQ(r.story->language, tag);
        EXPECT_EQ(page_language(r.story->language), language) << tag;
    }
}

// The manual lists the commands the reader's table has, and no other: each
// keyword it gives an entry (.B at the head of a tagged paragraph, or .BI
// with its arguments) is the table's, and each of the table's has one, in
// English and in Polish.
TEST_F(StoryTest, TheManualListsTheReadersCommandsExactly) {
    const std::vector<std::string_view> table = story_keywords();
    const std::set<std::string, std::less<>> keywords(table.begin(), table.end());
    EXPECT_EQ(keywords.size(), table.size()) << "a keyword twice in the table";
    for (const char* page : {"/../../man/szkolne-rpg.5", "/../../man/pl/man5/szkolne-rpg.5"}) {
        std::ifstream f(std::string(SZKOLNE_TEST_DATA) + page);
        ASSERT_TRUE(f) << page;
        static const std::regex with_arguments(R"(^\.BI \*([a-z_]+) )"), alone(R"(^\.BI? \*([a-z_]+))");
        std::set<std::string, std::less<>> manual;
        std::smatch m;
        std::string before;
        for (std::string line; std::getline(f, line); before = line)
            if (std::regex_search(line, m, with_arguments) || (before == ".TP" && std::regex_search(line, m, alone)))
                manual.insert(m[1]);
        EXPECT_EQ(manual, keywords) << page;
    }
}

TEST_F(StoryTest, ADuelNoOneCanWinAndAFinaleThatCannotEndAreRefused) {
    // A class and a teacher that can both only hit 0.
    const std::string no_blow = with_line(8, "*damage 1\n");
    std::string endless = no_blow.substr(0, no_blow.find("*damage 2")) + "*damage 1\n" +
                          no_blow.substr(no_blow.find("*damage 2") + 10);
    Reading r = read_story(endless);
    ASSERT_FALSE(r.story);
    EXPECT_EQ(r.problems.front().line, 19);
    EXPECT_NE(r.problems.front().message.find("could never end"), std::string::npos);
    // With damage 1 on one side only, blows land in the end.
    EXPECT_TRUE(read_story(no_blow).story);

    // Every way out of the choice leads back to it: no ending can be reached.
    std::string circle = with_line(34, "*goto start\n");
    circle = circle.substr(0, circle.find("*step bad")) + "*step bad\nPrzegrales.\n*goto start\n" +
             circle.substr(circle.find("*step wrong"));
    r = read_story(circle);
    ASSERT_FALSE(r.story);
    EXPECT_EQ(r.problems.front().line, 24);
    EXPECT_NE(r.problems.front().message.find("never reach '*end'"), std::string::npos);
}

TEST_F(StoryTest, AStepNothingReachesIsAWarningOnly) {
    const Reading r = read_story(small + "*step forgotten\nNikt tu nie dojdzie.\n*end\n");
    ASSERT_TRUE(r.story) << describe("s", r.problems);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_TRUE(r.problems[0].warning);
    EXPECT_EQ(r.problems[0].line, 42);
    EXPECT_EQ(describe("s.story", r.problems), "s.story:42:1: warning: step 'forgotten' is never reached\n");
}

// `small` with its finale (line 24 on) replaced by `finale`.
std::string with_finale(const std::string& finale) { return small.substr(0, small.find("*step start")) + finale; }

// A story and every line `--check` prints for it, whole: what it says, where,
// and nothing more.
struct Told {
    const char* name;
    std::string story;
    std::string lines;
    bool plays = false;  // warnings only
};

class ToldStories : public StoryTest, public ::testing::WithParamInterface<Told> {};

TEST_P(ToldStories, SayExactlyWhatIsWrongWhereItIs) {
    const Told& t = GetParam();
    const Reading r = read_story(t.story);
    EXPECT_EQ(describe("s", r.problems), t.lines);
    EXPECT_EQ(r.story.has_value(), t.plays);
    // A check that keeps no story finds the same.
    EXPECT_EQ(describe("s", read_story(t.story, Keep::problems).problems), t.lines);
}

const std::string zet45 = [] {
    std::string s;
    for (int i = 0; i < 45; ++i) s += "ż";
    return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, ToldStories,
    ::testing::Values(
        // The finale's ways: loops without a question, and steps that never end.
        Told{"goto_loop", with_finale("*step a\nA\n*goto b\n*step b\nB\n*goto a\n"),
             "s:29:1: the finale goes round from here to step 'a' without ever reading a number\n"},
        Told{"next_into_a_loop", with_finale("*step a\nA\n*step b\nB\n*goto a\n"),
             "s:28:1: the finale goes round from here to step 'a' without ever reading a number\n"},
        Told{"no_end_at_all", with_finale("*step a\n*choice\n*option 1 b\n*otherwise a\n*step b\nB\n*goto a\n"),
             "s:24:1: from this step the finale can never reach '*end'\n"},
        Told{"the_end_never_reached", with_finale("*step a\n*choice\n*option 1 a\n*otherwise a\n*step b\n*end\n"),
             "s:24:1: from this step the finale can never reach '*end'\ns:28:1: warning: step 'b' is never reached\n"},
        Told{"the_end_back_up_the_file",
             with_finale("*step a\n*goto c\n*step b\n*end\n*step c\n*choice\n*option 1 b\n*otherwise a\n"), "", true},
        // Lines after an exit that no *step begins, told as they come; each
        // such run read afresh, its names still checked.
        Told{"lines_after_exits",
             with_line(41, "*goto start\nZagubione.\n*goto nikt\n*choice\n*option 1 start\n*option 1 good\n"
                           "*otherwise start\n*choice\n*option 1 good\n*otherwise nikt2\n"),
             "s:42:1: warning: the lines from here are never reached\n"
             "s:43:7: there is no step named 'nikt'\n"
             "s:44:1: warning: the lines from here are never reached\n"
             "s:46:9: option 1 is given twice\n"
             "s:48:1: warning: the lines from here are never reached\n"
             "s:50:12: there is no step named 'nikt2'\n"},
        // A mistyped name: that alone, never a loop to the first step.
        Told{"mistyped_goto", with_finale("Dyrektor.\n*goto konec\n*step koniec\n*end\n"),
             "s:25:7: there is no step named 'konec'\n"},
        Told{"mistyped_option", with_line(28, "*option 2 bda\n"), "s:28:11: there is no step named 'bda'\n"},
        // Where the finale's last step ends, though places follow it.
        Told{"finale_runs_out_before_a_place", with_line(41, "Koniec.\n*place 2 2 Korytarz\n"),
             "s:41:1: the finale runs out here: end its last step with '*end', '*goto' or '*choice'\n"},
        // A place's numbers at their own columns.
        Told{"place_column_off_the_map", with_line(22, "*place   5 1 Gabinet\n"),
             "s:22:10: this place is off the map, which has 2 columns and 2 rows\n"},
        Told{"place_row_off_the_map", with_line(22, "*place 2  7 Gabinet\n"),
             "s:22:11: this place is off the map, which has 2 columns and 2 rows\n"},
        Told{"two_places_in_a_cell", with_line(22, "*place  1 2 Gabinet\n"),
             "s:22:9: two places at column 1, row 2 (the other is on line 16)\n"},
        // A quoted text cut at 40 whole letters, never inside one.
        Told{"long_keyword_cut_between_letters", with_line(14, "*a" + zet45 + "\n"),
             "s:14:1: unknown keyword '*a" + zet45.substr(0, 39 * 2) + "...'\n"},
        // "<>" where there is no line break to leave out.
        Told{"line_break_mark_after_title", with_line(2, "*title Mala szkola<>\n"),
             "s:2:19: '<>' leaves out a line break, and '*title' has none: take the '<>' away\n"},
        Told{"line_break_mark_after_class", with_line(6, "*class Uczen\\<>\n"),
             "s:6:14: '<>' leaves out a line break, and '*class' has none: take the '<>' away\n"},
        Told{"line_break_mark_in_about", with_line(5, "O grze<>\n"),
             "s:5:7: '<>' leaves out a line break, and the about screen shows each of its lines whole: take the "
             "'<>' away\n"},
        Told{"line_break_mark_after_write", with_line(39, "*write Nie ma takiej opcji<>\n"),
             "s:39:27: warning: '*write' never ends its line, so '<>' here changes nothing\n", true}),
    NAMED_BY(p.name));

INSTANTIATE_TEST_SUITE_P(
    Words, ToldStories,
    ::testing::Values(
        // The section begins even after a slip on its line: its words are not story text.
        Told{"a_slip_after_words", with_line(3, "*welcome Witaj!\n*words now\nwhere Gdzie?\n"),
             "s:4:8: nothing goes after '*words'\n"},
        // Each placeholder told at its own column, one line's after another's.
        Told{"placeholders_each_at_its_column", with_words("status {hp} {mana} {dmg} {x}\nwhere {\n"),
             "s:5:13: '{mana}' is no placeholder of 'status', which takes {hp}, {dmg}, {level}, {exp}, {next}\n"
             "s:5:26: '{x}' is no placeholder of 'status', which takes {hp}, {dmg}, {level}, {exp}, {next}\n"
             "s:6:7: this '{' begins a placeholder that no '}' ends; '{{' writes a brace itself\n"},
        // A compass word alike two others is told once, at itself.
        Told{"one_compass_word_alike_two", with_words("north A\nsouth A\neast A\n"),
             "s:6:7: the compass word 'south' is the same as 'north' on line 5: the player could not tell the two "
             "ways apart\n"
             "s:7:6: the compass word 'east' is the same as 'north' on line 5: the player could not tell the two ways "
             "apart\n"},
        // Words after the finale end it, and the finale's own checks still hold.
        Told{"words_after_the_finale", small + "*words\nwhere Dokad?\n", "", true}),
    NAMED_BY(p.name));

TEST_F(StoryTest, TheWordsProblemsAreSaidInPolishWithItsLetters) {
    set_speech({Language::polish, true});
    EXPECT_EQ(describe("s", read_story(with_words("north\n")).problems),
              "s:5:6: kierunek 'north' nie może być pusty: gracz wpisuje go, by iść\n");
    EXPECT_EQ(describe("s", read_story(with_words("whither X\n")).problems), "s:5:1: nie ma słowa o nazwie 'whither'\n");
}

TEST_F(StoryTest, ProblemsPastTheFirstHundredAreCountedInOneLastLine) {
    std::string unknown;
    for (int i = 0; i < 300; ++i) unknown += "*wait\n";
    // 300 bad lines after the small story, from line 42 on.
    Reading r = read_story(small + unknown);
    EXPECT_FALSE(r.story);
    ASSERT_EQ(r.problems.size(), listed_problems + 1);
    for (std::size_t i = 0; i < listed_problems; ++i) {
        EXPECT_EQ(r.problems[i].line, 42 + static_cast<int>(i));
        EXPECT_EQ(r.problems[i].message, "unknown keyword '*wait'");
    }
    EXPECT_EQ(describe("s", {r.problems.back()}),
              "s:142:1: 200 more from here on, not listed: mend the problems above and check again\n");

    // A problem found last but early in the file takes its place in the list.
    r = read_story(with_line(2, "") + unknown);
    ASSERT_EQ(r.problems.size(), listed_problems + 1);
    EXPECT_EQ(describe("s", {r.problems[0]}), "s:1:1: the story has no '*title'\n");
    EXPECT_EQ(r.problems[1].line, 41);
    EXPECT_EQ(r.problems[listed_problems - 1].line, 41 + 98);
    EXPECT_EQ(describe("s", {r.problems.back()}),
              "s:140:1: 201 more from here on, not listed: mend the problems above and check again\n");

    // Warnings alone, however many, refuse nothing; their count is a warning too.
    std::string unreached;
    for (int i = 0; i < 150; ++i) unreached += "*step u" + std::to_string(i) + "\n*end\n";
    r = read_story(small + unreached);
    EXPECT_TRUE(r.story);
    ASSERT_EQ(r.problems.size(), listed_problems + 1);
    EXPECT_EQ(describe("s", {r.problems.back()}),
              "s:242:1: warning: 50 more from here on, not listed: mend the problems above and check again\n");

    // In Polish too.
    set_speech({Language::polish, true});
    r = read_story(small + unknown);
    EXPECT_EQ(r.problems.back().message,
              "dalszych problemów od tego miejsca, niewymienionych: 200; popraw te powyżej i sprawdź jeszcze raz");
}

// Problems along one line, each at its column (counted in letters), however
// many there are: the first hundred listed, the rest counted from the next.
TEST_F(StoryTest, ManyProblemsOnOneLineAreEachAtTheirColumn) {
    const Reading r = read_story(with_words("where " + times("ż{a}", 150) + "\n"));
    ASSERT_EQ(r.problems.size(), listed_problems + 1);
    for (std::size_t i = 0; i < listed_problems; ++i) {
        EXPECT_EQ(r.problems[i].line, 5);
        EXPECT_EQ(r.problems[i].column, 8 + 4 * static_cast<int>(i));
    }
    EXPECT_EQ(describe("s", {r.problems.back()}),
              "s:5:408: 50 more from here on, not listed: mend the problems above and check again\n");
    // A problem before one already found on its line is at its own column too.
    const Reading both = read_story(with_words("north " + std::string(70, 'N') + "{a}\n"));
    ASSERT_EQ(both.problems.size(), 2u);
    EXPECT_EQ(describe("s", both.problems),
              "s:5:7: the compass word 'north' is 73 bytes long as typed; the game reads at most 64 bytes of a typed word\n"
              "s:5:77: '{a}' is no placeholder of 'north', which takes none; '{{' writes a brace itself\n");
}

// The finale's checks walk its steps once, so a very long one is checked
// whole, without running out of stack: a chain of 100 000 steps.
TEST_F(StoryTest, AFinaleOfAHundredThousandStepsIsCheckedWhole) {
    std::string chain;
    for (int i = 0; i < 100000; ++i) chain += "*step s" + std::to_string(i) + "\n";
    // Each step goes on into the next, and the last ends: the end is
    // found back through every step.
    Reading r = read_story(with_finale(chain + "*end\n"));
    EXPECT_TRUE(r.story);
    EXPECT_EQ(describe("s", r.problems), "");
    // The last goes back to the first: one loop, at its *goto.
    r = read_story(with_finale(chain + "*goto s0\n"));
    EXPECT_EQ(describe("s", r.problems),
              "s:100024:1: the finale goes round from here to step 's0' without ever reading a number\n");
}

// A check that keeps a few numbers of each class, place and step, not the
// entries themselves, finds what a reading that keeps them finds: past the
// ninth class, on a place far back in the file, through thousands of steps.
TEST_F(StoryTest, ACheckThatKeepsNoEntriesFindsTheSameAsOneThatKeepsThem) {
    std::string story = "*title T\n*welcome W\n*about\nA\n";
    // The eleventh class hits nothing, which makes every duel below endless.
    for (int i = 0; i < 12; ++i)
        story += "*class K" + std::to_string(i) + "\n*health 10\n*damage " + (i == 10 ? "1" : "5") + "\n";
    story += "*map 3 2\n*start 1 1\n*place 1 1 E\n*entrance\nIn.\n";  // lines 41 to 45
    // Teachers all on one cell, every fifth without its health, the first on line 46.
    for (int i = 0; i < 20; ++i)
        story += "*place 2 1 T\n*teacher\n" + std::string(i % 5 == 0 ? "" : "*health 5\n") + "*damage 1\nHi.\n";
    story += "*place 3 1 L\n*locked\n*step s0\n*choice\n*option 1 s1\n*option 1 s2\n*option 2 nowhere\n*otherwise s3\n";
    for (int i = 1; i < 5000; ++i) story += "*step s" + std::to_string(i) + "\nText\n";
    story += "*goto s0\nNever.\n+Still never.\n*end\n*step u\n*end\n";

    const Reading whole = read_story(story);
    const std::string told = describe("s", read_story(story, Keep::problems).problems);
    EXPECT_EQ(told, describe("s", whole.problems));
    for (const std::string says : {"s:32:1: a story has at most 9 classes", "s:48:1: a duel here could never end",
                                   "s:46:1: a teacher needs '*health'", "(the other is on line 46)",
                                   "option 1 is given twice", "there is no step named 'nowhere'",
                                   "the lines from here are never reached"})
        EXPECT_NE(told.find(says), std::string::npos) << says << "\n" << told;
}

TEST_F(StoryTest, ProblemsComeInTheOrderOfTheFileAsFileLineColumn) {
    const Reading r = read_story(with_line(18, "*health zero\n").replace(small.find("*pause 1000"), 11, "*pause -5"));
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(describe("a.story", r.problems),
              "a.story:14:8: -5 is out of range: from 0 to 60000\n"
              "a.story:18:9: 'zero' is not a whole number\n");
}

TEST_F(StoryTest, LinesAreTakenAsTheyAreTypedWithTheirMarks) {
    const std::string text = with_line(20,
                                       "  Dwie spacje na poczatku, zadnej na koncu   \n"
                                       "Spacja na koncu zostaje \\\n"
                                       "Co wybierasz: \\\n"
                                       "+ 1. Tak \\\n"
                                       "+ 2. Nie<>\n"
                                       "\\*gwiazdka\n"
                                       "\\+plus\n"
                                       "\\// ukosniki\n"
                                       "// komentarz, nie tekst\n"
                                       "Zazolc gesla jazn: zażółć gęślą jaźń\n");
    const Reading r = read_story("\xEF\xBB\xBF" + text);
    ASSERT_TRUE(r.story) << describe("s", r.problems);
    const std::vector<Action>& scene = r.story->at(1, 2)->scene;
    ASSERT_EQ(scene.size(), 8u);
    EXPECT_EQ(scene[0].text, "  Dwie spacje na poczatku, zadnej na koncu");
    EXPECT_EQ(scene[1].text, "Spacja na koncu zostaje ");
    EXPECT_EQ(scene[2].text, "Co wybierasz: \n 1. Tak \n 2. Nie");
    EXPECT_FALSE(scene[2].line_break);
    EXPECT_TRUE(scene[1].line_break);
    EXPECT_EQ(scene[3].text, "*gwiazdka");
    EXPECT_EQ(scene[4].text, "+plus");
    EXPECT_EQ(scene[5].text, "// ukosniki");
    EXPECT_EQ(scene[6].text, "Zazolc gesla jazn: zażółć gęślą jaźń");
    EXPECT_EQ(scene[7].kind, Action::Kind::pause);
}

TEST_F(StoryTest, CrlfLineEndsReadAsTheSameStory) {
    std::string crlf;
    for (const char c : small) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const Reading a = read_story(small), b = read_story(crlf);
    ASSERT_TRUE(a.story && b.story);
    EXPECT_EQ(b.story->at(1, 2)->scene[0].text, "Pani Kowalska!");
    EXPECT_EQ(to_record(State{}, Activity::menu, *a.story), to_record(State{}, Activity::menu, *b.story));
}

TEST_F(StoryTest, AFileLargerThanAnyStoryIsRefusedWithoutReadingItWhole) {
    const std::string path = ::testing::TempDir() + "/huge.story";
    {
        std::ofstream f(path, std::ios::binary);
        const std::string block(1 << 20, 'a');
        for (int i = 0; i < 6; ++i) f << block;
    }
    const StoryFile file = read_story_file(std::fopen(path.c_str(), "rb"), path);
    ASSERT_TRUE(file.bytes);
    EXPECT_GT(file.bytes->size(), max_story_bytes);  // read just past the bound, and no further
    EXPECT_LE(file.bytes->size(), max_story_bytes + 65536);
    const CommandOutput c = check_story("huge.story", file);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out, "huge.story:1:1: the story is larger than 4 MB\n");
    std::remove(path.c_str());

    const std::string none = ::testing::TempDir() + "/none.story";
    const CommandOutput missing = check_story("none.story", read_story_file(std::fopen(none.c_str(), "rb"), none));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
    EXPECT_EQ(check_story("ok.story", StoryFile{small, {}}).out, "");
    EXPECT_EQ(check_story("ok.story", StoryFile{small, {}}).status, 0);
}

struct KeptNameCase {
    const char* name;
    int line;               // of `small`, replaced by
    const char* with;
    bool same;              // the same kept game as `small`'s
};

class KeptName : public StoryTest, public ::testing::WithParamInterface<KeptNameCase> {};

// A story's kept game is filed under its title and its map, the same for a
// file and a page: what a writer tunes keeps the game, another map is
// another story's, whatever its title.
TEST_P(KeptName, FollowsTheTitleAndTheMapAlone) {
    const KeptNameCase& c = GetParam();
    const Story before = *read_story(small).story;
    const Reading r = read_story(with_line(c.line, c.with));
    ASSERT_TRUE(r.story) << describe("story", r.problems);
    EXPECT_EQ(kept_id(*r.story) == kept_id(before), c.same) << c.name;
    for (const KeptIn where : {KeptIn::file, KeptIn::page}) {
        EXPECT_EQ(keep_name(*r.story, where) == keep_name(before, where), c.same) << c.name << ": " << keep_name(before, where);
        // The names before had the same parts, in 32 bits; on a terminal, before that the title alone.
        const std::vector<std::string> earlier = earlier_keep_names(*r.story, where), was = earlier_keep_names(before, where);
        ASSERT_EQ(earlier.size(), where == KeptIn::file ? 2u : 1u);
        EXPECT_EQ(earlier[0] == was[0], c.same) << c.name;
        if (where == KeptIn::file) {
            EXPECT_EQ(earlier[1] == was[1], c.line != 2) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeptName,
    ::testing::Values(KeptNameCase{"welcome_edited", 3, "*welcome Dzien dobry!\n", true},
                      KeptNameCase{"a_scene_edited", 20, "Pani Kowalska wstaje zza biurka.\n", true},
                      KeptNameCase{"a_teachers_health", 18, "*health 50\n", true},
                      KeptNameCase{"a_class_renamed", 6, "*class Pierwszak\n", true},
                      KeptNameCase{"the_finale_edited", 25, "Dyrektor czeka, a za oknem pada.\n", true},
                      KeptNameCase{"the_entrance_a_teacher", 12, "*teacher\n*health 3\n*damage 2\n", true},
                      KeptNameCase{"a_place_renamed", 16, "*place 1 2 Pracownia\n", false},
                      KeptNameCase{"a_place_moved", 16, "*place 2 2 Sala\n", false},
                      KeptNameCase{"a_larger_map", 9, "*map 3 2\n", false},
                      KeptNameCase{"another_title", 2, "*title Mala szkola 2\n", false}),
    NAMED_BY(p.name));

TEST_F(StoryTest, EachStoryIsKeptUnderANameOfItsOwn) {
    Story a = *read_story(small).story;
    Story b = a;
    b.title = "Mała szkoła!";
    EXPECT_EQ(kept_id(builtin_story()), own_kept_id);
    EXPECT_EQ(keep_name(builtin_story()), "zapis");
    EXPECT_EQ(keep_name(builtin_story(), KeptIn::page), "szkolne-rpg");
    EXPECT_TRUE(keep_name(a).starts_with("zapis-mala-szkola-")) << keep_name(a);
    EXPECT_TRUE(keep_name(b).starts_with("zapis-mala-szkola-")) << keep_name(b);
    EXPECT_NE(keep_name(a), keep_name(b));  // alike in their letters, apart by the id
    EXPECT_EQ(kept_id(a).size(), 32u);
    EXPECT_EQ(keep_name(a), "zapis-mala-szkola-" + kept_id(a));
    EXPECT_EQ(keep_name(a, KeptIn::page), "szkolne-rpg-" + kept_id(a));
    // The names before: the FNV-1a of the title and the map, and before that of the title alone.
    EXPECT_EQ(earlier_keep_names(a), (std::vector<std::string>{"zapis-mala-szkola-" + earlier_keep_names(a, KeptIn::page)[0].substr(12),
                                                               "zapis-mala-szkola-ed5c4cf0"}));
    EXPECT_EQ(earlier_keep_names(a, KeptIn::page)[0].size(), 12u + 8u);
    Story c = a;
    c.title = "Szkolne RPG";  // the game's own title does not make a story the game's own
    EXPECT_NE(keep_name(c), "zapis");
}

// Two stories whose earlier names are the same, because a title was made to
// collide with the other's (as anyone can in a second with 32 bits), are
// two stories now: their ids, file names and page keys all differ.
TEST_F(StoryTest, StoriesWhoseEarlierNamesCollideAreKeptApart) {
    const Story ours = *read_story(small).story;
    const std::uint32_t target = test::old_hash(ours.title + test::old_map_part(ours));
    ASSERT_EQ(earlier_keep_names(ours, KeptIn::page)[0], "szkolne-rpg-" + hex32(target)) << "the old hash as it was";
    Story theirs = ours;
    const auto title = test::colliding_title("Quiz ", ours, target);
    ASSERT_TRUE(title);
    theirs.title = *title;
    EXPECT_EQ(earlier_keep_names(theirs, KeptIn::page)[0], earlier_keep_names(ours, KeptIn::page)[0]);
    EXPECT_NE(kept_id(theirs), kept_id(ours));
    for (const KeptIn where : {KeptIn::file, KeptIn::page}) EXPECT_NE(keep_name(theirs, where), keep_name(ours, where));
}

// The digest every kept game's name rests on, against the standard's own examples.
TEST(Digest, IsSha256) {
    const auto hex = [](std::string_view bytes) {
        std::string out;
        for (const std::uint8_t b : sha256(bytes)) out += hex32(b).substr(6);
        return out;
    };
    EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the block, which takes a second one.
    EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// A story played through the engine on the scripted console.
struct StoryPlay : Play {
    Story story;
    Game sg;
    StoryPlay(const std::string& text, std::string input, std::vector<std::uint32_t> randoms = {0})
        : Play(std::move(input), std::move(randoms)), story(*read_story(text).story), sg{fresh_state(story), con, 0, nullptr, {}, story} {}
    StoryPlay& from(Activity a = Activity::menu) {
        status = run(sg, a);
        return *this;
    }
};

TEST_F(StoryTest, ASmallStoryPlaysFromItsStartToAnEnding) {
    // Menu, the one class, the entrance; north to the teacher (won: blows of 3, then 0 from her);
    // back south, east into the open office, option 1.
    StoryPlay p(small, "1\n1\nNORTH\nSOUTH\nEAST\n1\n", {3});
    p.from();
    const std::string out = p.con.output();
    EXPECT_NE(out.find("Witaj!\n\n1. Start gry! "), std::string::npos);
    EXPECT_NE(out.find("1. Uczen\n"), std::string::npos);
    EXPECT_NE(out.find("Hol\n"), std::string::npos);
    EXPECT_NE(out.find(" >> Twoja pozycja na mapie: X:1Y:1 <<"), std::string::npos);
    EXPECT_NE(out.find("Sala\nPani Kowalska!\nRozpoczyna sie pojedynek!"), std::string::npos);
    EXPECT_NE(out.find(" >> ZDROWIE PRZECIWNIKA: 5 || OBRAZENIA: 2 << "), std::string::npos);
    EXPECT_NE(out.find("Gabinet\nDyrektor czeka.\nWygrales.\n"), std::string::npos) << out;
    EXPECT_FALSE(p.sg.st.walka1);
    EXPECT_EQ(p.sg.st.odpowiedz, 1);
    // The ending: its last line without a break, 1.5 s, the empty line, the menu.
    const std::vector<int> pauses = p.pauses();
    ASSERT_GE(pauses.size(), 2u);
    EXPECT_EQ(pauses[pauses.size() - 1], 1500);
}

TEST_F(StoryTest, AWrongAnswerPlaysTheWrongStepAndStartsTheFinaleAgainAsAHandOver) {
    StoryPlay p(small, "0\n2\n");
    p.sg.st.walka1 = false;
    p.sg.st.x = 2;
    p.sg.st.y = 1;
    test::MemoryStorage storage(p.story);
    p.sg.storage = &storage;
    p.from(Activity::ermold);
    EXPECT_NE(p.con.output().find("Dyrektor czeka.\nNie ma takiej opcji"), std::string::npos) << p.con.output();
    EXPECT_NE(p.con.output().find("Nie ma takiej opcjiD"), std::string::npos);  // typed on, right after the message
    // Kept at the hand-over back to its start, with the wrong answer.
    bool restarted = false;
    for (const auto& r : storage.stored) restarted |= r.find("activity=ermold\n") != std::string::npos && r.find("odpowiedz=0\n") != std::string::npos;
    EXPECT_TRUE(restarted);
    EXPECT_EQ(p.sg.st.odpowiedz, 2);
}

// A story of nine teachers in a row: flags past the seventh, a record
// with walka8 and walka9, and the finale only once all nine are met.
std::string nine_teachers() {
    std::string s =
        "*title Dlugi korytarz\n*welcome Witaj\n*about\nO grze\n*class Uczen\n*health 99\n*damage 9\n"
        "*map 9 2\n*start 1 1\n*place 9 2 Koniec\n*locked\nKoniec gry.\n*end\n";
    for (int x = 1; x <= 9; ++x)
        s += "*place " + std::to_string(x) + " 1 Sala " + std::to_string(x) + "\n*teacher\n*health 1\n*damage 2\nNauczyciel " +
             std::to_string(x) + ".\n";
    return s;
}

TEST_F(StoryTest, TeachersPastTheSeventhAreMetAndKeptLikeTheFirstSeven) {
    // Each duel: the player's blow of 8 fells the teacher; the teacher hits 0.
    std::string input = "1\n1\n";
    for (int i = 0; i < 8; ++i) input += "EAST\n";
    input += "NORTH\n";
    StoryPlay p(nine_teachers(), input, {8, 0});
    test::MemoryStorage storage(p.story);
    p.sg.storage = &storage;
    p.from();
    EXPECT_TRUE(p.sg.st.all_met(9));
    EXPECT_NE(p.con.output().find("Koniec\nKoniec gry.\n"), std::string::npos);
    ASSERT_FALSE(storage.stored.empty());
    const std::string& last = storage.stored.back();
    EXPECT_NE(last.find("walka9=0\nwejsciex=1\n"), std::string::npos) << last;
    for (const std::string& r : storage.stored) {
        const Parsed back = from_record(r, p.story);
        ASSERT_TRUE(back.kept) << back.why << "\n" << r;
        EXPECT_EQ(to_record(back.kept->st, back.kept->next, p.story), r);
    }
}

TEST_F(StoryTest, ARecordThatNoLongerFitsItsChangedStoryIsSetAsideWithTheReason) {
    const Story nine = *read_story(nine_teachers()).story;
    State st = fresh_state(nine);
    st.walka(9) = false;
    st.hp = 99;
    st.dmg = 9;
    // As the version before kept it, which knew the teachers by their order alone.
    const std::string record = test::first_version(to_record(st, Activity::gra, nine));

    // The same story with its last teacher gone, and its place with it: to
    // this version, with another map, another story.
    std::string fewer = nine_teachers();
    fewer = fewer.substr(0, fewer.find("*place 9 1"));
    Story eight = *read_story(fewer).story;
    EXPECT_EQ(eight.bounds.teachers, 8);
    EXPECT_TRUE(from_record(to_record(st, Activity::gra, nine), eight).other_story);
    const Parsed p = from_record(record, eight);
    EXPECT_FALSE(p.kept);
    EXPECT_TRUE(p.misfit);
    EXPECT_EQ(p.why, "the save has more teachers than the story");

    StoryPlay play(fewer, "");
    test::MemoryStorage storage(play.story);
    storage.record = record;
    play.sg.storage = &storage;
    EXPECT_EQ(begin(play.sg, false), Activity::menu);
    EXPECT_EQ(storage.aside.size(), 1u);
    EXPECT_NE(play.con.notices().find("no longer fits the story (the save has more teachers than the story)"),
              std::string::npos)
        << play.con.notices();
    EXPECT_EQ(play.sg.st, fresh_state(eight));

    // Weaker classes: the kept health is more than the story now gives.
    std::string weaker = nine_teachers();
    weaker.replace(weaker.find("*health 99"), 10, "*health 50");
    const Parsed w = from_record(record, *read_story(weaker).story);
    EXPECT_TRUE(w.misfit);
    EXPECT_EQ(w.why, "field hp out of range");
}

// The pack the players' page carries reads back as the very story it was made
// of, every table and text of it (Polish letters, lines without a break,
// numbers and texts side by side).
TEST_F(StoryTest, APackReadsBackAsTheStoryItWasMadeOf) {
    const std::string polish = with_line(13, "Wchodzisz do szkoły. Zażółć gęślą jaźń 12 34\n");
    for (const std::string_view text : {std::string_view(small), std::string_view(polish), builtin_story_text()}) {
        Reading r = read_story(text);
        ASSERT_TRUE(r.story.has_value()) << describe("story", r.problems);
        const std::optional<Story> back = unpack(pack(*r.story));
        ASSERT_TRUE(back.has_value()) << text.substr(0, 40);
        EXPECT_TRUE(*back == *r.story) << text.substr(0, 40);
    }
}

// A pack that is cut short, or that would send the engine out of its tables,
// is refused: the page then says it has no game, and nothing is played.
TEST_F(StoryTest, APackCutShortOrPointingOutOfItsTablesIsRefused) {
    const Story story = *read_story(small).story;
    const std::string whole = pack(story);
    for (std::size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(unpack(whole.substr(0, n)).has_value()) << n;
    EXPECT_FALSE(unpack(whole + "0 ").has_value()) << "bytes after the pack";
    EXPECT_FALSE(unpack("szkolne-story-pack 0" + whole.substr(whole.find(' ', 19))).has_value()) << "another version";

    const struct {
        const char* name;
        void (*spoil)(Story&);
    } spoilt[] = {
        {"a place off the map", [](Story& s) { s.places[0].x = s.columns + 1; }},
        {"two places on one cell", [](Story& s) { s.places[1].y = s.places[0].y, s.places[1].x = s.places[0].x; }},
        {"a step past the finale", [](Story& s) { s.finale[0].options[0].target = s.finale.size(); }},
        {"an otherwise past the finale", [](Story& s) { s.finale[0].otherwise = s.finale.size(); }},
        {"a class that deals no blow", [](Story& s) { s.classes[0].dmg = 0; }},
        {"a teacher that deals no blow", [](Story& s) { s.places[1].dmg = 0; }},
        {"a teacher without a number", [](Story& s) { s.places[1].teacher = 0; }},
        {"a teacher past the last flag", [](Story& s) { s.places[1].teacher = max_teachers + 1; }},
        {"a start off the map", [](Story& s) { s.start_y = s.rows + 1; }},
        {"a map of no cells", [](Story& s) { s.columns = 0; }},
        {"no class", [](Story& s) { s.classes.clear(); }},
        {"an action of no kind", [](Story& s) { s.places[0].scene[0].kind = static_cast<Action::Kind>(9); }},
        {"a negative pause", [](Story& s) { s.places[0].scene[1].ms = -1; }},
        {"a word past the words", [](Story& s) { s.page_words = {{page_word_table().size(), "?"}}; }},
    };
    for (const auto& c : spoilt) {
        Story s = story;
        c.spoil(s);
        EXPECT_FALSE(unpack(pack(s)).has_value()) << c.name;
    }
}

// A story in English: its words said where the game's own were, their
// placeholders filled, the teacher named; the words it leaves out keep their defaults.
TEST_F(StoryTest, AStorysOwnWordsAreSaidInPlayWithTheirPlaceholdersFilled) {
    const std::string text = with_line(17, "*teacher Pani Kowalska\n") +
                             "*language en\n*words\n"
                             "menu_start 1. Start! \\\n"
                             "choose_class Choose your class:\n"
                             "class_item {number}) {class} ({hp}/{dmg}) {{sic}}\n"
                             "position  >> You are at {x},{y} in {place} <<\n"
                             "status HP {hp} DMG {dmg} L{level} {exp}/{next}\n"
                             "where Where to?\n"
                             "north N\nsouth S\neast E\n"
                             "duel_begins {teacher} of {place} challenges you ({teacher_hp}/{teacher_dmg})!\n"
                             "player_blow You hit {teacher} for {blow}\n"
                             "victory You beat {teacher} in {place}\n"
                             "already_won {teacher} is beaten\n";
    StoryPlay p(text, "1\n1\nN\nS\nE\n1\n", {3});
    p.from();
    const std::string out = p.con.output();
    for (const char* said :
         {"1. Start! \n2. Wyjscie z gry! \n", "Choose your class:\n", "1) Uczen (20/4) {sic}\n",
          " >> You are at 1,1 in Hol <<\nHP 20 DMG 4 L1 0/100\nWhere to?\n",
          "Pani Kowalska of Sala challenges you (5/2)!\n", "You hit Pani Kowalska for 3\n",
          "You beat Pani Kowalska in Sala\n", "Pani Kowalska is beaten\n", "Gabinet\nDyrektor czeka.\n"})
        EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
    for (const char* gone : {"Gdzie chcesz isc?", "Rozpoczyna sie", "Start gry", "Wybierz klase", "Nie ma takiego polecenia"})
        EXPECT_EQ(out.find(gone), std::string::npos) << gone;

    // Without a name, {teacher} is the place's.
    const std::string unnamed = small + "*words\nvictory You beat {teacher} in {place}\n";
    StoryPlay q(unnamed, "1\n1\nNORTH\n", {3});
    q.from();
    EXPECT_NE(q.con.output().find("You beat Sala in Sala\n"), std::string::npos) << q.con.output();
}

// What walks west from the entrance (off the map, x 0): the word as it is
// shown, braces single; and on a terminal that shows only ASCII, what it
// shows of the word, or the game's own word where it shows the word as '?'.
struct WestCase {
    const char* name;
    std::string west;   // the story's word
    std::string typed;  // what the player types
    bool ascii_only;
    bool walks;
};

class WestWord : public StoryTest, public ::testing::WithParamInterface<WestCase> {};

TEST_P(WestWord, WalksAsThePlayerTypesIt) {
    const WestCase& c = GetParam();
    const std::string story = small + "*words\nwest " + c.west + "\n";
    const Reading r = read_story(story);
    ASSERT_TRUE(r.story) << describe("s", r.problems);
    StoryPlay p(story, "1\n1\n" + c.typed + "\n");
    p.con.ascii_only = c.ascii_only;
    p.from();
    EXPECT_EQ(p.sg.st.x, c.walks ? 0 : 1) << p.con.output();
}

INSTANTIATE_TEST_SUITE_P(
    Table, WestWord,
    ::testing::Values(WestCase{"chinese", "西", "西", false, true},
                      WestCase{"chinese_on_ascii_by_the_games_word", "西", "WEST", true, true},
                      WestCase{"chinese_typed_on_ascii", "西", "西", true, true},
                      WestCase{"the_games_word_only_where_the_word_cannot_show", "西", "WEST", false, false},
                      WestCase{"cyrillic_on_ascii_by_the_games_word", "ЗАПАД", "WEST", true, true},
                      WestCase{"cyrillic_not_by_its_question_marks", "ЗАПАД", "?????", true, false},
                      WestCase{"polish_on_ascii_without_diacritics", "ZACHÓD", "ZACHOD", true, true},
                      WestCase{"polish_shown_on_ascii_not_by_the_games_word", "ZACHÓD", "WEST", true, false},
                      WestCase{"braces_typed_as_shown", "{{W}}", "{W}", false, true},
                      WestCase{"braces_not_as_written", "{{W}}", "{{W}}", false, false},
                      WestCase{"longest_typed_word", std::string(64, 'W'), std::string(64, 'W'), false, true}),
    NAMED_BY(p.name));

// A game on `small` that makes the engine say every one of its words: a
// kept game resumed, a wrong option, the about screen, a wrong class, a wrong word, off the map,
// the locked office, a duel lost (its teacher then counts as met), another
// teacher's won by questions (one answer wrong, two right), the finale and
// the farewell. The compass words it types are the story's own.
struct EveryWord {
    std::string story;
    std::string input;
    std::vector<ScriptedConsole::Event> writes, words;
    std::string output;

    // `typed`: a word more, typed after the wrong one.
    explicit EveryWord(const std::string& given = {}, const std::string& typed = {})
        : story(small + "*place 2 2 Pracownia\n*teacher\n*health 5\n*damage 2\nPan Nowak!\n*question\nQ?\n*offer A\n"
                        "*offer B\n*pick 1\n*words\n" + given) {
        const Story s = *read_story(story).story;
        const auto go = [&](Word w) { return std::string(s.word(w)) + "\n"; };
        input = "9\n3\n1\n9\n1\nXYZ\n" + typed + go(Word::south) + go(Word::north) + go(Word::east) + go(Word::west) +
                go(Word::north) + "1\n1\n" + go(Word::east) + "2\n1\n1\n" + go(Word::south) + "2\n2\n";
        StoryPlay p(story, input);
        // The first duel lost (the player hits 0, the teacher 1), the second
        // won: a wrong answer costs 2, the right ones strike 1 and 4.
        auto draws = std::make_shared<int>(0);
        p.con.set_random([draws]() -> std::uint32_t {
            const int n = (*draws)++;
            return n < 40 ? static_cast<std::uint32_t>(n % 2) : (n % 2 == 0 ? 3u : 0u);
        });
        test::MemoryStorage storage(p.story);
        storage.record = to_record(fresh_state(s), Activity::menu, s);
        p.sg.storage = &storage;
        p.from(begin(p.sg, false));
        output = p.con.output();
        for (const auto& e : p.con.events()) {
            if (e.kind == ScriptedConsole::Kind::write || e.kind == ScriptedConsole::Kind::notice) writes.push_back(e);
            if (e.kind == ScriptedConsole::Kind::word) words.push_back(e);
        }
    }
};

// Whether `said` is word `w`'s default with its placeholders filled: numbers
// where it says numbers, anything where it says names.
bool is_default(Word w, const std::string& said) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    static const std::regex placeholder(R"(\\\{([a-z_]+)\\\})");
    const std::string escaped = std::regex_replace(std::string(word_info(w).text), special, R"(\$&)");
    std::string pattern;
    std::sregex_iterator it(escaped.begin(), escaped.end(), placeholder), end;
    std::size_t at = 0;
    for (; it != end; ++it) {
        pattern += escaped.substr(at, static_cast<std::size_t>(it->position()) - at);
        const std::string name = (*it)[1];
        pattern += name == "class" || name == "place" || name == "teacher" || name == "option" || name == "answer" ||
                           name == "new_game"
                       ? ".*"
                       : "-?[0-9]+";
        at = static_cast<std::size_t>(it->position() + it->length());
    }
    pattern += escaped.substr(at);
    return std::regex_match(said, std::regex(pattern));
}

// Whether `said` is another word's default, whole (the class items look like the menu's).
bool another_words_default(Word w, std::string_view said) {
    for (std::size_t i = 0; i < word_count; ++i)
        if (static_cast<Word>(i) != w && word_info(static_cast<Word>(i)).text == said) return true;
    return false;
}

class EachWord : public StoryTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(EachWord, GivenItsOwnTextIsSaidWhereTheDefaultWasAndTheDefaultNoLonger) {
    static const EveryWord defaults;
    const Word w = static_cast<Word>(GetParam());
    const std::string name(word_info(w).name);
    const std::string marker = "#" + name + "#";
    const EveryWord own(name + " " + marker + "\n");
    const auto strip = [](std::string t) {
        if (!t.empty() && t.back() == '\n') t.pop_back();
        return t;
    };
    const std::string no_command(word_info(Word::no_command).text);
    if (w == Word::north || w == Word::south || w == Word::east || w == Word::west) {
        // Typed, not said: the same game, walked with the story's word.
        ASSERT_EQ(own.writes.size(), defaults.writes.size());
        for (std::size_t i = 0; i < own.writes.size(); ++i) EXPECT_EQ(own.writes[i].text, defaults.writes[i].text) << i;
        std::size_t typed = 0;
        ASSERT_EQ(own.words.size(), defaults.words.size());
        for (std::size_t i = 0; i < own.words.size(); ++i) {
            if (own.words[i].text == defaults.words[i].text) continue;
            EXPECT_EQ(defaults.words[i].text, word_info(w).text);
            EXPECT_EQ(own.words[i].text, marker);
            ++typed;
        }
        EXPECT_GT(typed, 0u);
        // The default walks no more: typed in the story that gives its own, it is no command.
        const EveryWord typed_default(name + " " + marker + "\n", std::string(word_info(w).text) + "\n");
        EXPECT_EQ(test::occurrences(typed_default.output, no_command), test::occurrences(own.output, no_command) + 1);
        return;
    }
    // Said: the marker stands in each line where the default stood, with the
    // same line end, every other line is as it was, and none is the default.
    ASSERT_EQ(own.writes.size(), defaults.writes.size()) << name;
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < own.writes.size(); ++i) {
        const std::string before = defaults.writes[i].text, after = own.writes[i].text;
        if (after == before) {
            EXPECT_FALSE(is_default(w, strip(after)) && !another_words_default(w, strip(after)))
                << i << ": still the default: " << after;
            continue;
        }
        EXPECT_EQ(strip(after), marker) << i << ": " << before;
        EXPECT_TRUE(is_default(w, strip(before))) << i << ": " << before;
        EXPECT_EQ(after.size() - marker.size(), before.size() - strip(before).size()) << "the same line end";
        ++replaced;
    }
    EXPECT_GT(replaced, 0u) << name << " is never said in the game";
}

INSTANTIATE_TEST_SUITE_P(Table, EachWord, ::testing::Range<std::size_t>(0, word_count),
                         [](const auto& info) { return std::string(word_info(static_cast<Word>(info.param)).name); });

}  // namespace
}  // namespace szkolne
