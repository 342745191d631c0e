// The results code: results through it and back, every typo caught, other stories told apart, codes found in pasted
// text.
#include "game/results_code.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace szkolne {
namespace {

// Writes sample results as codes with results_code and reads them back with read_results_code,
// both given a shape built from the story, its questions and the counts in the results. Tests that
// damage a code work on its bare symbols, and some forge one by recomputing the two check symbols,
// so a refusal can be pinned on the layout or the fields and not on the sums. The sums are worked
// out here independently of the code under test. This alphabet has 31 symbols, a prime, and a
// symbol's value is its index: '2' is 0 and 'Z' is 30.
constexpr std::string_view alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// Turns a reason into text, so that a failed ASSERT_STREQ prints the reason's name instead of a
// bare enum value. The switch has no default, which lets a compiler warn when a new reason is
// added without a name here.
const char* why(CodeReading::Why w) {
    switch (w) {
        case CodeReading::Why::read: return "read";
        case CodeReading::Why::not_a_code: return "not_a_code";
        case CodeReading::Why::wrong_character: return "wrong_character";
        case CodeReading::Why::mistyped: return "mistyped";
        case CodeReading::Why::newer_format: return "newer_format";
        case CodeReading::Why::other_story: return "other_story";
        case CodeReading::Why::older_questions: return "older_questions";
        case CodeReading::Why::does_not_fit: return "does_not_fit";
    }
    return "?";
}

// A story the size of the example: seven teachers of four questions, five endings.
Results example_results(std::string name = {}) {
    Results r;
    r.name = std::move(name);
    r.attempt = 3;
    r.day = 20'805;  // 2026-12-18
    // A question whose flag is true has at least one answer, which the writer insists on: i = 3
    // gives {true, 2}, while i = 4 gives {false, 0}, a question not yet tried.
    for (std::uint32_t i = 0; i < 28; ++i) r.questions.push_back({i % 3 == 0, i % 3 == 0 ? 1 + i % 2 : i % 4});
    r.duels = {DuelOutcome::won,        DuelOutcome::won, DuelOutcome::lost, DuelOutcome::won,
               DuelOutcome::not_fought, DuelOutcome::won, DuelOutcome::lost};
    r.endings = {true, false, false, true, false};
    return r;
}

// The counts come from the results themselves, so writing and reading with this helper agree by
// default; a test passes another story or question text to make them disagree.
ResultsShape shape(const Results& r, std::string story = "Szkolne przygody", std::string questions = "q1\nq2\n") {
    return shape_of(std::move(story), std::move(questions), r);
}

// A missing code is recorded as a failure but the test goes on with an empty string, so this suits
// results that must be writable. Expected refusals call results_code directly.
std::string code_of(const Results& r) {
    const auto code = results_code(r, shape(r));
    EXPECT_TRUE(code) << "no code for " << r.name;
    return code.value_or("");
}

// The code's own characters, without its dashes.
std::string symbols_of(const std::string& code) {
    // The check weighs a symbol by its position, so dashes have to go before sums_hold or
    // with_checks sees the code.
    std::string s;
    for (char c : code)
        if (c != '-') s += c;
    return s;
}

// The two sums the check promises, computed here from the description.
bool sums_hold(const std::string& symbols) {
    int plain = 0, weighted = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const int v = static_cast<int>(alphabet.find(symbols[i]));
        plain = (plain + v) % 31;
        // Weights run 1 to 30 and start over, so none is 0 modulo 31. One changed symbol shifts
        // the plain sum. Swapped neighbours leave that sum alone but shift this one: '2' and '5'
        // at the start add 1*0 + 2*3 = 6, swapped 1*3 + 2*0 = 3. Where the weights wrap from 30 to
        // 1 they differ by 29, still not 0 modulo 31.
        weighted = (weighted + static_cast<int>(i % 30 + 1) * v) % 31;
    }
    return plain == 0 && weighted == 0;
}

// `body` with the two last characters that make both sums hold, found by trying all.
std::string with_checks(const std::string& body) {
    // At most 31 * 31 = 961 pairs. The last two places have different weights, so the two sums fix
    // both symbols and exactly one pair fits; that is why a body cut from a real code gets its own
    // check symbols back.
    for (char a : alphabet)
        for (char b : alphabet)
            if (sums_hold(body + a + b)) return body + a + b;
    ADD_FAILURE() << "no check characters for " << body;
    return body;
}

