// The language around the game: chosen from the environment, said from the catalogue, diacritics or not.
#include <gtest/gtest.h>

#include <map>

#include "console/cli.hpp"
#include "console/language.hpp"
#include "param_names.hpp"

namespace szkolne::test {
namespace {

struct EnvCase {
    const char* name;
    std::map<std::string, std::string> env;
    const char* codeset;  // what the C library would say, when asked
    Speech speech;
};

const std::map<std::string, std::string>* current_env = nullptr;
const char* current_codeset = nullptr;
bool codeset_asked = false;

const char* get(const char* name) {
    const auto it = current_env->find(name);
    return it == current_env->end() ? nullptr : it->second.c_str();
}
const char* codeset() {
    codeset_asked = true;
    return current_codeset;
}

class FromEnvironment : public ::testing::TestWithParam<EnvCase> {};

TEST_P(FromEnvironment, ChoosesTheLanguageAndTheDiacritics) {
    const EnvCase& c = GetParam();
    current_env = &c.env;
    current_codeset = c.codeset;
    codeset_asked = false;
    EXPECT_EQ(speech_from_environment(get, codeset), c.speech);
    EXPECT_EQ(codeset_asked, c.codeset != nullptr) << "the codeset is asked only where the name says none";
}

constexpr Speech polish_full{Language::polish, true}, polish_plain{Language::polish, false};
constexpr Speech english{Language::english, true}, english_plain{Language::english, false};

INSTANTIATE_TEST_SUITE_P(
    Table, FromEnvironment,
    ::testing::Values(
        EnvCase{"nothing_set", {}, nullptr, english_plain},
        EnvCase{"c", {{"LANG", "C"}}, nullptr, english_plain},
        EnvCase{"c_utf8", {{"LANG", "C.UTF-8"}}, nullptr, english},
        EnvCase{"polish_utf8", {{"LANG", "pl_PL.UTF-8"}}, nullptr, polish_full},
        EnvCase{"polish_utf8_lower", {{"LANG", "pl_PL.utf8"}}, nullptr, polish_full},
        EnvCase{"polish_latin2", {{"LANG", "pl_PL.ISO-8859-2"}}, nullptr, polish_plain},
        EnvCase{"polish_unsaid_latin2", {{"LANG", "pl_PL"}}, "ISO-8859-2", polish_plain},
        EnvCase{"polish_unsaid_utf8", {{"LANG", "pl"}}, "UTF-8", polish_full},
        EnvCase{"polish_unsaid_no_locale", {{"LANG", "pl_PL"}}, "", polish_plain},
        EnvCase{"not_polish", {{"LANG", "plx_XX.UTF-8"}}, nullptr, english},
        EnvCase{"lc_all_first", {{"LC_ALL", "pl_PL.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, nullptr, polish_full},
        EnvCase{"lc_messages_over_lang", {{"LC_MESSAGES", "pl_PL.UTF-8"}, {"LANG", "C"}}, nullptr, polish_plain},
        EnvCase{"lc_ctype_over_lang", {{"LC_CTYPE", "pl_PL.UTF-8"}, {"LANG", "pl_PL.ISO-8859-2"}}, nullptr, polish_full},
        EnvCase{"language_list", {{"LANGUAGE", "pl:en"}, {"LANG", "en_US.UTF-8"}}, nullptr, polish_full},
        EnvCase{"language_list_skips_others", {{"LANGUAGE", "de:pl_PL"}, {"LANG", "C.UTF-8"}}, nullptr, polish_full},
        EnvCase{"language_english_first", {{"LANGUAGE", "en:pl"}, {"LANG", "pl_PL.UTF-8"}}, nullptr, english},
        // LANGUAGE is not looked at in the C locale, as gettext has it.
        EnvCase{"c_over_language", {{"LC_ALL", "C"}, {"LANGUAGE", "pl:en"}, {"LANG", "pl_PL.UTF-8"}}, nullptr,
                english_plain},
        EnvCase{"posix_over_language", {{"LANG", "POSIX"}, {"LANGUAGE", "pl"}}, nullptr, english_plain},
        EnvCase{"no_locale_over_language", {{"LANGUAGE", "pl"}}, nullptr, english_plain},
        EnvCase{"c_messages_over_language", {{"LC_MESSAGES", "C"}, {"LANGUAGE", "pl"}, {"LANG", "pl_PL.UTF-8"}},
                nullptr, english},
        EnvCase{"empty_is_unset", {{"LC_ALL", ""}, {"LANG", "pl_PL.UTF-8"}}, nullptr, polish_full}),
    NAMED_BY(p.name));

// Each test leaves the speech as the game starts with it.
class Said : public ::testing::Test {
protected:
    void TearDown() override { set_speech({}); }
};

TEST_F(Said, InEachLanguageWithAndWithoutDiacritics) {
    const char* msg = "Cannot save the game (%s); playing on without saving.";
    set_speech({Language::english, true});
    EXPECT_EQ(tr(msg, {"ź"}), "Cannot save the game (ź); playing on without saving.");
    set_speech(polish_full);
    EXPECT_EQ(tr(msg, {"ź"}), "Nie można zapisać gry (ź); grasz dalej bez zapisu.");
    set_speech(polish_plain);
    EXPECT_EQ(tr(msg, {"ź"}), "Nie mozna zapisac gry (ź); grasz dalej bez zapisu.");
    // What is put in is said as it is, diacritics or not; a text with no translation stays English.
    EXPECT_EQ(tr("error %s", {"ź"}), "blad ź");
    EXPECT_EQ(tr("no such message %s", {"x"}), "no such message x");
}

TEST_F(Said, TheHelpAndTheRefusalsComeInThePlayersLanguage) {
    Start start;
    set_speech(polish_full);
    EXPECT_TRUE(command_line({"--help"}, start)->out.starts_with("Użycie: szkolne-rpg [--new]"));
    EXPECT_EQ(command_line({"--speed=turbo"}, start)->err,
              "szkolne-rpg: nieznane tempo 'turbo' (normal, fast lub instant)\nWięcej informacji: 'szkolne-rpg --help'.\n");
    set_speech(english_plain);
    EXPECT_TRUE(command_line({"--help"}, start)->out.starts_with("Usage: szkolne-rpg [--new]"));
    EXPECT_EQ(command_line({"--speed"}, start)->err,
              "szkolne-rpg: option '--speed' needs a value\nTry 'szkolne-rpg --help' for more information.\n");
}

TEST(Diacritics, AreDroppedLetterByLetter) {
    EXPECT_EQ(without_diacritics("Zażółć gęślą jaźń. ŁÓDŹ, ŚĆIĘĄŃ"), "Zazolc gesla jazn. LODZ, SCIEAN");
    EXPECT_EQ(without_diacritics("naïve €"), "naïve €");  // only Polish letters change
}

// For a screen that shows only ASCII: every character of the text becomes
// exactly one byte, so the typewriter's pace and the layout stay as they were.
struct AsciiCase {
    const char* name;
    std::string text;
    std::string shown;
};

class InAscii : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(InAscii, EachCharacterBecomesOneByte) {
    const AsciiCase& c = GetParam();
    EXPECT_EQ(in_ascii(c.text), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InAscii,
    ::testing::Values(AsciiCase{"small_letters", "ą ć ę ł ń ó ś ź ż", "a c e l n o s z z"},
                      AsciiCase{"capitals", "Ą Ć Ę Ł Ń Ó Ś Ź Ż", "A C E L N O S Z Z"},
                      AsciiCase{"in_words", "Zażółć gęślą jaźń. ŁÓDŹ!", "Zazolc gesla jazn. LODZ!"},
                      AsciiCase{"ascii_stays", "NORTH 1. \"|x|\" ~\t\n", "NORTH 1. \"|x|\" ~\t\n"},
                      // The typewriter's NUL for a blank the screen's edge swallows stays a NUL.
                      AsciiCase{"nul_stays", std::string("a\0b", 3), std::string("a\0b", 3)},
                      // Letters of other languages keep no half of themselves.
                      AsciiCase{"other_latin", "naïve café ß", "na?ve caf? ?"},
                      AsciiCase{"two_bytes", "\xc3\xa9", "?"},
                      AsciiCase{"three_bytes_wide", "\xe4\xb8\xad\xe6\x96\x87", "??"},
                      AsciiCase{"four_bytes_emoji", "\xf0\x9f\x98\x80!", "?!"},
                      AsciiCase{"combining_mark", "e\xcc\x81", "e?"},
                      AsciiCase{"euro_and_quotes", "€ „cytat”", "? ?cytat?"},
                      // A letter cut short is one character still: one '?', and what follows stays.
                      AsciiCase{"letter_cut_at_the_end", "ab\xc5", "ab?"},
                      AsciiCase{"letter_cut_before_ascii", "\xe4\xb8x", "?x"},
                      AsciiCase{"stray_continuation", "\x80" "a", "?a"}),
    NAMED_BY(p.name));

// Every translation reads without diacritics too (plain ASCII then), and
// puts in as many things as its English.
TEST(Catalogue, EveryTranslationFallsBackToPlainLettersAndKeepsItsPlaces) {
    ASSERT_GT(polish_size, 40u);
    auto places = [](std::string_view s) {
        std::size_t n = 0;
        for (auto at = s.find("%s"); at != std::string_view::npos; at = s.find("%s", at + 2)) ++n;
        return n;
    };
    for (std::size_t i = 0; i < polish_size; ++i) {
        const std::string plain = without_diacritics(polish[i].polish);
        for (unsigned char c : plain) EXPECT_LT(c, 0x80) << polish[i].polish;
        EXPECT_EQ(places(polish[i].polish), places(polish[i].english)) << polish[i].english;
    }
}

}  // namespace
}  // namespace szkolne::test
