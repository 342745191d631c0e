// The reader's checks: each `*words` line as it comes, and the story as a whole once every line is read.
#include <algorithm>

#include "story/story_reader.hpp"

namespace szkolne {

namespace {

// The compass words, which the player types to walk.
constexpr std::array<Word, 4> compass{Word::north, Word::south, Word::east, Word::west};
bool is_compass(Word w) { return std::find(compass.begin(), compass.end(), w) != compass.end(); }

// A word's placeholders as a message lists them: "{x}, {y}".
std::string listed(std::string_view placeholders) {
    std::string out;
    while (!placeholders.empty()) {
        const std::size_t blank = placeholders.find(' ');
        out += (out.empty() ? "{" : ", {") + std::string(placeholders.substr(0, blank)) + "}";
        placeholders = blank == std::string_view::npos ? std::string_view{} : placeholders.substr(blank + 1);
    }
    return out;
}

}  // namespace

// `NAME TEXT`: the name, one blank, the text as typed (its own blanks kept
// after the first, those at the end dropped unless a backslash ends it).
void StoryReader::word(const Line& l) {
    if (l.text.starts_with('+')) {
        error(l, 0, "a word's text is one line, so no line that begins with '+' goes on from it");
        return;
    }
    const std::size_t blank = l.text.find(' ');
    const std::string_view name = l.text.substr(0, blank);
    const std::optional<WordRef> w = any_word_named(name);
    if (!w) {
        const bool name_like = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
        if (name_like)
            error(l, 0, "there is no word named '%s'", {quoted(name)});
        else
            error(l, 0,
                  "under '*words' each line is a word's name, a blank and its text; story text belongs under "
                  "'*about', in a place's scene or in the finale");
        return;
    }
    int& seen = w->page ? page_word_lines_[w->index] : word_lines_[w->index];
    if (seen != 0) {
        error(l, 0, "the word '%s' is given twice (first on line %s)", {name, num(seen)});
        return;
    }
    seen = l.number;
    const std::size_t from = blank == std::string_view::npos ? l.text.size() : blank + 1;
    const std::string_view typed = l.text.substr(from);
    Prose p = prose(typed);
    no_line_break(l, typed, p, {});
    check_placeholders(l, from, p.text, name, placeholders_of(*w));
    if (w->page) {
        if (keep_) s_.page_words.emplace_back(w->index, std::move(p.text));
        return;
    }
    const auto engine = static_cast<Word>(w->index);
    if (is_compass(engine)) {
        if (p.text.empty())
            error(l, l.text.size(), "the compass word '%s' cannot be empty: the player types it to walk", {name});
        else if (const std::size_t inner = p.text.find(' '); inner != std::string::npos)
            error(l, from + inner, "the compass word '%s' is typed as one word: take the blank away", {name});
    }
    word_columns_[w->index] = column_of(l.text, from);
    s_.words[w->index] = std::move(p.text);
}

// Each {name} in a word's text must be one of its own placeholders; {{ and
// }} are braces themselves, as fill() reads them.
void StoryReader::check_placeholders(const Line& l, std::size_t from, std::string_view text, std::string_view name,
                                std::string_view allowed) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            ++i;
            continue;
        }
        if (c != '{') continue;
        const std::size_t close = text.find('}', i + 1);
        if (close == std::string_view::npos) {
            error(l, from + i, "this '{' begins a placeholder that no '}' ends; '{{' writes a brace itself");
            return;
        }
        const std::string_view placeholder = text.substr(i + 1, close - i - 1);
        if (!in_placeholders(allowed, placeholder)) {
            if (allowed.empty())
                error(l, from + i, "'{%s}' is no placeholder of '%s', which takes none; '{{' writes a brace itself",
                      {quoted(placeholder), name});
            else
                error(l, from + i, "'{%s}' is no placeholder of '%s', which takes %s", {quoted(placeholder), name,
                                                                                       listed(allowed)});
        }
        i = close;
    }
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
        const std::string_view text = s_.word(later);
        if (line(later) == 0 || text.empty() || text.find(' ') != std::string_view::npos) continue;
        for (std::size_t j = 0; j < i; ++j) {
            const Word first = order[j];
            const std::string_view other = s_.word(first);
            const std::string_view name = word_info(later).name, first_name = word_info(first).name;
            const int at = word_columns_[static_cast<std::size_t>(later)];
            if (text == other) {
                if (line(first) != 0)
                    error_at(line(later), at, "the compass word '%s' is the same as '%s' on line %s: the player could not tell the two ways apart",
                             {name, first_name, num(line(first))});
                else
                    error_at(line(later), at, "the compass word '%s' is the same as the default of '%s' (%s): the player could not tell the two ways apart",
                             {name, first_name, other});
            } else if (const std::string shown = in_ascii(text); shown == in_ascii(other)) {
                if (line(first) != 0)
                    error_at(line(later), at, "on a terminal that shows only ASCII the compass word '%s' reads '%s', the same as '%s' on line %s: its player could not tell the two ways apart",
                             {name, quoted(shown), first_name, num(line(first))});
                else
                    error_at(line(later), at, "on a terminal that shows only ASCII the compass word '%s' reads '%s', the same as the default of '%s': its player could not tell the two ways apart",
                             {name, quoted(shown), first_name});
            } else {
                continue;
            }
            break;  // once is enough
        }
    }
}

