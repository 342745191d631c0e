// Matching typed answers: the folding tables, exact decimals, and the verdict.
#include "story/answer.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "console/text.hpp"

namespace szkolne {

namespace {

// ---- characters -------------------------------------------------------------

bool blank(char32_t c) {
    // Besides the ASCII blanks these are the no-break space and the wider and thinner Unicode
    // spaces, so text pasted with them folds to the same key as text typed with the space bar.
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Marks that follow their base letter as characters of their own. fold() drops them unless the
// spelling is exact, so "e" followed by U+0301 gives the same key as the single character U+00E9.
bool combining(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// ---- case -------------------------------------------------------------------

// Capitals lo..hi and their small letters: each one `delta` on, or, where
// capital and small letter alternate, the capital at lo, lo+2... and its small
// letter just after it.
struct CaseRange {
    // Both ends are included; a lone letter has lo == hi.
    char32_t lo, hi;
    // Signed, as some small letters lie below their capital: 0x178 - 121 = 0xFF. Not read when
    // `alternate` is set.
    std::int32_t delta;
    bool alternate;
};
// Must stay sorted by `lo` and free of overlaps, since small_letter() looks only at the last range
// that starts at or before the character. An alternating range must start on a capital, which is
// why 0x139 (odd) begins a new one after 0x132..0x137 (even).
constexpr CaseRange case_ranges[] = {
    {0x41, 0x5A, 32, false},        {0xC0, 0xD6, 32, false},        {0xD8, 0xDE, 32, false},
    {0x100, 0x12F, 1, true},        {0x130, 0x130, -199, false},    {0x132, 0x137, 1, true},
    {0x139, 0x148, 1, true},        {0x14A, 0x177, 1, true},        {0x178, 0x178, -121, false},
    {0x179, 0x17E, 1, true},        {0x17F, 0x17F, -268, false},    {0x181, 0x181, 210, false},
    {0x182, 0x185, 1, true},        {0x186, 0x186, 206, false},     {0x187, 0x188, 1, true},
    {0x189, 0x18A, 205, false},     {0x18B, 0x18C, 1, true},        {0x18E, 0x18E, 79, false},
    {0x18F, 0x18F, 202, false},     {0x190, 0x190, 203, false},     {0x191, 0x192, 1, true},
    {0x193, 0x193, 205, false},     {0x194, 0x194, 207, false},     {0x196, 0x196, 211, false},
    {0x197, 0x197, 209, false},     {0x198, 0x199, 1, true},        {0x19C, 0x19C, 211, false},
    {0x19D, 0x19D, 213, false},     {0x19F, 0x19F, 214, false},     {0x1A0, 0x1A5, 1, true},
    {0x1A7, 0x1A8, 1, true},        {0x1A9, 0x1A9, 218, false},     {0x1AC, 0x1AD, 1, true},
    {0x1AE, 0x1AE, 218, false},     {0x1AF, 0x1B0, 1, true},        {0x1B1, 0x1B2, 217, false},
    {0x1B3, 0x1B6, 1, true},        {0x1B7, 0x1B7, 219, false},     {0x1B8, 0x1B9, 1, true},
    {0x1BC, 0x1BD, 1, true},        {0x1C4, 0x1C4, 2, false},       {0x1C5, 0x1C5, 1, false},
    {0x1C7, 0x1C7, 2, false},       {0x1C8, 0x1C8, 1, false},       {0x1CA, 0x1CA, 2, false},
    {0x1CB, 0x1CB, 1, false},       {0x1CD, 0x1DC, 1, true},        {0x1DE, 0x1EF, 1, true},
    {0x1F1, 0x1F1, 2, false},       {0x1F2, 0x1F2, 1, false},       {0x1F4, 0x1F5, 1, true},
    {0x1F8, 0x21F, 1, true},        {0x222, 0x233, 1, true},        {0x246, 0x24F, 1, true},
    {0x386, 0x386, 38, false},      {0x388, 0x38A, 37, false},      {0x38C, 0x38C, 64, false},
    {0x38E, 0x38F, 63, false},      {0x391, 0x3A1, 32, false},      {0x3A3, 0x3AB, 32, false},
    {0x3C2, 0x3C2, 1, false},       {0x3D8, 0x3EF, 1, true},        {0x400, 0x40F, 80, false},
    {0x410, 0x42F, 32, false},      {0x460, 0x481, 1, true},        {0x48A, 0x4BF, 1, true},
    {0x4C0, 0x4C0, 15, false},      {0x4C1, 0x4CE, 1, true},        {0x4D0, 0x52F, 1, true},
    {0x531, 0x556, 48, false},      {0x10A0, 0x10C5, 7264, false},  {0x1C90, 0x1CBA, -3008, false},
    {0x1CBD, 0x1CBF, -3008, false}, {0x1E00, 0x1E95, 1, true},      {0x1E9E, 0x1E9E, -7615, false},
    {0x1EA0, 0x1EFF, 1, true},      {0x2126, 0x2126, -7517, false}, {0x212A, 0x212A, -8383, false},
    {0x212B, 0x212B, -8262, false}, {0xFF21, 0xFF3A, 32, false},
};

// One character in, one out: a character with no small letter in the table, or already small,
// comes back unchanged.
char32_t small_letter(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    // upper_bound finds the first range that starts after c, so the only one that can hold c is
    // the one before it. When there is none before it, c lies below the whole table.
    const auto* r = std::upper_bound(std::begin(case_ranges), std::end(case_ranges), c,
                                     [](char32_t x, const CaseRange& range) { return x < range.lo; });
    if (r == std::begin(case_ranges)) return c;
    --r;
    // c fell in a gap between two ranges.
    if (c > r->hi) return c;
    // An even distance from `lo` is a capital. In 0x139..0x148, 0x141 is 8 on and becomes 0x142,
    // while 0x142 is 9 on and stays.
    if (r->alternate) return (c - r->lo) % 2 == 0 ? c + 1 : c;
    // Worked out in signed numbers because of the negative deltas: 0x1E9E - 7615 = 0xDF.
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + r->delta);
}

// ---- diacritics ---------------------------------------------------------------

// Latin letters with marks, by their plain letter: `count` characters from
// `first` are all `capital`, or, with a `small` letter given, capital and
// small letter in turn.
struct LatinRun {
    char32_t first;
    std::uint8_t count;
    // With `small` at 0, `capital` is the plain letter of the whole run, and may itself be a small
    // one, as in the run at 0xE0.
    char capital, small;
};
// Sorted by `first` without overlaps for the binary search in plain_latin(). Gaps are allowed: a
// character in one is either in latin_pairs or has no plain Latin letter here.
constexpr LatinRun latin_runs[] = {
    {0xC0, 6, 'A', 0},      {0xC7, 1, 'C', 0},      {0xC8, 4, 'E', 0},      {0xCC, 4, 'I', 0},
    {0xD0, 1, 'D', 0},      {0xD1, 1, 'N', 0},      {0xD2, 5, 'O', 0},      {0xD8, 1, 'O', 0},
    {0xD9, 4, 'U', 0},      {0xDD, 1, 'Y', 0},      {0xE0, 6, 'a', 0},      {0xE7, 1, 'c', 0},
    {0xE8, 4, 'e', 0},      {0xEC, 4, 'i', 0},      {0xF0, 1, 'd', 0},      {0xF1, 1, 'n', 0},
    {0xF2, 5, 'o', 0},      {0xF8, 1, 'o', 0},      {0xF9, 4, 'u', 0},      {0xFD, 1, 'y', 0},
    {0xFF, 1, 'y', 0},      {0x100, 6, 'A', 'a'},   {0x106, 8, 'C', 'c'},   {0x10E, 4, 'D', 'd'},
    {0x112, 10, 'E', 'e'},  {0x11C, 8, 'G', 'g'},   {0x124, 4, 'H', 'h'},   {0x128, 10, 'I', 'i'},
    {0x134, 2, 'J', 'j'},   {0x136, 2, 'K', 'k'},   {0x138, 1, 'k', 0},     {0x139, 10, 'L', 'l'},
    {0x143, 6, 'N', 'n'},   {0x149, 1, 'n', 0},     {0x14A, 2, 'N', 'n'},   {0x14C, 6, 'O', 'o'},
    {0x154, 6, 'R', 'r'},   {0x15A, 8, 'S', 's'},   {0x162, 6, 'T', 't'},   {0x168, 12, 'U', 'u'},
    {0x174, 2, 'W', 'w'},   {0x176, 2, 'Y', 'y'},   {0x178, 1, 'Y', 0},     {0x179, 6, 'Z', 'z'},
    {0x17F, 1, 's', 0},     {0x180, 1, 'b', 0},     {0x181, 1, 'B', 0},     {0x187, 2, 'C', 'c'},
    {0x189, 2, 'D', 0},     {0x191, 2, 'F', 'f'},   {0x193, 1, 'G', 0},     {0x197, 1, 'I', 0},
    {0x198, 2, 'K', 'k'},   {0x19A, 1, 'l', 0},     {0x19D, 1, 'N', 0},     {0x19E, 1, 'n', 0},
    {0x19F, 1, 'O', 0},     {0x1A0, 2, 'O', 'o'},   {0x1A4, 2, 'P', 'p'},   {0x1AB, 1, 't', 0},
    {0x1AC, 2, 'T', 't'},   {0x1AE, 1, 'T', 0},     {0x1AF, 2, 'U', 'u'},   {0x1B2, 1, 'V', 0},
    {0x1B3, 2, 'Y', 'y'},   {0x1B5, 2, 'Z', 'z'},   {0x1CD, 2, 'A', 'a'},   {0x1CF, 2, 'I', 'i'},
    {0x1D1, 2, 'O', 'o'},   {0x1D3, 10, 'U', 'u'},  {0x1DE, 4, 'A', 'a'},   {0x1E4, 4, 'G', 'g'},
    {0x1E8, 2, 'K', 'k'},   {0x1EA, 4, 'O', 'o'},   {0x1F0, 1, 'j', 0},     {0x1F4, 2, 'G', 'g'},
    {0x1F8, 2, 'N', 'n'},   {0x1FA, 2, 'A', 'a'},   {0x1FE, 2, 'O', 'o'},   {0x200, 4, 'A', 'a'},
    {0x204, 4, 'E', 'e'},   {0x208, 4, 'I', 'i'},   {0x20C, 4, 'O', 'o'},   {0x210, 4, 'R', 'r'},
    {0x214, 4, 'U', 'u'},   {0x218, 2, 'S', 's'},   {0x21A, 2, 'T', 't'},   {0x21E, 2, 'H', 'h'},
    {0x226, 2, 'A', 'a'},   {0x228, 2, 'E', 'e'},   {0x22A, 6, 'O', 'o'},   {0x232, 2, 'Y', 'y'},
    {0x253, 1, 'b', 0},     {0x256, 2, 'd', 0},     {0x260, 1, 'g', 0},     {0x268, 1, 'i', 0},
    {0x272, 1, 'n', 0},     {0x275, 1, 'o', 0},     {0x288, 1, 't', 0},     {0x289, 1, 'u', 0},
    {0x28B, 1, 'v', 0},     {0x1E00, 2, 'A', 'a'},  {0x1E02, 6, 'B', 'b'},  {0x1E08, 2, 'C', 'c'},
    {0x1E0A, 10, 'D', 'd'}, {0x1E14, 10, 'E', 'e'}, {0x1E1E, 2, 'F', 'f'},  {0x1E20, 2, 'G', 'g'},
    {0x1E22, 10, 'H', 'h'}, {0x1E2C, 4, 'I', 'i'},  {0x1E30, 6, 'K', 'k'},  {0x1E36, 8, 'L', 'l'},
    {0x1E3E, 6, 'M', 'm'},  {0x1E44, 8, 'N', 'n'},  {0x1E4C, 8, 'O', 'o'},  {0x1E54, 4, 'P', 'p'},
    {0x1E58, 8, 'R', 'r'},  {0x1E60, 10, 'S', 's'}, {0x1E6A, 8, 'T', 't'},  {0x1E72, 10, 'U', 'u'},
    {0x1E7C, 4, 'V', 'v'},  {0x1E80, 10, 'W', 'w'}, {0x1E8A, 4, 'X', 'x'},  {0x1E8E, 2, 'Y', 'y'},
    {0x1E90, 6, 'Z', 'z'},  {0x1E96, 1, 'h', 0},    {0x1E97, 1, 't', 0},    {0x1E98, 1, 'w', 0},
    {0x1E99, 1, 'y', 0},    {0x1E9A, 1, 'a', 0},    {0x1E9B, 1, 's', 0},    {0x1EA0, 24, 'A', 'a'},
    {0x1EB8, 16, 'E', 'e'}, {0x1EC8, 4, 'I', 'i'},  {0x1ECC, 24, 'O', 'o'}, {0x1EE4, 14, 'U', 'u'},
    {0x1EF2, 8, 'Y', 'y'},
};

// The letters that are two plain letters.
struct LatinPair {
    char32_t letter;
    const char* plain;
};
// Sorted by `letter`, as plain_latin() searches it with lower_bound.
constexpr LatinPair latin_pairs[] = {
    {0xC6, "AE"},  {0xDE, "TH"},  {0xDF, "ss"},  {0xE6, "ae"},  {0xFE, "th"},   {0x132, "IJ"}, {0x133, "ij"},
    {0x152, "OE"}, {0x153, "oe"}, {0x1C4, "DZ"}, {0x1C5, "Dz"}, {0x1C6, "dz"},  {0x1C7, "LJ"}, {0x1C8, "Lj"},
    {0x1C9, "lj"}, {0x1CA, "NJ"}, {0x1CB, "Nj"}, {0x1CC, "nj"}, {0x1E2, "AE"},  {0x1E3, "ae"}, {0x1F1, "DZ"},
    {0x1F2, "Dz"}, {0x1F3, "dz"}, {0x1FC, "AE"}, {0x1FD, "ae"}, {0x1E9E, "SS"},
};

// The plain letters of a Latin letter with marks, or nullptr for any other character.
const char* plain_latin(char32_t c, char (&one)[2]) {
    // Pairs are looked up first and are plain string constants; only single letters need the
    // caller's buffer.
    const auto* p = std::lower_bound(std::begin(latin_pairs), std::end(latin_pairs), c,
                                     [](const LatinPair& pair, char32_t x) { return pair.letter < x; });
    if (p != std::end(latin_pairs) && p->letter == c) return p->plain;
    const auto* r = std::upper_bound(std::begin(latin_runs), std::end(latin_runs), c,
                                     [](char32_t x, const LatinRun& run) { return x < run.first; });
    if (r == std::begin(latin_runs)) return nullptr;
    --r;
    // The nearest run may end before c. Without this test a letter in a gap would take the plain
    // letter of the run before it.
    if (c >= r->first + r->count) return nullptr;
    // In an alternating run an odd distance means the small letter: 0x105 is 5 on from 0x100 and
    // gives 'a', 0x104 is 4 on and gives 'A'.
    one[0] = r->small != 0 && (c - r->first) % 2 == 1 ? r->small : r->capital;
    one[1] = 0;
    // The result points into the caller's `one`, so it is good only as long as that array is, and
    // until the next call that uses it.
    return one;
}

// Greek and Cyrillic letters with marks, and their plain letters.
constexpr std::array<std::pair<char32_t, char32_t>, 38> plain_letters = {{
    {0x386, 0x391}, {0x388, 0x395}, {0x389, 0x397}, {0x38A, 0x399}, {0x38C, 0x39F}, {0x38E, 0x3A5}, {0x38F, 0x3A9},
    {0x390, 0x3B9}, {0x3AA, 0x399}, {0x3AB, 0x3A5}, {0x3AC, 0x3B1}, {0x3AD, 0x3B5}, {0x3AE, 0x3B7}, {0x3AF, 0x3B9},
    {0x3B0, 0x3C5}, {0x3CA, 0x3B9}, {0x3CB, 0x3C5}, {0x3CC, 0x3BF}, {0x3CD, 0x3C5}, {0x3CE, 0x3C9}, {0x400, 0x415},
    {0x401, 0x415}, {0x403, 0x413}, {0x407, 0x406}, {0x40C, 0x41A}, {0x40D, 0x418}, {0x40E, 0x423}, {0x419, 0x418},
    {0x439, 0x438}, {0x450, 0x435}, {0x451, 0x435}, {0x453, 0x433}, {0x457, 0x456}, {0x45C, 0x43A}, {0x45D, 0x438},
    {0x45E, 0x443}, {0x490, 0x413}, {0x491, 0x433},
}};

// Takes the mark off but keeps the script: 0x451 becomes 0x435, still Cyrillic. Relies on
// plain_letters being sorted by its first member; other characters come back as they are.
char32_t plain_letter(char32_t c) {
    const auto* p =
        std::lower_bound(plain_letters.begin(), plain_letters.end(), c,
                         [](const std::pair<char32_t, char32_t>& pair, char32_t x) { return pair.first < x; });
    return p != plain_letters.end() && p->first == c ? p->second : c;
}

// ---- Latin letters for Cyrillic and Greek --------------------------------------

// а..я, then ѐ..џ.
constexpr const char* cyrillic_latin[48] = {
    "a", "b", "v",  "g", "d",  "e",  "zh", "z",  "i",  "y",    "k",  "l", "m", "n", "o",  "p",
    "r", "s", "t",  "u", "f",  "kh", "ts", "ch", "sh", "shch", "",   "y", "",  "e", "yu", "ya",
    "e", "e", "dj", "g", "ie", "dz", "i",  "i",  "j",  "lj",   "nj", "c", "k", "i", "u",  "dz",
};
// α..ω.
constexpr const char* greek_latin[25] = {"a", "v", "g", "d", "e", "z", "i", "th", "i", "k",  "l",  "m", "n",
                                         "x", "o", "p", "r", "s", "s", "t", "y",  "f", "ch", "ps", "o"};

// Expects a small letter, so fold() passes each character through small_letter() first. One of
// these four anywhere in the text switches all of it to the Ukrainian spelling.
bool ukrainian_letter(char32_t small) { return small == 0x456 || small == 0x457 || small == 0x454 || small == 0x491; }

// The Latin spelling of a small Cyrillic letter, or nullptr.
const char* cyrillic_in_latin(char32_t small, bool ukrainian, bool word_start) {
    // Only the letters whose spelling differs are listed; the rest fall through to the common
    // table. Some depend on their place: 0x454 is "ye" at the start of a word and "ie" inside it.
    if (ukrainian) {
        switch (small) {
            case 0x433: return "h";
            case 0x438: return "y";
            case 0x439: return word_start ? "y" : "i";
            case 0x454: return word_start ? "ye" : "ie";
            case 0x457: return word_start ? "yi" : "i";
            case 0x44E: return word_start ? "yu" : "iu";
            case 0x44F: return word_start ? "ya" : "ia";
            default: break;
        }
    }
    // The 48 entries of the table cover exactly 0x430..0x45F. The entries for 0x44A and 0x44C are
    // empty strings, not nullptr: those letters are known and leave nothing in the key.
    if (small >= 0x430 && small <= 0x45F) return cyrillic_latin[small - 0x430];
    // Lies outside the table's range, so it needs a line of its own.
    if (small == 0x491) return "g";
    return nullptr;
}

// ---- keys -------------------------------------------------------------------

enum class Spelling { exact, plain, ascii };

// Builds the key in one walk over the characters: blanks are trimmed and runs of them made one,
// case is folded unless it matters, then each character is spelt as `spelling` asks. "  Łódź "
// without case gives "lodz" in the plain spelling. Text that next_scalar() cannot read gives
// nullopt. Typed and accepted answers must both go through here with the same settings, or their
// keys do not compare.
std::optional<std::string> fold(std::string_view text, bool case_matters, Spelling spelling) {
    bool ukrainian = false;
    // A pass of its own, because the deciding letter may come after one that depends on it: in
    // "Київ" the third letter makes the second "y" instead of "i", for "kyiv".
    if (spelling == Spelling::ascii) {
        for (std::size_t i = 0; i < text.size();) {
            char32_t c;
            if (!next_scalar(text, i, c)) return std::nullopt;
            ukrainian = ukrainian || ukrainian_letter(small_letter(c));
        }
    }
    std::string out;
    out.reserve(text.size());
    // A blank is only noted here and written when another character follows, so a run becomes one
    // blank and the blanks at the end are never written.
    bool pending_blank = false;
    bool word_start = true;
    bool after_omicron = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t original;
        if (!next_scalar(text, i, original)) return std::nullopt;
        if (blank(original)) {
            // With nothing written yet the blank is a leading one and is forgotten.
            pending_blank = !out.empty();
            word_start = true;
            after_omicron = false;
            continue;
        }
        if (pending_blank) out += ' ';
        pending_blank = false;
        // The Cyrillic and Greek tables hold small letters only, so the small form is needed even
        // when case matters; `c` is the form that goes into the key.
        const char32_t small = small_letter(original);
        const char32_t c = case_matters ? original : small;
        // Exact spelling stops here: marks stay, and a letter with a separate combining mark is
        // not the same key as the single marked letter.
        if (spelling == Spelling::exact) {
            append_utf8(c, out);
            continue;
        }
        // Skipped before the flags below are touched, so a mark between two letters changes
        // neither the start of the word nor the memory of an omicron.
        if (combining(c)) continue;
        char one[2];
        // Looked up by `c`, not `small`, so that a capital keeps its case when case matters.
        // Unmarked ASCII letters are not in these tables and go on below.
        if (const char* latin = plain_latin(c, one)) {
            out += latin;
            word_start = after_omicron = false;
            continue;
        }
        if (spelling == Spelling::plain) {
            append_utf8(plain_letter(c), out);
            continue;
        }
        // Spelt in ASCII: Cyrillic and Greek in Latin letters, a capital as one.
        const char* latin = cyrillic_in_latin(small, ukrainian, word_start);
        // The accent comes off first, so that an accented vowel also lands in 0x3B1..0x3C9, the 25
        // letters that greek_latin covers.
        const char32_t greek = plain_letter(small);
        // Upsilon after omicron is "u", elsewhere "y": "που" gives "pou", "πυ" gives "py". The two
        // upsilons with a diaeresis, 0x3CB and 0x3B0, are read apart from the omicron and keep
        // "y".
        if (latin == nullptr && greek >= 0x3B1 && greek <= 0x3C9)
            latin =
                greek == 0x3C5 && after_omicron && small != 0x3CB && small != 0x3B0 ? "u" : greek_latin[greek - 0x3B1];
        after_omicron = greek == 0x3BF;
        if (latin == nullptr) {
            // An ASCII letter puts us inside a word. A digit, a hyphen or a letter of a script not
            // spelt here counts as a break, so the next Ukrainian letter takes its word-start
            // form.
            word_start = c >= 0x80 || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
            append_utf8(c, out);
            continue;
        }
        word_start = false;
        const std::size_t at = out.size();
        out += latin;
        // Only the first letter is raised: "Щ" gives "Shch" when case matters. The size test
        // covers the letters spelt as nothing, which leave no character at `at` to raise.
        if (c != small && at < out.size()) out[at] = static_cast<char>(out[at] - 'a' + 'A');
    }
    // Just one full stop is dropped, so "7." folds to "7" but "7.." to "7.". It goes before the
    // blanks are trimmed, so that "kot ." loses both and ends as "kot".
    if (!out.empty() && out.back() == '.') out.pop_back();
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool all_ascii(std::string_view s) {
    // The cast matters where char is signed: there bytes from 0x80 up are negative and would pass
    // as small. An empty string counts as ASCII.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// More characters than an answer may have (counted by the bytes that start one).
bool too_long(std::string_view typed) {
    // A UTF-8 character takes at most 4 bytes, so a text longer than this is over the limit
    // without counting.
    if (typed.size() > 4 * answer_limit) return true;
    std::size_t chars = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "ł" is two bytes and
    // one character.
    for (const char c : typed) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return chars > answer_limit;
}

// ---- decimals ---------------------------------------------------------------

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives each value one form, which the comparisons below rely on: no leading zeros, no trailing
// zeros after the point, and no digits at all for zero. "00750" with scale 2 (007.50) becomes "75"
// with scale 1.
Decimal normal(bool negative, std::string digits, std::size_t scale) {
    // Stops at the point, so the zeros of 100 stay.
    while (scale > 0 && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    // Leading zeros go without a change of scale, which may then exceed the number of digits: 0.05
    // is "5" with scale 2.
    const std::size_t lead = digits.find_first_not_of('0');
    digits.erase(0, lead == std::string::npos ? digits.size() : lead);
    // Zero loses whatever sign and scale it came with, so "-0" and "0,00" are the same number.
    if (digits.empty()) return {};
    return {negative, std::move(digits), scale};
}

// The digits of |d| with `scale` digits after the point (scale >= d.scale).
std::string scaled(const Decimal& d, std::size_t scale) {
    // Zero stays empty instead of becoming a row of zeros, which compare_digits() would take for a
    // longer and so larger number. 1.5 at scale 3 is "1500".
    return d.digits.empty() ? std::string() : d.digits + std::string(scale - d.scale, '0');
}

// -1, 0, 1 for two strings of digits of no leading zeros.
int compare_digits(const std::string& a, const std::string& b) {
    // With no leading zeros the longer string is the larger number; at equal length the order of
    // the characters is the order of the values.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compare_magnitude(const Decimal& a, const Decimal& b) {
    // Brought to one scale, the digits compare as whole numbers: 1.5 against 1.25 is "150" against
    // "125". Signs are left to the caller.
    const std::size_t scale = std::max(a.scale, b.scale);
    return compare_digits(scaled(a, scale), scaled(b, scale));
}

// a + b and a - b (a >= b) for strings of digits.
std::string add_digits(const std::string& a, const std::string& b) {
    std::string out;
    int carry = 0;
    // Runs from the last digit, building the sum backwards; a carry left at the end gets a turn of
    // its own, as in 95 + 7 = 102.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int d = carry;
        if (i < a.size()) d += a[a.size() - 1 - i] - '0';
        if (i < b.size()) d += b[b.size() - 1 - i] - '0';
        out += static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    std::reverse(out.begin(), out.end());
    return out;
}
std::string subtract_digits(const std::string& a, const std::string& b) {
    std::string out;
    int borrow = 0;
    // Needs a >= b, or the last borrow would be lost. The result keeps a's length, so it may have
    // leading zeros (102 - 95 gives "007"), which normal() takes off.
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = a[a.size() - 1 - i] - '0' - borrow;
        if (i < b.size()) d -= b[b.size() - 1 - i] - '0';
        borrow = d < 0;
        // d is at least -10 (0 - 1 - 9), so adding 10 keeps the remainder from being negative.
        out += static_cast<char>('0' + (d + 10) % 10);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

Decimal add(const Decimal& a, const Decimal& b) {
    const std::size_t scale = std::max(a.scale, b.scale);
    // Called with scale 0, normal() strips leading zeros only, which makes the two fit for
    // compare_digits().
    std::string x = normal(false, scaled(a, scale), 0).digits, y = normal(false, scaled(b, scale), 0).digits;
    if (a.negative == b.negative) return normal(a.negative, add_digits(x, y), scale);
    // Signs differ: the smaller magnitude is taken from the larger, whose sign the result gets.
    // 2.5 + (-3) is "25" and "30" at scale 1, so "05", that is -0.5.
    if (compare_digits(x, y) >= 0) return normal(a.negative, subtract_digits(x, y), scale);
    return normal(b.negative, subtract_digits(y, x), scale);
}

Decimal negated(Decimal d) {
    // Zero must stay without a sign: compare() looks at the signs first and would put -0 below 0.
    if (!d.digits.empty()) d.negative = !d.negative;
    return d;
}

// The number of a key (folded, blanks settled), as a pupil writes one.
std::optional<Decimal> number_of(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    } else if (s.substr(0, 3) == "\xE2\x88\x92") {  // the minus sign
        negative = true;
        s.remove_prefix(3);
    }
    std::string digits;
    // `group` counts the digits since the last blank. The first group may have one to three, later
    // ones exactly three: "12 500" is 12500, "1234 567" stops at the blank and is refused below.
    // fold() has already made every kind of blank a single space.
    std::size_t i = 0, group = 0;
    bool grouped = false;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i])) {
            digits += s[i];
            ++group;
        } else if (s[i] == ' ' && group > 0 && (grouped ? group == 3 : group <= 3) && i + 1 < s.size() &&
                   is_digit(s[i + 1])) {
            grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    // The loop checks a group only when a blank follows it, so the last one is checked here: "1
    // 50" is no number.
    if (grouped && group != 3) return std::nullopt;
    const std::size_t whole = digits.size();
    // Point and comma both mark decimals and never thousands: "1,500" is 1.5. Digits before the
    // mark are not required, so ",5" is 0.5.
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        // A separator with no digit after it is no number ("7." has lost its
        // full stop already, so "7.." is not seven).
        if (i + 1 == s.size() || !is_digit(s[i + 1])) return std::nullopt;
        for (++i; i < s.size() && is_digit(s[i]); ++i) digits += s[i];
    }
    // Anything left over, such as the unit in "5 kg", makes it no number, and so does a sign
    // alone.
    if (i != s.size() || digits.empty()) return std::nullopt;
    return normal(negative, digits, digits.size() - whole);
}

}  // namespace

std::optional<std::string> answer_key(std::string_view text, Strictness strict) {
    return fold(text, strict.case_matters, strict.letters_matter ? Spelling::exact : Spelling::plain);
}

// strict.letters_matter plays no part here: the ASCII spelling takes marks off in either case.
std::optional<std::string> ascii_key(std::string_view text, Strictness strict) {
    return fold(text, strict.case_matters, Spelling::ascii);
}

bool typable_in_ascii(std::string_view answer) {
    // A character with no Latin spelling is kept as it is, so the key stays ASCII only if every
    // character could be spelt. "łoś" can be typed as "los".
    const auto key = ascii_key(answer, {});
    return key && all_ascii(*key);
}

std::optional<Decimal> read_decimal(std::string_view text) {
    // Takes the same way as judge() does with a typed number, so both read the same notation.
    const auto key = answer_key(text, {});
    if (!key) return std::nullopt;
    return number_of(*key);
}

int compare(const Decimal& a, const Decimal& b) {
    // Right only because zero has no sign. For two negatives the order of the magnitudes is turned
    // round: -2 is above -3.
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    const int m = compare_magnitude(a, b);
    return a.negative ? -m : m;
}

Decimal subtract(const Decimal& a, const Decimal& b) { return add(a, negated(b)); }

// ---- answers ------------------------------------------------------------------

Answers Answers::words(const std::vector<std::string>& spellings, Strictness strict) {
    Answers a;
    a.kind_ = Kind::words;
    a.strict_ = strict;
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        // A spelling that cannot be read gets no key and can never match; `i` still counts it, so
        // the indices remain positions in the caller's list.
        if (auto key = answer_key(spellings[i], strict)) a.keys_.push_back({std::move(*key), i});
        if (auto key = ascii_key(spellings[i], strict)) a.ascii_.push_back({std::move(*key), i});
    }
    const auto by_key = [](const Keyed& x, const Keyed& y) {
        // has() needs the order by key. The index settles ties, so that in alike() the earliest of
        // several equal spellings leads its run.
        return x.key < y.key || (x.key == y.key && x.index < y.index);
    };
    std::sort(a.keys_.begin(), a.keys_.end(), by_key);
    std::sort(a.ascii_.begin(), a.ascii_.end(), by_key);
    return a;
}

