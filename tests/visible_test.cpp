// Bytes from outside the game as its messages quote them: control characters made visible.
#include <gtest/gtest.h>

#include "console/language.hpp"
#include "console/text.hpp"
#include "game/record.hpp"
#include "game/settings.hpp"
#include "param_names.hpp"
#include "story/problems.hpp"

namespace szkolne::test {
namespace {

struct VisibleCase {
    const char* name;
    std::string in;
    std::string shown;
};

class Visible : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(Visible, ShowsEveryControlCharacterAsItsCode) {
    const VisibleCase& c = GetParam();
    EXPECT_EQ(visible(c.in), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Visible,
    ::testing::Values(
        VisibleCase{"plain_text_and_letters_stay", "Zażółć gęślą jaźń, 北 a\\b", "Zażółć gęślą jaźń, 北 a\\b"},
        VisibleCase{"escape_sequence", "a\x1b]0;title\x07z", "a\\x1b]0;title\\x07z"},
        VisibleCase{"clipboard_write", "\x1b]52;c;ZWNobw==\x1b\\", "\\x1b]52;c;ZWNobw==\\x1b\\"},
        VisibleCase{"c0_del_tab_newline", std::string("\0\t\n\r\x7f", 5), "\\x00\\x09\\x0a\\x0d\\x7f"},
        VisibleCase{"c1_in_utf8", "a\xc2\x9b" "2J\xc2\x85", "a\\u009b2J\\u0085"},
        VisibleCase{"c1_as_raw_bytes", "a\x9b" "2J\x90", "a\\x9b2J\\x90"},
        VisibleCase{"bidi_overrides_and_isolates", "a\u202Eb\u202Ac\u2066d\u2069", "a\\u202eb\\u202ac\\u2066d\\u2069"},
        VisibleCase{"line_and_paragraph_separators", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
        VisibleCase{"marks_that_stay", "a\u200Fb\u202Fc\u2067", "a\u200Fb\u202Fc\\u2067"},
        VisibleCase{"broken_utf8", "\xc5 \xe2\x80 \xed\xa0\x80 \xc0\xaf \xf5", "\\xc5 \\xe2\\x80 \\xed\\xa0\\x80 \\xc0\\xaf \\xf5"},
        VisibleCase{"cut_character_at_the_end", "ab\xc5", "ab\\xc5"}),
    NAMED_BY(p.name));

TEST(FirstBytes, EndsBetweenWholeCharacters) {
    EXPECT_EQ(first_bytes("abc", 32), "abc");
    EXPECT_EQ(first_bytes("abcdef", 4), "abcd");
    EXPECT_EQ(first_bytes("abcż", 4), "abc");   // ż is two bytes: the cut falls inside it
    EXPECT_EQ(first_bytes("ab北", 4), "ab");
    EXPECT_EQ(first_bytes("ab北", 5), "ab北");
}

// Each test leaves the speech as the game starts with it.
class Quoted : public ::testing::Test {
protected:
    void SetUp() override { set_speech({Language::english, false}); }
    void TearDown() override { set_speech({}); }
};

// The "damaged" notices quote the line they stopped at: a hand-made file's
// escapes are shown, not sent to the terminal, and the quote stays within
// its 32 bytes of the file.
TEST_F(Quoted, TheSettingsBadLineShowsItsControlCharacters) {
    const ParsedSettings p = from_settings("szkolne-rpg-ustawienia=1\n\x1b]0;pwned\x07\xc2\x9b\u202E 123456789012345678901\n");
    EXPECT_FALSE(p.typing);
    EXPECT_EQ(p.why, "bad line \\x1b]0;pwned\\x07\\u009b\\u202e 1234567890123456");
}

TEST_F(Quoted, TheKeptGamesUnknownFieldShowsItsControlCharacters) {
    // A record the game keeps, a line of its own put after the first, and the checksum made anew.
    const std::string kept = to_record(fresh_state(builtin_story()), Activity::menu);
    const std::size_t first = kept.find('\n') + 1, last = kept.rfind("checksum=");
    const std::string body = kept.substr(0, first) + "\x1b[2J\x9b" "31m\u2028=1\n" + kept.substr(first, last - first);
    const Parsed p = from_record(body + "checksum=" + hex32(crc32(body)) + "\n");
    ASSERT_FALSE(p.kept);
    EXPECT_EQ(p.why, "unknown field \\x1b[2J\\x9b31m\\u2028");
}

TEST_F(Quoted, StoryTextInAMessageShowsItsDirectionAndLineControls) {
    EXPECT_EQ(szkolne::quoted("North\u202Ehtuos\u2028"), "North\\u202ehtuos\\u2028");
    // The cut counts the story's characters, not the codes shown for them.
    EXPECT_EQ(szkolne::quoted(std::string(39, 'a') + "\u202Ebc"), std::string(39, 'a') + "\\u202e...");
}

}  // namespace
}  // namespace szkolne::test