std::vector<Results> results_at_their_bounds() {
    std::vector<Results> all{example_results(),
                             example_results("Zofia"),
                             example_results("Zuzanna Żółkiewska-Wójcik"),
                             example_results("ŁUCJA ŚĆ ąę óż ń"),
                             example_results("Олена Шевченко"),
                             example_results("O'Brien, Seán 3b 😀"),
                             example_results("x")};
    // A long name with Polish letters, as long as a name may be.
    Results long_name = example_results();
    // One character is added per turn, most of them two bytes long in UTF-8, so the name reaches
    // the limit in characters while being well over it in bytes.
    for (std::size_t i = 0; i < results_name_limit; ++i) long_name.name += i % 7 == 0 ? "Ź" : i % 7 == 3 ? " " : "ą";
    all.push_back(long_name);
    // No questions, no duels, no endings; the first day and the last.
    Results empty;
    empty.attempt = 0;
    empty.day = 0;
    all.push_back(empty);
    Results far = empty;
    // 131071, the largest day that 17 bits hold; one more is refused in
    // FieldsBeyondTheirBoundsMakeNoCode.
    far.day = (1u << 17) - 1;
    far.attempt = UINT32_MAX;
    all.push_back(far);
    // 80 teachers of four questions, many attempts, many answers.
    Results big = example_results("Bartłomiej Grzegorz Brzęczyszczykiewicz");
    big.attempt = 1'000'000;
    big.questions.clear();
    big.duels.clear();
    for (std::uint32_t i = 0; i < 320; ++i) big.questions.push_back({i % 2 == 1, i % 2 == 1 ? 1 + i % 5 : i % 9});
    // Index 7 is odd, so its flag is true and the largest count goes with a question that may have
    // one.
    big.questions[7].answers = UINT32_MAX;
    for (int i = 0; i < 80; ++i) big.duels.push_back(static_cast<DuelOutcome>(i % 3));
    big.endings.assign(40, true);
    all.push_back(big);
    return all;
}

TEST(ResultsCode, EveryFieldAtItsBoundsThroughTheCodeAndBack) {
    for (const Results& r : results_at_their_bounds()) {
        const std::string code = code_of(r);
        SCOPED_TRACE(code);
        EXPECT_TRUE(sums_hold(symbols_of(code)));
        for (char c : code) EXPECT_TRUE(c == '-' || alphabet.find(c) != std::string_view::npos) << c;
        const CodeReading back = read_results_code(code, shape(r));
        ASSERT_STREQ(why(back.why), "read");
        EXPECT_EQ(back.results, r);
        // Typed in small letters, with blanks for dashes, or unbroken: the same.
        std::string typed;
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF, and plain char may be signed.
        for (char c : code) typed += c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(read_results_code(typed, shape(r)).results, r);
        EXPECT_EQ(read_results_code(" " + symbols_of(code) + "\n", shape(r)).results, r);
    }
}

TEST(ResultsCode, ShortForTheExampleStory) {
    // Every question answered at least once, some many times, many attempts.
    Results r = example_results();
    r.attempt = 40;
    for (std::size_t i = 0; i < r.questions.size(); ++i)
        r.questions[i] = {i % 2 == 0, 1 + static_cast<std::uint32_t>(i % 6)};
    const std::string code = code_of(r);
    EXPECT_LE(code.size(), 60u) << code;
    // Joining data() to a string reads up to a terminating zero, which is there because the view
    // covers a whole string literal.
    EXPECT_EQ(code.find_first_not_of(alphabet.data() + std::string("-")), std::string::npos);
    // The name is carried besides.
    const std::string named = code_of([&] {
        Results n = r;
        n.name = "Zofia Wójcik";
        return n;
    }());
    // The name has 12 characters in 13 bytes. Raw bytes would take 104 bits, or 21 symbols at just
    // under 5 bits a symbol, so the limit of 15 holds only while names are packed tighter than
    // that.
    EXPECT_LE(symbols_of(named).size() - symbols_of(code).size(), 15u) << named;
}

