// A story written with Polish letters on the real binary: a letter at a time, shown as the terminal's character set can.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "param_names.hpp"
#include "pty_session.hpp"

namespace szkolne::test {
namespace {

using namespace std::chrono_literals;

struct LettersCase {
    const char* name;
    const char* story;                // under tests/data
    const char* lang;
    bool ascii;                       // the terminal shows only ASCII
    const char* welcome;              // the menu's first line
    const char* first_class;          // its line in the class list
    const char* place;                // the status line's place
    std::vector<std::string> lines;   // the entrance scene as the player reads it
};

class StoryLetters : public ::testing::TestWithParam<LettersCase> {};

// The length of the UTF-8 character that starts with byte c.
std::size_t char_length(unsigned char c) { return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

TEST_P(StoryLetters, EachLetterComesAfterItsOwnPause) {
    const LettersCase& c = GetParam();
    PtySession s(SZKOLNE_BINARY, {.args = {"--story", std::string(SZKOLNE_TEST_DATA "/") + c.story}, .lang = c.lang});
    ASSERT_TRUE(s.expect(c.welcome, 5s)) << s.output();
    s.send("1\n");
    ASSERT_TRUE(s.expect(c.first_class, 5s)) << s.output();
    s.send("1\n");
    for (const std::string& line : c.lines) {
        ASSERT_TRUE(s.expect(line + "\r\n", 10s)) << s.output();
        const std::size_t begin = s.output().find(line + "\r\n");
        // Where each letter starts, and its bytes come in one piece.
        std::vector<std::size_t> letters;
        for (std::size_t at = begin; at < begin + line.size(); at += char_length(static_cast<unsigned char>(s.output()[at]))) {
            letters.push_back(at);
            const std::size_t last = at + char_length(static_cast<unsigned char>(s.output()[at])) - 1;
            EXPECT_EQ(s.arrival(at), s.arrival(last)) << "a letter cut in two at " << at - begin << " of " << line;
        }
        // n letters, n - 1 pauses from the first to the last: the bytes would take far longer.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(s.arrival(letters.back()) -
                                                                                s.arrival(letters.front()));
        const auto due = std::chrono::milliseconds(50 * (letters.size() - 1));
        EXPECT_LE(std::chrono::abs(took - due), 40ms) << line << ": " << letters.size() << " letters in "
                                                       << took.count() << " ms";
    }
    ASSERT_TRUE(s.expect(c.place, 5s)) << s.output();
    if (c.ascii) {
        for (unsigned char b : s.output()) ASSERT_LT(b, 0x80) << "beyond ASCII on an ASCII terminal:\n" << s.output();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, StoryLetters,
    ::testing::Values(LettersCase{"utf8", "litery.story", "pl_PL.UTF-8", false, "Witaj w szkole pełnej liter!",
                                  "1. Ślązak", "Wejście główne", {"Zażółć gęślą jaźń.", "Źdźbło łąki, żółw i ćma."}},
                      LettersCase{"c", "litery.story", "C", true, "Witaj w szkole pelnej liter!", "1. Slazak",
                                  "Wejscie glowne", {"Zazolc gesla jazn.", "Zdzblo laki, zolw i cma."}},
                      // The example story that writers start from.
                      LettersCase{"example_utf8", "../../stories/przyklad.story", "pl_PL.UTF-8", false,
                                  "Witaj w przykładowej szkole! Dziś nauczyciele nie żartują.", "1. Ścisłowiec",
                                  "Główne wejście",
                                  {"Wchodzisz do szkoły. Na korytarzu panuje dziwna cisza.",
                                   "Woźny kiwa głową i szepcze: \"Uważaj, dziś wszyscy są jacyś inni.\""}},
                      LettersCase{"example_c", "../../stories/przyklad.story", "C", true,
                                  "Witaj w przykladowej szkole! Dzis nauczyciele nie zartuja.", "1. Scislowiec",
                                  "Glowne wejscie",
                                  {"Wchodzisz do szkoly. Na korytarzu panuje dziwna cisza.",
                                   "Wozny kiwa glowa i szepcze: \"Uwazaj, dzis wszyscy sa jacys inni.\""}}),
    NAMED_BY(p.name));

}  // namespace
}  // namespace szkolne::test
