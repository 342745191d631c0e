// The stories that ship, on the real binary: their own words on every screen, under an ASCII and a UTF-8 locale.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "param_names.hpp"
#include "pty_session.hpp"
#include "story/story.hpp"

namespace szkolne::test {
namespace {

using namespace std::chrono_literals;

// What the player types, then the lines the game answers with, in order.
struct Step {
    std::string send;
    std::vector<std::string> expect;
};

struct WalkCase {
    const char* name;
    const char* story;  // under stories/ in the source tree
    const char* lang;
    bool ascii;          // the terminal shows only ASCII
    std::vector<Step> steps;
    std::vector<std::string> absent;  // never on the screen
    // The story gives every word: no word of a default it replaces may show.
    bool own_words_only = false;
};

std::string story_path(const char* story) { return std::string(SZKOLNE_TEST_DATA "/../../stories/") + story; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The runs of three or more ASCII letters in `text`.
std::set<std::string> words_of(std::string_view text) {
    std::set<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && letter(text[end])) ++end;
        if (end - at >= 3) words.emplace(text.substr(at, end - at));
        at = end == at ? at + 1 : end;
    }
    return words;
}

// Where `word` stands in `text` as a whole word (no letter on either side), or npos.
std::size_t whole_word(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool starts = at == 0 || !letter(text[at - 1]);
        const bool ends = at + word.size() == text.size() || !letter(text[at + word.size()]);
        if (starts && ends) return at;
    }
    return std::string::npos;
}

// A default as the screen would show it around its values: its placeholders left out.
std::string without_placeholders(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t close = text[at] == '{' ? text.find('}', at) : std::string_view::npos;
        if (close != std::string_view::npos)
            at = close;
        else
            out += text[at];
    }
    return out;
}

// What would show that a default slipped through: each word of a default
// the story replaces, unless the story itself says that word somewhere; a
// default of no letters and no placeholders (the victory's frame) whole.
std::vector<std::string> defaults_the_story_replaces(const Story& story, const std::string& file) {
    const std::set<std::string> own = words_of(file);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < word_count; ++i) {
        const Word w = static_cast<Word>(i);
        const std::string_view text = word_info(w).text;
        if (story.word(w) == text) continue;  // the same text either way (a compass word, say)
        const std::string shown = without_placeholders(text);
        const std::set<std::string> words = words_of(shown);
        if (words.empty()) {
            if (shown == text) out.push_back(shown);
            continue;  // only values and punctuation: nothing of its own to tell it by
        }
        std::size_t found = 0;
        for (const std::string& word : words) {
            if (own.count(word) != 0) continue;
            out.push_back(word);
            ++found;
        }
        // Otherwise this word's default could show unseen.
        EXPECT_GT(found, 0u) << word_info(w).name << ": its default has no word the story lacks";
    }
    return out;
}

class StoryWords : public ::testing::TestWithParam<WalkCase> {};

TEST_P(StoryWords, ShowOnlyTheStorysOwnWords) {
    const WalkCase& c = GetParam();
    const std::string file = read_file(story_path(c.story));
    const Reading reading = read_story(file);
    ASSERT_TRUE(reading.story) << c.story << "\n" << describe(c.story, reading.problems);
    if (c.own_words_only) {
        for (std::size_t i = 0; i < word_count; ++i)
            EXPECT_TRUE(reading.story->words[i]) << c.story << " leaves out " << word_info(static_cast<Word>(i)).name;
    }

    PtySession s(SZKOLNE_BINARY, {.args = {"--speed=instant", "--story", story_path(c.story)}, .lang = c.lang});
    std::size_t from = 0;
    for (const Step& step : c.steps) {
        if (!step.send.empty()) s.send(step.send);
        for (const std::string& line : step.expect) {
            ASSERT_TRUE(s.expect(line, 15s, from)) << "after " << step.send << ": no " << line << "\n" << s.output();
            from = s.output().find(line, from) + line.size();
        }
    }
    const std::string& screen = s.output();
    for (const std::string& text : c.absent) EXPECT_EQ(screen.find(text), std::string::npos) << text << "\n" << screen;
    if (c.own_words_only) {
        for (const std::string& word : defaults_the_story_replaces(*reading.story, file))
            EXPECT_EQ(whole_word(screen, word), std::string::npos) << "the default word " << word << " shown:\n" << screen;
    }
    if (c.ascii) {
        for (unsigned char b : screen) ASSERT_LT(b, 0x80) << "beyond ASCII on an ASCII terminal:\n" << screen;
    }
}

