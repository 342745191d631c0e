// The reader's checks: each `*words` line as it comes, and the story as a whole once every line is read.
#include <algorithm>

#include "console/input_reader.hpp"

#include "story/story_reader.hpp"

namespace szkolne {

namespace {

// The compass words, which the player types to walk.
constexpr std::array<Word, 4> compass{Word::north, Word::south, Word::east, Word::west};
// Picks out the four words that word() also passes to typable() and that check_compass() compares
// with one another.
bool is_compass(Word w) { return std::find(compass.begin(), compass.end(), w) != compass.end(); }

// A word's placeholders as a message lists them: "{x}, {y}".
std::string listed(std::string_view placeholders) {
    std::string out;
    // Names stand one blank apart, so "x y" gives "{x}" in the first round and ", {y}" in the
    // second. An empty list gives an empty string.
    while (!placeholders.empty()) {
        const std::size_t blank = placeholders.find(' ');
        out += (out.empty() ? "{" : ", {") + std::string(placeholders.substr(0, blank)) + "}";
        // The last name has no blank after it and empties the view, which ends the loop. Without
        // that case npos + 1 would wrap to 0 and the same name would be added for ever.
        placeholders = blank == std::string_view::npos ? std::string_view{} : placeholders.substr(blank + 1);
    }
    return out;
}

// A character that shows as a blank, or as nothing, and that no keyboard
// types as it is: pasted from a word processor or a web page.
bool invisible(char32_t c) {
    // The ordinary blank 0x20 is not in the list: typable() looks for it first and has a message
    // of its own for it.
    return c == 0xA0 || c == 0x115F || c == 0x1160 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0x3164 ||
           c == 0xFEFF || c == 0xFFA0;
}

// A character's code as the Unicode tables write it: 00A0, 202F.
std::string code_of(char32_t c) {
    std::string out;
    // One hex digit for each four bits, highest first. 0xA0 starts at shift 12 and gives 0, 0, A,
    // 0; a code above 0xFFFF starts at shift 20 and gets six digits.
    for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) out += "0123456789ABCDEF"[(c >> shift) & 0xF];
    return out;
}

}  // namespace

// `NAME TEXT`: the name, one blank, the text as typed (its own blanks kept
// after the first, those at the end dropped unless a backslash ends it).
void StoryReader::word(const Line& l) {
    // Caught before the name is looked up, or the '+' would be taken for part of an unknown word's
    // name.
    if (l.text.starts_with('+')) {
        error(l, 0, "a word's text is one line, so no line that begins with '+' goes on from it");
        return;
    }
    const std::size_t blank = l.text.find(' ');
    const std::string_view name = l.text.substr(0, blank);
    const std::optional<WordRef> w = any_word_named(name);
    if (!w) {
        // A name in capitals is still told as a name (in lower case); a
        // word that begins with a capital is more likely story text.
        std::string lowered(name);
        // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). Only A to Z change, so the bytes of
        // letters outside ASCII stay as they are.
        for (char& c : lowered) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
        const auto name_of = [](std::string_view n, char a, char z) {
            return !n.empty() && std::all_of(n.begin(), n.end(), [&](char c) {
                return (c >= a && c <= z) || (c >= '0' && c <= '9') || c == '_';
            });
        };
        // Letters of one case only, with digits and '_'. If no such words exist, "ONCE" is told as
        // an unknown name, while "Once" fails both tests and gets the hint about story text.
        const bool name_like = name_of(name, 'a', 'z') || name_of(name, 'A', 'Z');
        if (lowered != name && any_word_named(lowered))
            error(l, 0, "a word's name is written in lower case: '%s'", {quoted(lowered)});
        else if (name_like)
            error(l, 0, "there is no word named '%s'", {quoted(name)});
        else
            error(l, 0,
                  "under '*words' each line is a word's name, a blank and its text; story text belongs under "
                  "'*about', in a place's scene or in the finale");
        return;
    }
    // Page words and the game's own words are numbered separately, so w->page chooses the table
    // before the index means anything. An entry of 0 says the word has not been given yet.
    int& seen = w->page ? page_word_lines_[w->index] : word_lines_[w->index];
    if (seen != 0) {
        error(l, 0, "the word '%s' is given twice (first on line %s)", {name, num(seen)});
        return;
    }
    // Noted before the text is checked, so a second line for the word counts as a repeat even when
    // the first one had errors.
    seen = l.number;
    // A name with no blank after it has an empty text that starts at the line's end. In "north Go"
    // the blank is at 5 and the text starts at 6.
    const std::size_t from = blank == std::string_view::npos ? l.text.size() : blank + 1;
    const std::string_view typed = l.text.substr(from);
    Prose p = prose(typed);
    no_line_break(l, typed, p, {});
    check_placeholders(l, from, p.text, name, placeholders_of(*w));
    if (w->page) {
        // Page words are stored only with keep_ set, but the checks above have run either way.
        // They must come first, as the text is moved from here.
        if (keep_) s_.page_words.emplace_back(w->index, std::move(p.text));
        return;
    }
    // Page words have returned by now, so the index is that of a Word. The result is kept for
    // check_compass(), which passes over a refused word, and the test has to read the text before
    // it is moved below.
    if (is_compass(static_cast<Word>(w->index))) word_refused_[w->index] = !typable(l, from, p.text, name);
    // Kept because check_compass() runs when this line is gone and still has to point at the
    // word's text.
    word_columns_[w->index] = column(l, from);
    s_.words[w->index] = std::move(p.text);
}

