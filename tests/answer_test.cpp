// Typed answers against accepted ones: folding, numbers, options, strict questions, hostile lines.
#include "story/answer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace szkolne {
namespace {

// Verdicts are compared by these names so that a failed check prints words instead of numbers. The
// switch has no default, which lets a compiler warn when a new Verdict is not listed here.
const char* name(Verdict v) {
    switch (v) {
        case Verdict::right: return "right";
        case Verdict::wrong: return "wrong";
        case Verdict::empty: return "empty";
        case Verdict::too_long: return "too_long";
        case Verdict::not_a_number: return "not_a_number";
    }
    return "?";
}

// The first flag makes letter case matter, the second the letters themselves (diacritics, other
// scripts). With both off, the two are folded away.
constexpr Strictness lenient{};
constexpr Strictness by_case{true, false};
constexpr Strictness by_letters{false, true};
constexpr Strictness by_both{true, true};

// One typed line judged against a set of accepted answers, any of which may match.
struct WordCase {
    std::vector<std::string> accepted;
    Strictness strict;
    Screen screen;
    // A std::string and not a C string, because some rows hold a zero byte inside the line and its
    // length must survive.
    std::string typed;
    Verdict expected;
};

// The rows run from lenient matching through each kind of strictness to ASCII screens and broken
// input. Neighbouring rows often differ in one thing only, so a failure points at the rule that
// changed: by_letters refuses "zaba" for "żaba" on any screen, yet accepts it on an ASCII one.
// Malformed UTF-8 and zero bytes give `wrong`, while a line of blanks and one full stop gives
// `empty`.
TEST(AnswerWords, MatchAsATableOfTypedLines) {
    const std::vector<std::string> wroclaw{"Wrocław"};
    // Two accepted answers for one question: the short one and a phrase. The phrase shows that a
    // run of blanks counts as one, but that a blank cannot be left out and the order of words
    // matters.
    const std::vector<std::string> wisla{"Wisła", "rzeka Wisła"};
    const WordCase cases[] = {
        // Case, diacritics, blanks and a final full stop do not matter.
        {wroclaw, lenient, Screen::any, "Wrocław", Verdict::right},
        {wroclaw, lenient, Screen::any, "wroclaw", Verdict::right},
        {wroclaw, lenient, Screen::any, " WROCLAW ", Verdict::right},
        {wroclaw, lenient, Screen::any, "WROCŁAW.", Verdict::right},
        {wroclaw, lenient, Screen::any, "\tWrocław .", Verdict::right},
        {wroclaw, lenient, Screen::any, "Wrocław..", Verdict::wrong},  // one full stop, not any number
        {wroclaw, lenient, Screen::any, "Wroc law", Verdict::wrong},
        {wroclaw, lenient, Screen::any, "Wroclove", Verdict::wrong},
        {wisla, lenient, Screen::any, "rzeka   wisla", Verdict::right},
        {wisla, lenient, Screen::any,
         "rzeka\xC2\xA0Wis\xC5\x82"
         "a",
         Verdict::right},  // a no-break space
        {wisla, lenient, Screen::any, "rzekawisla", Verdict::wrong},
        {wisla, lenient, Screen::any, "Wisła rzeka", Verdict::wrong},
        // Other scripts and other marks.
        {{"Київ"}, lenient, Screen::any, "київ", Verdict::right},
        {{"Київ"}, lenient, Screen::any, "КИЇВ", Verdict::right},
        {{"Київ"}, lenient, Screen::any, "Киів", Verdict::right},  // ї without its dots
        {{"Київ"}, lenient, Screen::any, "Kyiv", Verdict::right},  // in Latin letters
        {{"Київ"}, lenient, Screen::ascii, "kyiv", Verdict::right},
        {{"Москва"}, lenient, Screen::any, "moskva", Verdict::right},
        {{"Чайковский"}, lenient, Screen::any, "Chaykovskiy", Verdict::right},
        {{"Щорс"}, lenient, Screen::any, "shchors", Verdict::right},
        {{"Юрій"}, lenient, Screen::any, "Yurii", Verdict::right},  // Ukrainian, ю at the start of a word
        {{"Αθήνα"}, lenient, Screen::any, "ΑΘΗΝΑ", Verdict::right},
        {{"Αθήνα"}, lenient, Screen::any, "αθηνα", Verdict::right},
        {{"Αθήνα"}, lenient, Screen::any, "Athina", Verdict::right},
        {{"Ουρανός"}, lenient, Screen::any, "ouranos", Verdict::right},
        {{"λόγος"}, lenient, Screen::any, "ΛΟΓΟΣ", Verdict::right},            // the final sigma
        {{"молоко"}, lenient, Screen::any, "моло\xCC\x81ко", Verdict::right},  // a stress mark
        {{"Þórshöfn"}, lenient, Screen::any, "thorshofn", Verdict::right},
        {{"Straße"}, lenient, Screen::any, "STRASSE", Verdict::right},
        {{"Straße"},
         lenient,
         Screen::any,
         "STRA\xE1\xBA\x9E"
         "E",
         Verdict::right},  // the capital ẞ
        {{"Øresund"}, lenient, Screen::any, "oresund", Verdict::right},
        {{"Hà Nội"}, lenient, Screen::any, "ha noi", Verdict::right},
        {{"İstanbul"}, lenient, Screen::any, "istanbul", Verdict::right},
        {{"Şəki"}, lenient, Screen::any, "ŞƏKİ", Verdict::right},
        {{"Ĳsselmeer"}, lenient, Screen::any, "ijsselmeer", Verdict::right},
        {{"Łódź"}, lenient, Screen::any, "Ｌｏｄｚ", Verdict::wrong},  // fullwidth letters are letters of their own
        {{"Łódź"}, lenient, Screen::any, "ｌóｄź", Verdict::wrong},
        {{"Արամ"}, lenient, Screen::any, "ԱՐԱՄ", Verdict::right},
        // Strict about case: diacritics still fold.
        {wroclaw, by_case, Screen::any, "Wrocław", Verdict::right},
        {wroclaw, by_case, Screen::any, "Wroclaw", Verdict::right},
        {wroclaw, by_case, Screen::any, "wrocław", Verdict::wrong},
        {wroclaw, by_case, Screen::any, " Wrocław. ", Verdict::right},
        {{"Київ"}, by_case, Screen::any, "Kyiv", Verdict::right},
        {{"Київ"}, by_case, Screen::any, "kyiv", Verdict::wrong},
        {{"Щорс"}, by_case, Screen::any, "Shchors", Verdict::right},
        // Strict about letters: a spelling test, case still folds.
        {{"rzeka"}, by_letters, Screen::any, "RZEKA", Verdict::right},
        {{"żaba"}, by_letters, Screen::any, "Żaba", Verdict::right},
        {{"żaba"}, by_letters, Screen::any, "zaba", Verdict::wrong},
        {{"żaba"}, by_letters, Screen::any, "źaba", Verdict::wrong},
        {{"rzeka"}, by_letters, Screen::any, "żeka", Verdict::wrong},
        {{"Київ"}, by_letters, Screen::any, "Kyiv", Verdict::wrong},
        {{"Straße"}, by_letters, Screen::any, "strasse", Verdict::wrong},
        {{"żaba"}, by_both, Screen::any, "Żaba", Verdict::wrong},
        {{"Żaba"}, by_both, Screen::any, "Żaba.", Verdict::right},
        // On a screen of ASCII alone, the plain letters are what can be asked.
        {{"żaba"}, by_letters, Screen::ascii, "zaba", Verdict::right},
        {{"rzeka"}, by_letters, Screen::ascii, "zeka", Verdict::wrong},
        {{"Київ"}, by_letters, Screen::ascii, "kyiv", Verdict::right},
        {{"Żaba"}, by_both, Screen::ascii, "zaba", Verdict::wrong},
        {{"Żaba"}, by_both, Screen::ascii, "Zaba", Verdict::right},
        {wroclaw, lenient, Screen::ascii, "WROCLAW", Verdict::right},
        {wroclaw, lenient, Screen::ascii, "Wrocław", Verdict::right},  // typed in UTF-8 all the same
        // No answer, and lines that can never be one.
        {wroclaw, lenient, Screen::any, "", Verdict::empty},
        {wroclaw, lenient, Screen::any, "   \t ", Verdict::empty},
        {wroclaw, lenient, Screen::any, " . ", Verdict::empty},
        {wroclaw, lenient, Screen::any, std::string("Wroc\0aw", 7), Verdict::wrong},
        {wroclaw, lenient, Screen::any,
         std::string("Wroc\xC5\x82"
                     "aw\0",
                     9),
         Verdict::wrong},
        {wroclaw, lenient, Screen::any,
         "Wroc\xC5"
         "aw",
         Verdict::wrong},  // cut short
        {wroclaw, lenient, Screen::any,
         "Wroc\xC0\xAC"
         "aw",
         Verdict::wrong},  // overlong
        {wroclaw, lenient, Screen::any,
         "Wroc\xED\xA0\x80"
         "aw",
         Verdict::wrong},  // a surrogate
        {{"Wroc\xC5"
          "aw"},
         lenient,
         Screen::any,
         "Wroc\xC5"
         "aw",
         Verdict::wrong},  // nor can an answer be
    };
    // Builds fresh Answers for each row, so no row depends on another, and goes on after a
    // failure. The message repeats the flags and the screen because the same typed text occurs
    // under several of them.
    for (const WordCase& c : cases) {
        EXPECT_STREQ(name(Answers::words(c.accepted, c.strict).judge(c.typed, c.screen)), name(c.expected))
            << "typed \"" << c.typed << "\" for \"" << c.accepted.front() << "\" (case " << c.strict.case_matters
            << ", letters " << c.strict.letters_matter << ", ascii " << (c.screen == Screen::ascii) << ")";
    }
}

// The limit is on characters of the line as typed, before blanks are trimmed or letters folded,
// and a line over it is refused whole.
TEST(AnswerWords, TheWholeLineUpToTheLimitAndNeverCut) {
    const std::string phrase(answer_limit - 1, 'a');
    // The answer is exactly answer_limit characters: the phrase is one short of it and "ł" is the
    // last. Typing "l" instead matches at the full length, so the last character is really
    // compared. Two blanks in front bring the line to two over the limit, though trimming would
    // make it right.
    const Answers long_answer = Answers::words({phrase + "ł"});
    EXPECT_EQ(long_answer.judge(phrase + "l"), Verdict::right);
    EXPECT_EQ(long_answer.judge("  " + phrase + "ł"), Verdict::too_long);  // the limit counts the whole line
    // This text has answer_limit characters but twice as many bytes. A limit counted in bytes
    // would refuse it; here it is right, and one more "ż" is too long.
    const std::string polish = [] {
        std::string s;
        for (std::size_t i = 0; i < answer_limit; ++i) s += "ż";  // two bytes each: characters count, not bytes
        return s;
    }();
    EXPECT_EQ(Answers::words({polish}).judge(polish), Verdict::right);
    EXPECT_EQ(Answers::words({polish}).judge(polish + "ż"), Verdict::too_long);
    // 64 MB of a right answer repeated is refused, not read up to a right one.
    const Answers a = Answers::words({"tak"});
    // Blanks after "tak" would be trimmed from a short line and leave the right answer, so only
    // the length can account for the verdict here.
    std::string huge = "tak";
    huge.resize(64u << 20, ' ');
    EXPECT_EQ(a.judge(huge), Verdict::too_long);
    // Length comes before content: shorter lines with zero bytes or broken UTF-8 are `wrong`, but
    // these are `too_long`. Bytes of 0x80 are continuation bytes with no lead byte, so a count of
    // lead bytes alone would find no characters in them.
    EXPECT_EQ(a.judge(std::string(64u << 20, '\0')), Verdict::too_long);
    EXPECT_EQ(a.judge(std::string(64u << 20, '\x80')), Verdict::too_long);
    // Number questions keep the same limit: a long row of ones is `too_long`, not a wrong number.
    EXPECT_EQ(Answers::numbers({{*read_decimal("1"), {}}}).judge(std::string(64u << 20, '1')), Verdict::too_long);
}

// The accepted value and its tolerance are kept as text, so that they reach read_decimal() without
// passing through a binary floating-point number.
struct NumberCase {
    const char* value;
    const char* within;
    const char* typed;
    Verdict expected;
};

TEST(AnswerNumbers, MatchExactlyInDecimal) {
    const NumberCase cases[] = {
        {"3.14", "0.01", "3.14", Verdict::right},
        {"3.14", "0.01", "3,14", Verdict::right},
        {"3.14", "0.01", "3.13", Verdict::right},  // the edges count
        {"3.14", "0.01", "3.15", Verdict::right},
        {"3.14", "0.01", "3.1500000000000000000001", Verdict::wrong},
        {"3.14", "0.01", "3.1299999999999999999999", Verdict::wrong},
        {"3.14", "0.01", "3.135", Verdict::right},
        {"3.14", "0.01", " 3,15. ", Verdict::right},
        {"3.14", "0.01", "+3.14", Verdict::right},
        {"3.14", "0.01", "-3.14", Verdict::wrong},
        {"0.3", "0", "0.1", Verdict::wrong},
        {"0.3", "0", ",3", Verdict::right},
        {"0.3", "0", "0.30000", Verdict::right},
        {"0.3", "0", "00.3", Verdict::right},
        {"0.3", "0", "0.30000000000000004", Verdict::wrong},
        {"-2.5", "0.5", "-2", Verdict::right},
        {"-2.5", "0.5", "-3", Verdict::right},
        {"-2.5", "0.5",
         "\xE2\x88\x92"
         "3",
         Verdict::right},  // a minus sign
        {"-2.5", "0.5", "-3.01", Verdict::wrong},
        {"-2.5", "0.5", "2", Verdict::wrong},
        {"0", "0", "-0", Verdict::right},
        {"0", "0", "0,000", Verdict::right},
        {"1000000", "0", "1 000 000", Verdict::right},
        {"1000000", "0",
         "1\xC2\xA0"
         "000\xE2\x80\xAF"
         "000",
         Verdict::right},  // no-break and thin spaces
        {"1000000", "0", "1  000  000", Verdict::right},
        {"1000000", "0", "1000000", Verdict::right},
        {"1000000", "0", "1 000000", Verdict::not_a_number},
        {"1000000", "0", "10 00 000", Verdict::not_a_number},
        {"1000000", "0", "1000 000", Verdict::not_a_number},
        {"1000000", "0", "1,000,000", Verdict::not_a_number},
        {"1", "0", "1,000", Verdict::right},  // a comma is a decimal comma
        {"1234.5", "0", "1 234,5", Verdict::right},
        {"1234.5", "0", "1 234,5 0", Verdict::not_a_number},
        {"12345678901234567890.5", "0.5", "12345678901234567891", Verdict::right},
        {"12345678901234567890.5", "0.5", "12345678901234567891.0000001", Verdict::wrong},
        {"7", "0", "７", Verdict::not_a_number},  // a fullwidth digit is not a digit here
        {"7", "0", "seven", Verdict::not_a_number},
        {"7", "0", "7 apples", Verdict::not_a_number},
        {"7", "0", "7e0", Verdict::not_a_number},
        {"7", "0", "- 7", Verdict::not_a_number},
        {"7", "0", "+", Verdict::not_a_number},
        {"7", "0", ".", Verdict::empty},
        {"7", "0", "", Verdict::empty},
        {"7", "0", "7\xC5", Verdict::not_a_number},
        {"7", "0", "7.5.", Verdict::wrong},
        {"7", "0", "7..", Verdict::not_a_number},  // "7." is no number
        {"7", "0", "7,", Verdict::not_a_number},
    };
    for (const NumberCase& c : cases) {
        // Both texts are dereferenced without a check, so each row's value and tolerance must be
        // valid decimals; only the typed text may be nonsense.
        const Answers a = Answers::numbers({{*read_decimal(c.value), *read_decimal(c.within)}});
        EXPECT_STREQ(name(a.judge(c.typed)), name(c.expected))
            << "typed \"" << c.typed << "\" for " << c.value << " within " << c.within;
    }
}

// Checks the arithmetic beneath the number answers directly: one form for equal values, then
// subtraction, ordering and refusal.
TEST(AnswerNumbers, DecimalsAreExact) {
    const auto d = [](const char* s) { return *read_decimal(s); };
    // Equal values compare equal however they are written: a decimal comma, trailing zeros and the
    // sign of zero leave no trace.
    EXPECT_EQ(d("3,140"), d("3.14"));
    EXPECT_EQ(d("-0.0"), d("0"));
    // Zero is held as no digits at all, so code that looks at `digits` must expect an empty
    // string.
    EXPECT_EQ(d("0.0").digits, "");
    // In binary doubles 0.3 - 0.1 is not equal to 0.2, so this holds only with decimal arithmetic.
    EXPECT_EQ(subtract(d("0.3"), d("0.1")), d("0.2"));
    EXPECT_EQ(subtract(d("0.1"), d("0.3")), d("-0.2"));
    EXPECT_EQ(subtract(d("-1.5"), d("-1.5")), d("0"));
    // Borrows through a whole row of zeros and across the decimal point; the next line carries the
    // other way, from -999.999 to -1000.
    EXPECT_EQ(subtract(d("1000"), d("0.001")), d("999.999"));
    EXPECT_EQ(subtract(d("-999.999"), d("0.001")), d("-1000"));
    // Among negatives the larger digits mean the smaller number, so the sign must turn the
    // comparison round.
    EXPECT_LT(compare(d("-2"), d("-1")), 0);
    // The two have different numbers of decimal places and must be lined up at the point before
    // their digits are compared.
    EXPECT_GT(compare(d("0.10001"), d("0.1")), 0);
    EXPECT_LT(compare(d("0"), d("0.0001")), 0);
    EXPECT_GT(compare(d("0"), d("-0.0001")), 0);
    EXPECT_EQ(compare(d("12.50"), d("12,5")), 0);
    // Text that is no decimal gives an empty result, not zero; exponents are not accepted.
    EXPECT_FALSE(read_decimal("1e3"));
    EXPECT_FALSE(read_decimal(""));
}

// Options are typed as numbers, so "+02" and "2,0" both mean option 2. Of the four options, 1 and
// 3 exist and are `wrong`; 0, 5, -2 and 2.5 name no option and give `not_a_number`. The row of
// twenty nines does not fit in 64 bits and must be refused, not wrapped round to some option.
TEST(AnswerOptions, TheOptionsNumber) {
    const Answers a = Answers::options(4, {2, 4});
    const std::pair<const char*, Verdict> cases[] = {
        {"2", Verdict::right},
        {" 4. ", Verdict::right},
        {"+02", Verdict::right},
        {"2,0", Verdict::right},
        {"1", Verdict::wrong},
        {"3", Verdict::wrong},
        {"0", Verdict::not_a_number},
        {"5", Verdict::not_a_number},
        {"-2", Verdict::not_a_number},
        {"2.5", Verdict::not_a_number},
        {"99999999999999999999", Verdict::not_a_number},
        {"two", Verdict::not_a_number},
        {"", Verdict::empty},
    };
    for (const auto& [typed, expected] : cases) EXPECT_STREQ(name(a.judge(typed)), name(expected)) << typed;
}

// alike() reports pairs of positions, counted from 0, where one accepted answer makes another
// needless. Repeats are paired with the first of their kind: "WISLA" and "wisła." both point at
// position 0, with no {2, 3} between them.
TEST(AnswerAlike, NeedlessAnswersAreFound) {
    EXPECT_EQ(Answers::words({"Wisła", "rzeka Wisła", "WISLA", "wisła."}).alike(),
              (std::vector<Alike>{{0, 2}, {0, 3}}));
    // What counts as alike follows the strictness: "WISLA" is a separate answer once case matters,
    // while "Wisla" in the next check is not, since diacritics still fold.
    EXPECT_TRUE(Answers::words({"Wisła", "WISLA"}, by_case).alike().empty());
    EXPECT_EQ(Answers::words({"Wisła", "Wisla"}, by_case).alike(), (std::vector<Alike>{{0, 1}}));
    EXPECT_TRUE(Answers::words({"Wisła", "Wisla"}, by_letters).alike().empty());
    // Strict letters still leave case and outer blanks without meaning, so these two are one
    // answer.
    EXPECT_EQ(Answers::words({"Wisła", "  wisła  "}, by_letters).alike(), (std::vector<Alike>{{0, 1}}));
    EXPECT_TRUE(Answers::words({"Київ", "Kyiv"}).alike().empty());  // each types its own way
    const auto n = [](const char* v, const char* w) { return NumberAnswer{*read_decimal(v), *read_decimal(w)}; };
    EXPECT_EQ(Answers::numbers({n("3.14", "0.01"), n("3.14", "0.01")}).alike(), (std::vector<Alike>{{0, 1}}));
    // The exact 3.14 lies inside 3.14 within 0.01 and adds nothing. The pair is in order of
    // position, so its first member may be the needless one.
    EXPECT_EQ(Answers::numbers({n("3.14", "0"), n("3.14", "0.01")}).alike(), (std::vector<Alike>{{0, 1}}));
    // An edge counts as inside, as it does when judging: 3.15 is covered by 3.14 within 0.01,
    // while 3.16 below is not.
    EXPECT_EQ(Answers::numbers({n("3.15", "0"), n("3.14", "0.01")}).alike(), (std::vector<Alike>{{0, 1}}));
    EXPECT_TRUE(Answers::numbers({n("3.16", "0"), n("3.14", "0.01")}).alike().empty());
    // Overlapping is not enough: 3 within 1 covers 2 to 4 and 4 within 1 covers 3 to 5, so each
    // accepts numbers the other does not.
    EXPECT_TRUE(Answers::numbers({n("3", "1"), n("4", "1")}).alike().empty());
    EXPECT_EQ(Answers::options(3, {1, 3, 1, 1}).alike(), (std::vector<Alike>{{0, 2}, {0, 3}}));
    EXPECT_TRUE(Answers::options(3, {1, 3}).alike().empty());
}

// Checks whether an answer can be given from a plain keyboard, and the exact key it is turned
// into.
TEST(AnswerAscii, EveryAnswerOfTheTablesCanBeTypedInAscii) {
    for (const char* answer : {"Wrocław", "Київ", "Αθήνα", "Żółć", "Þórshöfn", "Hà Nội", "Щука", "Straße"})
        EXPECT_TRUE(typable_in_ascii(answer)) << answer << " is " << *ascii_key(answer, {});
    // These have no ASCII form: Chinese characters, a word in Armenian letters and a broken UTF-8
    // byte. Having none does not stop an answer from being matched in its own script, as the
    // Armenian row of the first table shows.
    EXPECT_FALSE(typable_in_ascii("東京"));
    EXPECT_FALSE(typable_in_ascii("Երևան"));
    EXPECT_FALSE(typable_in_ascii("\xC5"));
    EXPECT_EQ(*ascii_key("Київ", {}), "kyiv");
    // With case kept, one capital that becomes several letters has only its first one large: Щ
    // gives "Shch", and the capitals after it stay capitals.
    EXPECT_EQ(*ascii_key("ЩУКА", {true, false}), "ShchUKA");
    // The same Ukrainian letter depends on its place: є is "ye" at the start of the word and "ie"
    // inside it.
    EXPECT_EQ(*ascii_key("Єнакієве", {}), "yenakiieve");
}

}  // namespace
}  // namespace szkolne