Answers Answers::numbers(std::vector<NumberAnswer> accepted) {
    Answers a;
    a.kind_ = Kind::numbers;
    a.numbers_ = std::move(accepted);
    return a;
}

Answers Answers::options(std::size_t count, std::vector<std::size_t> right) {
    Answers a;
    a.kind_ = Kind::options;
    a.options_ = count;
    // Options are numbered from 1, as the player types them.
    a.right_ = std::move(right);
    return a;
}

bool Answers::has(const std::vector<Keyed>& keys, std::string_view key) {
    // Works only on a list sorted by key, as words() leaves both of its lists.
    const auto it =
        std::lower_bound(keys.begin(), keys.end(), key, [](const Keyed& k, std::string_view x) { return k.key < x; });
    return it != keys.end() && it->key == key;
}

Verdict Answers::judge(std::string_view typed, Screen screen) const {
    // Comes first, so that no more than the allowed length is ever folded or read as a number.
    if (too_long(typed)) return Verdict::too_long;
    if (kind_ != Kind::words) {
        const auto key = answer_key(typed, {});
        if (!key) return Verdict::not_a_number;
        if (key->empty()) return Verdict::empty;
        const auto number = number_of(*key);
        if (!number) return Verdict::not_a_number;
        if (kind_ == Kind::numbers) {
            for (const NumberAnswer& n : numbers_) {
                // Right when the distance from the value is at most `within`, edges included. The
                // decimals are exact, so 0.3 against 0.25 within 0.05 is right, with no rounding
                // to push it out.
                Decimal off = subtract(*number, n.value);
                off.negative = false;
                if (compare(off, n.within) <= 0) return Verdict::right;
            }
            return Verdict::wrong;
        }
        // An option: a whole number from 1 to the count.
        if (number->negative || number->scale != 0 || number->digits.empty() || number->digits.size() > 9)
            return Verdict::not_a_number;
        // At most 9 digits: they fit, read by hand (the page's wasm carries no std::stoul).
        std::size_t option = 0;
        for (const char d : number->digits) option = option * 10 + static_cast<std::size_t>(d - '0');
        // An option beyond the count gets the same verdict as something that is no number, not
        // "wrong". Zero was turned away above, as it has no digits.
        if (option > options_) return Verdict::not_a_number;
        return std::find(right_.begin(), right_.end(), option) != right_.end() ? Verdict::right : Verdict::wrong;
    }
    // Folded with the strictness the accepted keys were made with; another one would give keys
    // that never meet.
    const auto key = answer_key(typed, strict_);
    if (!key) return Verdict::wrong;
    if (key->empty()) return Verdict::empty;
    if (screen == Screen::any && has(keys_, *key)) return Verdict::right;
    // A second chance by the ASCII spelling: on an ASCII screen for every answer, elsewhere only
    // if letters do not matter and the answer was typed wholly in ASCII. So "kyiv" is right for
    // "Київ", but an answer in another script must match by its own key.
    if (screen == Screen::ascii || (!strict_.letters_matter && all_ascii(*key))) {
        const auto plain = ascii_key(typed, strict_);
        if (plain && has(ascii_, *plain)) return Verdict::right;
    }
    return Verdict::wrong;
}