// Whether the player can type compass word `name`'s text, said where not:
// one word, nothing in it that no keyboard types, and no longer as typed
// than the game reads of a typed word.
bool StoryReader::typable(const Line& l, std::size_t from, std::string_view text, std::string_view name) {
    if (text.empty()) {
        error(l, l.text.size(), "the compass word '%s' cannot be empty: the player types it to walk", {name});
        return false;
    }
    // next_char() moves i past the character it reads, so the loop has no step of its own, and
    // `at` keeps the character's first byte for the message. The first fault found ends the check.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = next_char(text, i);
        if (c == ' ') {
            error(l, from + at, "the compass word '%s' is typed as one word: take the blank away", {name});
            return false;
        }
        if (invisible(c)) {
            error(l, from + at,
                  "the compass word '%s' holds U+%s, a blank or an invisible character that no player types (pasted "
                  "from a word processor, say): take it away",
                  {name, code_of(c)});
            return false;
        }
    }
    // Measured on the text after fill(), since that is what the player has to type, and in bytes,
    // not characters: a letter outside ASCII counts for two or more.
    if (const std::size_t typed = fill(text).size(); typed > InputReader::max_word) {
        error(l, from, "the compass word '%s' is %s bytes long as typed; the game reads at most %s bytes of a typed word",
              {name, num(static_cast<int>(typed)), num(static_cast<int>(InputReader::max_word))});
        return false;
    }
    return true;
}

// Each {name} in a word's text must be one of its own placeholders, as
// fill() reads them.
void StoryReader::check_placeholders(const Line& l, std::size_t from, std::string_view text, std::string_view name,
                                     std::string_view allowed) {
    each_piece(text, [&](const TextPiece& p) {
        // An unclosed brace is told here and then leaves at the next test, as its kind is not
        // placeholder. The walk goes on, so one text can get several errors.
        if (p.kind == TextPiece::Kind::unclosed)
            error(l, from + p.at, "this '{' begins a placeholder that no '}' ends; '{{' writes a brace itself");
        if (p.kind != TextPiece::Kind::placeholder || in_placeholders(allowed, p.text)) return;
        // A word that takes no placeholders needs its own message, because listed() would have
        // nothing to show.
        if (allowed.empty())
            error(l, from + p.at, "'{%s}' is no placeholder of '%s', which takes none; '{{' writes a brace itself",
                  {quoted(p.text), name});
        else
            error(l, from + p.at, "'{%s}' is no placeholder of '%s', which takes %s",
                  {quoted(p.text), name, listed(allowed)});
    });
}

