// Matching a typed line against a question's accepted answers: text in, verdict out.
//
// One rule for the terminal, the page, the playthroughs and the tests. A
// question accepts words (any number of spellings), a number (with a
// tolerance), or one of its numbered options.
//
// How a typed line is read, whatever the question:
// - The answer is the whole line, blanks inside it included. A line of more
//   than answer_limit characters is refused as too long (never cut, so a
//   long line can never become a right answer). Invalid UTF-8 is never right.
// - Blanks at either end do not count, a run of blanks inside counts as one
//   space (tab, no-break and the other Unicode spaces are blanks too), and
//   one final full stop does not count ("Wisła." is "Wisła").
// - What is left empty is no answer at all (the caller waits, as everywhere).
//
// Words, by default, also fold:
// - case, in every script the tables below know it for: Latin (with Latin
//   Extended and Vietnamese), Greek, Cyrillic, Armenian, Georgian, fullwidth
//   Latin ("WROCŁAW" is "wrocław", "КИЇВ" is "київ");
// - diacritics: a letter with a mark is its plain letter (ł is l, ą is a,
//   ø is o, é is e; ß, æ, œ, þ are ss, ae, oe, th), in Cyrillic (й is и,
//   ё is е, ї is і, ў is у, ґ is г) and Greek (ά is α, ϊ is ι), and separate
//   combining marks (a stress mark over a Russian vowel) are dropped.
// Two strict modes, one for each of these, may be asked together:
// - case_matters: "Wrocław" is not "wrocław"; diacritics still fold, so
//   "Wroclaw" is right.
// - letters_matter (a spelling test): every letter as written, marks
//   included, so "Wroclaw" and "Wrocław" differ; case still folds unless
//   case_matters too. A letter written with a separate combining mark is then
//   not the same as the one-character letter (keyboards type the latter).
//
// Typing in ASCII. A pupil whose screen shows only ASCII types plain letters:
// - Latin answers: with diacritics folded, "wroclaw" is the answer already.
//   On such a screen (Screen::ascii) even a spelling test compares the
//   answers' plain letters: the pupil cannot type ł, so only the letters
//   ASCII has can be tested ("rzeka" is still not "zeka").
// - Cyrillic and Greek answers: a typed line that is all ASCII is also
//   compared with the answer spelt in Latin letters, by one fixed scheme:
//   Ukrainian (an answer with і, ї, є or ґ: г h, и y, і/ї i, й i, є ie,
//   ю iu, я ia, and at the start of a word є ye, ї yi, й y, ю yu, я ya; so
//   "Київ" is "Kyiv"), otherwise Russian (и i, й y, ы y, э e, ё e, ю yu,
//   я ya, ъ and ь nothing), both with ж zh, х kh, ц ts, ч ch, ш sh, щ shch;
//   Serbian and Macedonian letters as dj, j, lj, nj, c, dz, g, k. Greek:
//   η and ι as i, υ as y (ου as ou), β v, θ th, ξ x, φ f, χ ch, ψ ps, ω o.
//   Any other spelling the class would type goes in as one more accepted
//   spelling; typable_in_ascii() tells when an answer has none.
//   This holds unless letters_matter on a screen that shows the script.
//
// Numbers: an optional sign, digits with blanks between groups of three
// ("1 000 000"), and one decimal comma or point ("3,14" is "3.14"; so
// "1,000" is one, not a thousand). Arithmetic is exact in decimal: "3.14
// within 0.01" accepts 3.13 and 3.15 and nothing beyond them.
// Options: the option's number, a whole number from 1 to the count of
// options (blanks and a final full stop as for any answer; "2,0" is 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace szkolne {

// The longest answer a pupil may type, in characters; longer is refused.
inline constexpr std::size_t answer_limit = 256;

enum class Verdict {
    right,
    wrong,
    empty,        // nothing but blanks (and perhaps a full stop): no answer
    too_long,     // more than answer_limit characters
    not_a_number  // a number or an option was asked, and the line is none
};

struct Strictness {
    bool case_matters = false;
    bool letters_matter = false;
    bool operator==(const Strictness&) const = default;
};

// What the pupil's screen can show, hence type.
enum class Screen { any, ascii };

// A decimal number, exactly: (-1)^negative * digits * 10^-scale, kept
// without leading zeros in `digits` and without trailing zeros in the
// fraction (zero is "" and never negative), so equal numbers are equal.
struct Decimal {
    bool negative = false;
    std::string digits;
    std::size_t scale = 0;
    bool operator==(const Decimal&) const = default;
};

// The number a text holds, read as a pupil's number is (blanks at the ends,
// a final full stop, thousands blanks, a decimal comma or point), or nothing.
std::optional<Decimal> read_decimal(std::string_view text);
// -1, 0 or 1 as a is below, equal to or above b.
int compare(const Decimal& a, const Decimal& b);
// a - b, exactly.
Decimal subtract(const Decimal& a, const Decimal& b);

// A number accepted, and how far from it still counts (not negative; the
// edges count).
struct NumberAnswer {
    Decimal value;
    Decimal within;
    bool operator==(const NumberAnswer&) const = default;
};

// The line as matching sees it: folded under `strict`, blanks and the final
// full stop settled; nothing for invalid UTF-8.
std::optional<std::string> answer_key(std::string_view text, Strictness strict);
// The same, spelt in ASCII as far as the tables go (diacritics folded,
// Cyrillic and Greek in Latin letters, case kept when it matters).
std::optional<std::string> ascii_key(std::string_view text, Strictness strict);
// An accepted answer a pupil can type on a screen that shows only ASCII.
bool typable_in_ascii(std::string_view answer);

// Two accepted answers (their indexes, first < second) that match alike
// under the question's rules, so one of them is needless.
using Alike = std::pair<std::size_t, std::size_t>;

// A question's accepted answers, folded once so that each line typed costs
// only its own length (and a search in the answers' order).
class Answers {
public:
    // Spellings that are invalid UTF-8 never match.
    static Answers words(const std::vector<std::string>& spellings, Strictness strict = {});
    static Answers numbers(std::vector<NumberAnswer> accepted);
    // Options are numbered from 1; `right` lists those that are right.
    static Answers options(std::size_t count, std::vector<std::size_t> right);

    Verdict judge(std::string_view typed, Screen screen = Screen::any) const;

    // Every pair of accepted answers that match alike: words with the same
    // key, numbers of which one accepts all the other does, an option named
    // twice.
    std::vector<Alike> alike() const;

private:
    enum class Kind { words, numbers, options };
    struct Keyed {
        std::string key;
        std::size_t index;
    };
    Kind kind_ = Kind::words;
    Strictness strict_;
    std::vector<Keyed> keys_;   // sorted by key
    std::vector<Keyed> ascii_;  // the same, spelt in ASCII, sorted
    std::vector<NumberAnswer> numbers_;
    std::size_t options_ = 0;
    std::vector<std::size_t> right_;

    static bool has(const std::vector<Keyed>& keys, std::string_view key);
};

}  // namespace szkolne