// The English school: the menu and its mistakes, the about screen, the
// classes, a walk past a plain place, the locked office and an empty
// cell, and into a duel's first exchange.
const std::vector<Step> english_walk = {
    {"", {"Welcome to Northfield School", "1. Start the game", "2. Quit the game", "3. About the game"}},
    {"7\n", {"There is no such option!", "3. About the game"}},
    {"3\n", {"written by class 3c.", "Press Enter to go back to the menu: "}},
    {"q", {"3. About the game"}},
    {"1\n", {"Choose your class!", "1. Scientist (health 30, damage 6)", "3. Athlete (health 46, damage 4)"}},
    {"5\n", {"There is no such class!", "3. Athlete (health 46, damage 4)"}},
    {"1\n",
     {"Entrance Hall", "They're all a bit odd today.", " >> Your position on the map: X:2 Y:1 <<",
      " >> HEALTH: 30 || DAMAGE: 6 || Level: 1 || Experience: 0/", "Where do you want to go?"}},
    {"UP\n", {"There is no such command! Type NORTH, SOUTH, EAST or WEST.", "Where do you want to go?"}},
    {"NORTH\n", {"Main Corridor", "X:2 Y:2", "Where do you want to go?"}},
    {"NORTH\n", {"The door of the Head's Office is locked. Beat every teacher first!", "Where do you want to go?"}},
    {"EAST\n",
     {"There is nothing here at X:3 Y:3, only an empty stretch of corridor.", "Go back the way you came!",
      "Where do you want to go?"}},
    {"SOUTH\n",
     {"Gym", "Anyone who doesn't run, fights!", "The duel with Coach Brennan begins!",
      " >> YOUR HEALTH: 30 || DAMAGE: 6 || Level: 1 || Experience: 0/", " >> Coach Brennan: HEALTH 22 || DAMAGE 4 <<",
      "You strike: ", "Coach Brennan strikes: "}},
};

// The Polish example: its own words with their letters, the compass word
// too, shown and typed without diacritics where the terminal has none (where
// its words and the defaults look alike, so only its own lines are looked for).
INSTANTIATE_TEST_SUITE_P(
    Stories, StoryWords,
    ::testing::Values(
        WalkCase{"english_c", "school.story", "C", true, english_walk, {}, true},
        WalkCase{"english_utf8", "school.story", "C.UTF-8", false, english_walk, {}, true},
        WalkCase{"example_utf8",
                 "przyklad.story",
                 "pl_PL.UTF-8",
                 false,
                 {{"", {"1. Zacznij grę", "2. Wyjdź z gry", "3. O grze"}},
                  {"1\n", {"Wybierz klasę postaci!", "1. Ścisłowiec (zdrowie 30, obrażenia 6)"}},
                  {"1\n", {" >> ZDROWIE: 30 || OBRAŻENIA: 6 || Poziom: 1 || Doświadczenie: 0/", "Gdzie chcesz iść?"}},
                  {"WSCHÓD\n",
                   {"Gabinet dyrektora: drzwi są zamknięte. Najpierw pokonaj wszystkich nauczycieli!",
                    " >> Twoja pozycja na mapie: X:3 Y:1 <<", "Gdzie chcesz iść?"}}},
                 {"Gdzie chcesz isc?", "Wybierz klase postaci!", "OBRAZENIA", "Start gry"}},
        WalkCase{"example_c",
                 "przyklad.story",
                 "C",
                 true,
                 {{"", {"1. Zacznij gre", "2. Wyjdz z gry", "3. O grze"}},
                  {"1\n", {"Wybierz klase postaci!", "1. Scislowiec (zdrowie 30, obrazenia 6)"}},
                  {"1\n", {" >> ZDROWIE: 30 || OBRAZENIA: 6 || Poziom: 1 || Doswiadczenie: 0/", "Gdzie chcesz isc?"}},
                  {"WSCHOD\n",
                   {"Gabinet dyrektora: drzwi sa zamkniete. Najpierw pokonaj wszystkich nauczycieli!",
                    " >> Twoja pozycja na mapie: X:3 Y:1 <<", "Gdzie chcesz isc?"}}},
                 {}}),
    NAMED_BY(p.name));

}  // namespace
}  // namespace szkolne::test