// No two compass words alike, as typed nor as a terminal without
// diacritics shows them, where its player types what it shows: the one
// given later is the one refused, the defaults counting as first.
void StoryReader::check_compass() {
    std::array<Word, compass.size()> order = compass;
    const auto line = [&](Word w) { return word_lines_[static_cast<std::size_t>(w)]; };
    std::stable_sort(order.begin(), order.end(), [&](Word a, Word b) { return line(a) < line(b); });
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Word later = order[i];
        // A default is not the one to blame, and a word typable() refused has had its error
        // already.
        if (line(later) == 0 || word_refused_[static_cast<std::size_t>(later)]) continue;
        const std::string text = compass_typed(later, s_.word(later), false);
        // Only earlier words are compared, so each pair is met once and the error falls on the
        // later of the two.
        for (std::size_t j = 0; j < i; ++j) {
            const Word first = order[j];
            const std::string other = compass_typed(first, s_.word(first), false);
            const std::string_view name = word_info(later).name, first_name = word_info(first).name;
            const int at = word_columns_[static_cast<std::size_t>(later)];
            // The exact match is tried first. The ASCII forms are compared only for words that
            // differ as typed, so a plain repeat gets the plainer message.
            if (text == other) {
                // A default has no line to point to, so the message shows its text instead.
                if (line(first) != 0)
                    error_at(line(later), at, "the compass word '%s' is the same as '%s' on line %s: the player could not tell the two ways apart",
                             {name, first_name, num(line(first))});
                else
                    error_at(line(later), at, "the compass word '%s' is the same as the default of '%s' (%s): the player could not tell the two ways apart",
                             {name, first_name, other});
            } else if (const std::string shown = compass_typed(later, s_.word(later), true);
                       shown == compass_typed(first, s_.word(first), true)) {
                if (line(first) != 0)
                    error_at(line(later), at, "on a terminal that shows only ASCII the compass word '%s' reads '%s', the same as '%s' on line %s: its player could not tell the two ways apart",
                             {name, quoted(shown), first_name, num(line(first))});
                else
                    error_at(line(later), at, "on a terminal that shows only ASCII the compass word '%s' reads '%s', the same as the default of '%s': its player could not tell the two ways apart",
                             {name, quoted(shown), first_name});
            } else {
                // No clash with this word: go on to the next earlier one, past the break that
                // follows an error.
                continue;
            }
            break;  // once is enough
        }
    }
}