void StoryReader::finish() {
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
    if (locked_ < 0) error_at(1, 1, "the story has no '*%s'", {"locked"});
    check_compass();

    for (const ClassNode& c : classes_) {
        if (c.numbers_lines[0] == 0) error_at(c.line, 1, "a class needs '*health'");
        if (c.numbers_lines[1] == 0) error_at(c.line, 1, "a class needs '*damage'");
    }

    if (start_line_ != 0 && map_line_ != 0 && s_.columns > 0 && s_.rows > 0 && s_.start_x > 0 && s_.start_y > 0 &&
        (s_.start_x > s_.columns || s_.start_y > s_.rows))
        error_at(start_line_, start_columns_[s_.start_x > s_.columns ? 0 : 1],
                 "the start is off the map, which has %s columns and %s rows", {num(s_.columns), num(s_.rows)});

    s_.cells.assign(static_cast<std::size_t>(std::max(s_.columns, 0) * std::max(s_.rows, 0)), -1);
    bool class_hits_nothing = false;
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
        if (p.x == 0 || p.y == 0 || map_line_ == 0 || s_.columns == 0 || s_.rows == 0) continue;
        const std::array<int, 2>& columns = p.columns;
        if (p.x > s_.columns || p.y > s_.rows) {
            error_at(line, columns[p.x > s_.columns ? 0 : 1], "this place is off the map, which has %s columns and %s rows", {num(s_.columns), num(s_.rows)});
            continue;
        }
        int& cell = s_.cells[static_cast<std::size_t>((p.y - 1) * s_.columns + (p.x - 1))];
        if (cell >= 0) {
            error_at(line, columns[0], "two places at column %s, row %s (the other is on line %s)",
                     {num(p.x), num(p.y), num(places_[static_cast<std::size_t>(cell)].line)});
            continue;
        }
        cell = static_cast<int>(i);
    }

    for (const Reference& r : references_) {
        if (const auto step = step_names_.find(r.name)) {
            if (r.which != dropped_target) target(r) = *step;
        } else {
            error_at(r.line, r.column, "there is no step named '%s'", {quoted(r.name)});
        }
    }
    // Every name is found: only the nodes are walked from here.
    step_names_.clear();
    std::vector<Reference>().swap(references_);
    if (!nodes_.empty()) check_finale(nodes_, options_, bytes_, finale_end_, problems_);

    Bounds& b = s_.bounds;
    b.max_level = 1 + victory_exp * b.teachers / level_exp;
    const auto minmax = [](auto first, auto last, auto value, int& lo, int& hi) {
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