// Tries 35 replacements at each place, the 30 other symbols and five look-alikes, and then the
// swap with the next symbol. A reading may leave the place open, but a place it does give has to
// be the right one.
TEST(ResultsCode, EveryMistypedCharacterAndEverySwapIsCaught) {
    std::size_t typos = 0, placed = 0, swaps = 0, swaps_placed = 0;
    for (const Results& r : results_at_their_bounds()) {
        const std::string code = symbols_of(code_of(r));
        const ResultsShape s = shape(r);
        for (std::size_t at = 0; at < code.size(); ++at) {
            // Every other character of the alphabet, and the look-alikes it leaves out.
            for (char other : std::string(alphabet) + "01OIL") {
                if (other == code[at]) continue;
                std::string typo = code;
                typo[at] = other;
                const CodeReading reading = read_results_code(typo, s);
                ASSERT_NE(reading.why, CodeReading::Why::read) << typo;
                ++typos;
                if (reading.at) {
                    ASSERT_EQ(*reading.at, at) << typo;  // never a wrong place
                    ++placed;
                }
                // Up to 30 symbols, no two places share a weight, so the two sums name the place:
                // a symbol at index 4 raised by 3 puts the plain sum off by 3 and the weighted one
                // by 15, and 15 / 3 is weight 5. In a longer code index 34 has weight 5 too, so
                // the sums alone can't tell the two apart.
                if (code.size() <= 30 && alphabet.find(other) != std::string_view::npos) {
                    ASSERT_TRUE(reading.at) << typo;
                }
            }
            // Equal neighbours are passed over, since swapping them leaves the code as it was.
            if (at + 1 < code.size() && code[at] != code[at + 1]) {
                std::string swapped = code;
                std::swap(swapped[at], swapped[at + 1]);
                const CodeReading reading = read_results_code(swapped, s);
                ASSERT_STREQ(why(reading.why), "mistyped") << swapped;
                ++swaps;
                if (reading.at) {
                    ASSERT_EQ(*reading.at, at) << swapped;
                    ++swaps_placed;
                }
            }
        }
    }
    // Most are placed as well as caught.
    EXPECT_GT(placed * 10, typos * 9) << placed << " of " << typos;
    // Cross-multiplied to stay in whole numbers: more than three quarters of the swaps must be
    // placed, as more than nine tenths of the typos above.
    EXPECT_GT(swaps_placed * 4, swaps * 3) << swaps_placed << " of " << swaps;
}

TEST(ResultsCode, ADashOutOfPlaceIsNoTypo) {
    const Results r = example_results("Ala");
    std::string code = code_of(r);
    const std::size_t dash = code.find('-');
    // The dash trades places with the symbol after it, so the symbols keep their order and the
    // sums still hold.
    std::swap(code[dash], code[dash + 1]);
    EXPECT_EQ(read_results_code(code, shape(r)).results, r);
}