// The order matters in places: the grid is sized before the places are put on it, and the steps'
// names are resolved before check_finale() walks the nodes. Faults are noted and the work goes on,
// so one run tells as many as it can.
void StoryReader::finish() {
    // A keyword's line number is 0 until it is given. A missing one has no line of its own, so the
    // error goes to the story's first line.
    const auto missing = [&](int seen, std::string_view keyword) {
        if (seen == 0) error_at(1, 1, "the story has no '*%s'", {keyword});
    };
    missing(title_line_, "title");
    missing(welcome_line_, "welcome");
    missing(about_line_, "about");
    if (about_line_ != 0 && s_.about.empty()) error_at(about_line_, 1, "'*about' needs at least one line below it");
    if (classes_.empty()) error_at(1, 1, "the story has no '*%s'", {"class"});
    missing(map_line_, "map");
    missing(start_line_, "start");
    if (s_.bounds.teachers == 0) error_at(1, 1, "the story has no '*%s'", {"teacher"});
    // locked_ is an index into places_, where 0 is a real place, so "none" is a negative number.
    if (locked_ < 0) error_at(1, 1, "the story has no '*%s'", {"locked"});
    check_compass();

    for (const ClassNode& c : classes_) {
        if (c.numbers_lines[0] == 0) error_at(c.line, 1, "a class needs '*health'");
        if (c.numbers_lines[1] == 0) error_at(c.line, 1, "a class needs '*damage'");
    }

    // A 0 here is a number that was not given or not accepted, which has its own error. With a map
    // of 5 by 3, the start 6 2 is marked at the 6 and the start 2 4 at the 4.
    if (start_line_ != 0 && map_line_ != 0 && s_.columns > 0 && s_.rows > 0 && s_.start_x > 0 && s_.start_y > 0 &&
        (s_.start_x > s_.columns || s_.start_y > s_.rows))
        error_at(start_line_, start_columns_[s_.start_x > s_.columns ? 0 : 1],
                 "the start is off the map, which has %s columns and %s rows", {num(s_.columns), num(s_.rows)});

    // One cell for each square, row after row, holding an index into places_ or -1 for no place.
    // Without a usable map the grid is empty, and the loop below turns away before it touches a
    // cell.
    s_.cells.assign(static_cast<std::size_t>(std::max(s_.columns, 0) * std::max(s_.rows, 0)), -1);
    bool class_hits_nothing = false;
    // Worked out before the places, as one class that cannot hurt is enough to make a duel with a
    // harmless teacher endless.
    for (const ClassNode& c : classes_) class_hits_nothing |= hardest_blow(c.dmg) == 0;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const PlaceNode& p = places_[i];
        const int line = p.line;
        if (p.kind == Place::Kind::teacher) {
            if (p.numbers_lines[0] == 0) error_at(line, 1, "a teacher needs '*health'");
            if (p.numbers_lines[1] == 0) error_at(line, 1, "a teacher needs '*damage'");
            if (hardest_blow(p.dmg) == 0 && class_hits_nothing)
                error_at(p.numbers_lines[1], 1,
                         "a duel here could never end: this teacher and a class both have damage 1, so every blow is 0");
        }
        if ((p.kind == Place::Kind::entrance || p.kind == Place::Kind::teacher) && !p.has_scene)
            error_at(line, 1, "this place's scene has no lines");
        if (p.kind == Place::Kind::locked && nodes_.empty()) error_at(line, 1, "the locked place needs its finale");
        // The index below counts from column 1 and row 1, so a place with an unknown coordinate,
        // or a story without a map, must stop here.
        if (p.x == 0 || p.y == 0 || map_line_ == 0 || s_.columns == 0 || s_.rows == 0) continue;
        const std::array<int, 2>& columns = p.columns;
        // Must come before the cell is looked up: on 5 columns, column 6 of row 1 would give index
        // 5, which is column 1 of row 2.
        if (p.x > s_.columns || p.y > s_.rows) {
            error_at(line, columns[p.x > s_.columns ? 0 : 1], "this place is off the map, which has %s columns and %s rows", {num(s_.columns), num(s_.rows)});
            continue;
        }
        // Column 3 of row 2 on a map of 5 columns is cell 1 * 5 + 2 = 7.
        int& cell = s_.cells[static_cast<std::size_t>((p.y - 1) * s_.columns + (p.x - 1))];
        // The first place keeps the cell, so a third one there is also told the first one's line.
        if (cell >= 0) {
            error_at(line, columns[0], "two places at column %s, row %s (the other is on line %s)",
                     {num(p.x), num(p.y), num(places_[static_cast<std::size_t>(cell)].line)});
            continue;
        }
        cell = static_cast<int>(i);
    }

    for (const Reference& r : references_) {
        // Names are looked up only now, so a step may be named before the line that defines it. A
        // dropped target must still name a real step, but it has no node to be written to.
        if (const auto step = step_names_.find(r.name)) {
            if (r.which != dropped_target) target(r) = *step;
        } else {
            error_at(r.line, r.column, "there is no step named '%s'", {quoted(r.name)});
        }
    }
    // Every name is found: only the nodes are walked from here.
    step_names_.clear();
    // Swapping with an empty vector gives the memory back; clear() would keep it reserved.
    std::vector<Reference>().swap(references_);
    if (!nodes_.empty()) check_finale(nodes_, options_, bytes_, finale_end_, problems_);

    Bounds& b = s_.bounds;
    // Multiplied before dividing, and rounded down. If a victory were worth 50 and a level cost
    // 100, three teachers would give 1 + 150 / 100 = 2.
    b.max_level = 1 + victory_exp * b.teachers / level_exp;
    const auto minmax = [](auto first, auto last, auto value, int& lo, int& hi) {
        // A 0 is a number that was not given and is left out, or it would become the minimum. The
        // values 0, 7, 3 give 3 and 7; with nothing but zeros both ends stay 0.
        lo = hi = 0;
        for (auto it = first; it != last; ++it) {
            const int v = value(*it);
            if (v == 0) continue;
            lo = lo == 0 ? v : std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    for (const ClassNode& c : classes_) b.class_hp_max = std::max<int>(b.class_hp_max, c.hp);
    const auto class_dmg = [](const ClassNode& c) { return int{c.dmg}; };
    minmax(classes_.begin(), classes_.end(), class_dmg, b.class_dmg_min, b.class_dmg_max);
}

}  // namespace szkolne