namespace {
// Calls `repeat` with the first of each run of equal keys in a sorted list and each other one of the run.
template <class List, class Key, class Repeat>
void each_repeat(const List& sorted, Key key, Repeat repeat) {
    // `first` stays at the start of the run: three equal keys give (0, 1) and (0, 2), not (1, 2).
    // A list of none or one gives no call.
    for (std::size_t i = 1, first = 0; i < sorted.size(); ++i) {
        if (key(sorted[i]) != key(sorted[first]))
            first = i;
        else
            repeat(sorted[first], sorted[i]);
    }
}
}  // namespace

std::vector<Alike> Answers::alike() const {
    std::vector<Alike> found;
    // The lower position goes first, whichever way the walk met the two.
    const auto pair = [&](std::size_t x, std::size_t y) { found.emplace_back(std::min(x, y), std::max(x, y)); };
    switch (kind_) {
        case Kind::words:
            // Compares the ordinary keys only; spellings that meet just in their ASCII form are
            // not reported.
            each_repeat(
                keys_, [](const Keyed& k) { return std::string_view(k.key); },
                [&](const Keyed& first, const Keyed& again) { pair(first.index, again.index); });
            break;
        case Kind::numbers: {
            // Each range that lies within an earlier one, taken from the lowest edge up.
            struct Range {
                Decimal lo, hi;
                std::size_t index;
            };
            std::vector<Range> ranges;
            for (std::size_t i = 0; i < numbers_.size(); ++i) {
                Decimal within = numbers_[i].within;
                // A tolerance is taken by its size, so that lo never lies above hi.
                within.negative = false;
                ranges.push_back({subtract(numbers_[i].value, within), add(numbers_[i].value, within), i});
            }
            // From the same lower edge the wider range comes first, so a range always follows one
            // that contains it; equal ranges go by position.
            std::sort(ranges.begin(), ranges.end(), [](const Range& x, const Range& y) {
                const int lo = compare(x.lo, y.lo);
                if (lo != 0) return lo < 0;
                const int hi = compare(x.hi, y.hi);
                return hi != 0 ? hi > 0 : x.index < y.index;
            });
            std::size_t widest = 0;
            for (std::size_t i = 1; i < ranges.size(); ++i) {
                // The lower edges only rise, so the upper edge alone decides. After 3..7, the
                // range 5.5..6.5 lies within and is paired, while 7..9 reaches further and becomes
                // the widest. Ranges that merely overlap are not reported.
                if (compare(ranges[i].hi, ranges[widest].hi) <= 0)
                    pair(ranges[widest].index, ranges[i].index);
                else
                    widest = i;
            }
            break;
        }
        case Kind::options: {
            std::vector<std::pair<std::size_t, std::size_t>> named;  // option, index
            for (std::size_t i = 0; i < right_.size(); ++i) named.emplace_back(right_[i], i);
            // Pairs sort by option and then by position, so each run starts with the earliest
            // mention of its option.
            std::sort(named.begin(), named.end());
            each_repeat(
                named, [](const auto& n) { return n.first; },
                [&](const auto& first, const auto& again) { pair(first.second, again.second); });
            break;
        }
    }
    // The walks above go by key, edge or option; this puts the pairs in order of the caller's
    // positions.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace szkolne