TEST(ResultsCode, AnotherStoryOrAnOlderSetOfQuestionsIsToldApart) {
    const Results r = example_results("Ala");
    const std::string code = code_of(r);
    // The last three rows keep both texts and put one count off by one, from 28 questions, 7 duels
    // and 5 endings, so the counts have to be compared as well as the texts.
    const struct {
        ResultsShape against;
        const char* expected;
    } cases[] = {
        {shape(r), "read"},
        {shape(r, "Inna szkoła"), "other_story"},
        {shape(r, "Szkolne przygody", "q1\nq2 changed\n"), "older_questions"},
        {{"Szkolne przygody", "q1\nq2\n", 29, 7, 5}, "older_questions"},
        {{"Szkolne przygody", "q1\nq2\n", 28, 8, 5}, "older_questions"},
        {{"Szkolne przygody", "q1\nq2\n", 28, 7, 4}, "older_questions"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(why(read_results_code(code, c.against).why), c.expected) << c.against.story;
    // A code of another story's shape, read as this one's, never yields results.
    Results other = r;
    other.questions.pop_back();
    // This code is sound for its own shape of 27 questions; it is reading it against 28 that must
    // fail.
    EXPECT_STREQ(why(read_results_code(code_of(other), shape(r)).why), "older_questions");
}

TEST(ResultsCode, WhatChecksOutButIsNotTheWritersIsRefused) {
    const Results r = example_results();
    const std::string code = symbols_of(code_of(r));
    // Drops the two check symbols, so that with_checks can make each altered body pass the sums
    // and the refusal has to come from what the symbols say.
    const std::string body = code.substr(0, code.size() - 2);
    // A later game's layout.
    EXPECT_STREQ(why(read_results_code(with_checks("3" + body.substr(1)), shape(r)).why), "newer_format");
    EXPECT_STREQ(why(read_results_code(with_checks("A" + body.substr(1)), shape(r)).why), "not_a_code");
    // One character more, or one fewer, than the fields take.
    EXPECT_STREQ(why(read_results_code(with_checks(body + "2"), shape(r)).why), "does_not_fit");
    // The symbol added above has the value 0, so even a zero too many must be noticed; here five
    // symbols of the fields are gone.
    EXPECT_STREQ(why(read_results_code(with_checks(body.substr(0, body.size() - 5)), shape(r)).why), "does_not_fit");
    // Its own checks again, as a sanity check of the helper.
    EXPECT_EQ(with_checks(body), code);
}

TEST(ResultsCode, FieldsBeyondTheirBoundsMakeNoCode) {
    Results r = example_results();
    // Checks against the shape of the untouched r, so r must stay as it is: dropping a duel from x
    // then leaves 6 where the shape has 7. Resetting x from r between the groups keeps one cause
    // to a refusal.
    const auto refused = [&](Results bad) { return !results_code(bad, shape(r)); };
    Results x = r;
    x.name = std::string(results_name_limit + 1, 'a');
    EXPECT_TRUE(refused(x));
    x.name = "Ala\nMa Kota";
    EXPECT_TRUE(refused(x));
    // 0xC5 opens a two-byte UTF-8 sequence that never gets its second byte, so the name is not
    // valid text.
    x.name = "Ala\xC5";
    EXPECT_TRUE(refused(x));
    // The explicit length keeps the zero byte and the letter after it; built from the bare literal
    // the string would end at "A" and be a fine name.
    x.name = std::string("A\0a", 3);
    EXPECT_TRUE(refused(x));
    x = r;
    x.day = 1u << 17;
    EXPECT_TRUE(refused(x));
    x = r;
    x.questions[1] = {true, 0};
    EXPECT_TRUE(refused(x));
    x = r;
    x.duels.pop_back();
    EXPECT_TRUE(refused(x));
    x = r;
    // The longest allowed name passes through the same helper, which shows that the first refusal
    // came from the one extra character.
    x.name = std::string(results_name_limit, 'a');
    EXPECT_FALSE(refused(x));
}

TEST(ResultsCode, AnyTextIsRefusedWithAReason) {
    const ResultsShape s = shape(example_results());
    // The 64 MiB rows hold the reader to giving a reason for input of any length. Since '2' is
    // worth 0, a row of fifteen passes both sums and gets as far as the story, while a final '3'
    // puts the plain sum off by 1.
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {"", "not_a_code"},
        {"hello", "not_a_code"},
        {"2345-6789", "not_a_code"},
        {"Kod: 22222-22222-22", "not_a_code"},
        {std::string(64u << 20, '2'), "not_a_code"},
        {std::string(64u << 20, '\0'), "not_a_code"},
        {"22222-2222\xC5\x81-22222", "not_a_code"},
        {"22222-22O22-22222", "wrong_character"},
        {"22222-22222-22222", "other_story"},  // checks out, all zeros
        {"22222-22222-22223", "mistyped"},
    };
    for (const auto& c : cases) EXPECT_STREQ(why(read_results_code(c.text, s).why), c.expected) << c.text.substr(0, 40);
    // The place is an offset into the text as given, dashes included: the 'O' is the eighth symbol
    // but stands at index 8.
    EXPECT_EQ(read_results_code("22222-22O22-22222", s).at, 8u);
}

TEST(ResultsCode, EveryCodeInAPastedTextIsFound) {
    const std::string a = code_of(example_results("Ala"));
    const std::string b = code_of(example_results("Bartek"));
    std::string small_blanks;
    for (char c : b) small_blanks += c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string wrapped = a;
    // Breaks the line just after a dash, as a mail program might. The code must have a dash at
    // index 20 or later, or the break would land at the very front.
    wrapped.insert(wrapped.find('-', 20) + 1, "\r\n");
    const std::string text = "[10:02] Ala: mój kod " + a + ", dzięki!\n" + "Bartek wrote on 2026-12-18 14:05:\n> " +
                             small_blanks + "\n" + "\"Cezary\";\"" + symbols_of(a) + "\";\"2026-12-18\"\n" +
                             "tel. +48 600 700 800, ticket 4221-7, words HELLO THERE WORLD 2 apples\n" +
                             "wrapped: " + wrapped + "\n" + "typo: " + a.substr(0, 7) + "O" + a.substr(8) + ".";
    const std::vector<CodeSpan> found = find_results_codes(text);
    std::vector<std::string> got;
    for (const CodeSpan& f : found) got.push_back(text.substr(f.offset, f.length));
    const std::string typo = a.substr(0, 7) + "O" + a.substr(8);
    // Spans come in the order of the text and leave out the quotes, the full stop, the times and
    // the phone number around them. The wrapped code keeps its line break inside the span, and the
    // mistyped one is still found, so that its reader can be told what is wrong.
    EXPECT_EQ(got, (std::vector<std::string>{a, small_blanks, symbols_of(a), wrapped, typo}));
    for (const std::string& g : got) {
        // The shape is taken from nameless results and still fits codes for Ala and Bartek,
        // because the name plays no part in it.
        const CodeReading reading = read_results_code(g, shape(example_results()));
        if (g == typo)
            EXPECT_STREQ(why(reading.why), "wrong_character");
        else
            EXPECT_STREQ(why(reading.why), "read") << g;
    }
    // A long unbroken run counts as one candidate rather than many, and the trailing dash adds
    // none; dashes without symbols, below, are no candidate at all.
    EXPECT_TRUE(find_results_codes(std::string(1 << 20, '2') + "-").size() == 1);
    EXPECT_TRUE(find_results_codes(std::string(64u << 20, '-')).empty());
}

}  // namespace
}  // namespace szkolne
