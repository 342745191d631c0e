// The story reader: a story file's lines into the tables the engine plays, or every problem at its place.
#include <algorithm>
#include <charconv>
#include <map>

#include "console/console.hpp"
#include "console/language.hpp"
#include "console/text.hpp"
#include "game/story.hpp"

namespace szkolne {

namespace {

// A line of the file, without its line end, and where it starts.
struct Line {
    // Counted from 1, so 0 can stand for "not given" in the fields that remember lines.
    int number = 0;
    // A view into the bytes being read, not a copy of them.
    std::string_view text;
};

// Columns count characters, not bytes.
int column_of(std::string_view line, std::size_t byte) {
    // Counts the character starts before `byte`: in "aéb" the b is byte 3 but column 3, since the
    // second byte of é adds nothing. A `byte` past the end gives the column just after the last
    // character.
    int column = 1;
    for (std::size_t i = 0; i < byte && i < line.size(); ++i)
        if (!is_continuation(static_cast<unsigned char>(line[i]))) ++column;
    return column;
}

// The first byte that does not belong to well-formed UTF-8 (no overlongs,
// no surrogates, nothing past U+10FFFF), or npos.
std::size_t bad_utf8(std::string_view s) {
    // Goes a whole sequence at a time, so a continuation byte met here has no lead byte and falls
    // through to the final return.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // `n` is how many continuation bytes must follow, and `least` the smallest code point that
        // needs that many. E0 80 80 decodes to 0, below 0x800, and is refused as an overlong form
        // at its first byte.
        std::size_t n = 0;
        char32_t cp = 0, least = 0;
        if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07, least = 0x10000;
        else return i;
        for (std::size_t k = 1; k <= n; ++k) {
            // A sequence cut short by the end of the text or by another character is reported at
            // its lead byte, not where it breaks.
            if (i + k >= s.size() || !is_continuation(static_cast<unsigned char>(s[i + k]))) return i;
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += n + 1;
    }
    return std::string_view::npos;
}

// A control character, which a story may not hold: it would act on the
// player's terminal instead of showing (C0, DEL and C1; a tab included, as
// its width is the terminal's to choose). Returns its byte offset, or npos.
std::size_t control_char(std::string_view s) {
    // Works on decoded characters, since the bytes 80 to 9F also occur inside ordinary letters and
    // would be refused by a plain byte test. The text must have passed bad_utf8() first.
    for (std::size_t i = 0; i < s.size();) {
        // next_char() moves `i` on, so the start of the character is kept for the report.
        const std::size_t at = i;
        const char32_t c = next_char(s, i);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return at;
    }
    return std::string_view::npos;
}

// A story's one blank: a tab is a control character, which a story may not
// hold (console/reader.hpp's is_blank, for what is typed, takes any).
bool is_space(char c) { return c == ' '; }

// Shortens the view alone; the bytes under it are untouched.
std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    return trim_end(s);
}

// A story line as typed: blanks at the end dropped (editors drop them too),
// unless a backslash ends the line, which keeps the blanks before it; "<>"
// at the end leaves out the line break.
struct Prose {
    std::string text;
    bool line_break = true;
};
// The order of the cuts matters. Blanks go first, so those before a "<>" or a backslash stay: "Hej
// <>" becomes "Hej " without a line break. "<>" goes before the backslash, so "Hej  \<>" keeps
// both its blanks. One backslash is dropped, so a line meant to end in one is written with two.
Prose prose(std::string_view s) {
    Prose p;
    s = trim_end(s);
    if (s.ends_with("<>")) {
        p.line_break = false;
        s.remove_suffix(2);
    }
    if (s.ends_with('\\')) s.remove_suffix(1);
    p.text = std::string(s);
    return p;
}

// One blank-separated word of a command, with its offset kept so that a problem can point at the
// word itself.
struct Token {
    std::string_view text;
    std::size_t at = 0;  // byte offset in the line
};

// Reads one story, once. read() cuts the bytes into lines, line() sorts them, command() and text()
// fill the story, and finish() checks what can be judged only when the whole file is known. A
// fault is noted and reading goes on, so the writer gets many problems from one run; a story with
// any error is not handed out.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    Reading read();

private:
    // Where the next lines belong. It is `none` at the start and again after '*title', '*welcome',
    // '*map' and '*start', so story text there is refused.
    enum class Section { none, about, player_class, place, finale };

    // Where a step's name is used, before it may be defined: the step that
    // uses it, and which of its targets (an option's index, or one of these).
    static constexpr int goto_target = -1, otherwise_target = -2;
    // Holds the step's index and not a pointer, as the finale's vector may move its steps while it
    // grows. Line and column are stored because the name is looked up in finish(), when the line
    // itself is gone.
    struct Reference {
        std::string name;
        int line, column;
        std::size_t step;
        int which;
    };

    // For a fault on the line being read: takes a byte offset and turns it into a column of
    // characters.
    void error(const Line& l, std::size_t byte, std::string message) {
        problems_.push_back({l.number, column_of(l.text, byte), std::move(message), false});
    }
    // For faults found later, away from their line, so the caller gives the column ready made.
    void error_at(int line, int column, std::string message) {
        problems_.push_back({line, column, std::move(message), false});
    }
    // Unlike an error, a warning does not keep the story from being played.
    void warning_at(int line, int column, std::string message) {
        problems_.push_back({line, column, std::move(message), true});
    }

    void line(const Line& l);
    void command(const Line& l);
    void text(const Line& l);
    // `keyword`: the command being placed, or empty for a story line; named
    // in a message only when there is one to give.
    std::vector<Action>* actions(const Line& l, std::string_view keyword);
    // May add a step to the finale, so a Step pointer or reference taken before the call must not
    // be used after it.
    Step* step_for(const Line& l, std::string_view keyword, bool starts_step);
    static std::string what(std::string_view keyword) {
        return keyword.empty() ? tr("Story text") : "'*" + std::string(keyword) + "'";
    }
    // Both bounds are allowed values. An empty result means the fault has been reported already.
    std::optional<int> number(const Line& l, const Token& t, int lo, int hi);
    // `offset` is where `rest` begins in its line, so that the tokens' offsets count from the
    // line's start.
    std::vector<Token> tokens(std::string_view rest, std::size_t offset) const;
    std::string rest_text(const Line& l, std::size_t from, std::string_view keyword);
    void set_once(const Line& l, std::string_view keyword, std::string& field, int& seen_line, std::string value);
    void finish();
    void check_finale();
    // The actions line `number` added begin on it: only the last scene or step grows.
    void note_sources(int number) {
        const auto stamp = [number](std::vector<std::vector<int>>& lines, std::size_t size, const auto& actions) {
            lines.resize(size);
            if (size > 0) lines.back().resize(actions.size(), number);
        };
        stamp(sources_.scenes, s_.places.size(), s_.places.empty() ? no_actions_ : s_.places.back().scene);
        stamp(sources_.steps, s_.finale.size(), s_.finale.empty() ? no_actions_ : s_.finale.back().actions);
    }
    // The place where a looked-up step index is to be written; a `which` of 0 or more is the
    // option's index.
    std::size_t& target(const Reference& r) {
        Step& st = s_.finale[r.step];
        if (r.which == goto_target) return st.target;
        if (r.which == otherwise_target) return st.otherwise;
        return st.options[static_cast<std::size_t>(r.which)].target;
    }

    // Not owned: the bytes must stay in place until read() returns.
    std::string_view bytes_;
    std::vector<Problem> problems_;
    Story s_;
    Section section_ = Section::none;
    // The line where each was first given, 0 while it has not been.
    int title_line_ = 0, welcome_line_ = 0, about_line_ = 0, map_line_ = 0, start_line_ = 0;
    // Runs parallel to the story's classes, as does the next vector: every push to one needs a
    // push to all.
    std::vector<int> class_lines_;
    std::vector<std::array<int, 2>> class_numbers_lines_;  // *health, *damage lines per class
    // This and the two vectors after it run parallel to the story's places.
    std::vector<int> place_lines_;
    std::vector<std::array<int, 2>> place_numbers_lines_;
    // True once a scene command or text has come under the place. From then on its kind, health
    // and damage can no longer be given.
    std::vector<bool> place_has_content_;
    // -1 while there is none; the same goes for the entrance.
    int locked_ = -1;  // index into places
    int entrance_ = -1;
    int last_line_ = 0;
    std::vector<Reference> references_;
    // From a step's name to its index in the finale.
    std::map<std::string, std::size_t> step_names_;
    // Grows and shrinks together with the finale. A number other than 0 closes the step: what
    // comes after it starts a new one.
    std::vector<int> exit_lines_;  // per step: where its exit was given (0: none)
    bool choice_open_ = false;     // a *choice waits for its *otherwise
    int choice_line_ = 0;
    int start_column_ = 0, map_column_ = 0;
    Sources sources_;
    const std::vector<Action> no_actions_;
};

std::vector<Token> Reader::tokens(std::string_view rest, std::size_t offset) const {
    // For "*start 2  3" the rest is " 2  3" at offset 6, which gives "2" at 7 and "3" at 10.
    // Blanks at the end give no token.
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_space(rest[i])) ++i;
        const std::size_t from = i;
        while (i < rest.size() && !is_space(rest[i])) ++i;
        if (i > from) out.push_back({rest.substr(from, i - from), offset + from});
    }
    return out;
}

std::optional<int> Reader::number(const Line& l, const Token& t, int lo, int hi) {
    long long n = 0;
    const char* first = t.text.data();
    const char* last = first + t.text.size();
    // std::from_chars takes a minus but no plus, so a leading plus is skipped here.
    if (first != last && *first == '+') ++first;
    const auto [end, err] = std::from_chars(first, last, n);
    // `end != last` refuses a number with something stuck to it, such as "12a". A lone "+" leaves
    // nothing to read and is caught too. A number too long for the type is still read to its end,
    // so it passes on to the range message below.
    if (err == std::errc::invalid_argument || end != last || first == last) {
        error(l, t.at, tr("'%s' is not a whole number", {t.text.substr(0, 40)}));
        return std::nullopt;
    }
    // On overflow std::from_chars leaves `n` at 0, which would pass where `lo` is 0, so the error
    // code has to be tested as well as the value.
    if (err == std::errc::result_out_of_range || n < lo || n > hi) {
        error(l, t.at, tr("%s is out of range: from %s to %s", {t.text.substr(0, 40), num(lo), num(hi)}));
        return std::nullopt;
    }
    return static_cast<int>(n);
}

// The text goes through prose(), so a backslash at the end keeps the blanks before it, while a
// closing "<>" is cut off and has no other effect here. An empty text is reported and still
// returned, so the caller can go on.
std::string Reader::rest_text(const Line& l, std::size_t from, std::string_view keyword) {
    std::string_view rest = from < l.text.size() ? l.text.substr(from) : std::string_view{};
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    const Prose p = prose(rest);
    if (p.text.empty()) error(l, l.text.size(), tr("'*%s' needs a text after it", {keyword}));
    return p.text;
}

// The first value stays when the keyword comes again. `value` is worked out before the call, so a
// second one that is empty gets a message for that as well.
void Reader::set_once(const Line& l, std::string_view keyword, std::string& field, int& seen_line, std::string value) {
    if (seen_line != 0) {
        error(l, 0, tr("'*%s' is given twice (first on line %s)", {keyword, num(seen_line)}));
        return;
    }
    seen_line = l.number;
    field = std::move(value);
}

// The list of actions a scene or the finale's current step is adding to.
std::vector<Action>* Reader::actions(const Line& l, std::string_view keyword) {
    // Null means the fault is already reported and the caller just returns. The pointer holds
    // until the next place or step is added.
    if (section_ == Section::place) {
        Place& p = s_.places.back();
        if (p.kind == Place::Kind::plain) {
            error(l, 0, tr("%s belongs in a scene: put '*entrance' or '*teacher' under '*place' first", {what(keyword)}));
            return nullptr;
        }
        // Set before the command's own arguments are looked at, so even a faulty '*pause' ends the
        // part where '*health' and '*damage' may stand.
        place_has_content_.back() = true;
        return &p.scene;
    }
    if (section_ == Section::finale) {
        // Text or an action may open an unnamed step, when the finale is empty or its last step
        // has its exit.
        Step* st = step_for(l, keyword, false);
        return st ? &st->actions : nullptr;
    }
    error(l, 0, tr("%s belongs in a place's scene or in the finale", {what(keyword)}));
    return nullptr;
}

// The finale's step that takes what comes next; a new one after an exit.
Step* Reader::step_for(const Line& l, std::string_view keyword, bool starts_step) {
    if (section_ != Section::finale) {
        error(l, 0, tr("%s belongs in the finale, under '*locked'", {what(keyword)}));
        return nullptr;
    }
    // Anything but '*option' and '*otherwise' reaches this while a choice waits. The flag is
    // cleared so that the fault is told once, at the '*choice' line.
    if (choice_open_) {
        error_at(choice_line_, 1, tr("'*choice' needs '*option' lines and then '*otherwise'"));
        choice_open_ = false;
    }
    // The finale is tested first, since back() on an empty vector is undefined.
    const bool closed = !s_.finale.empty() && exit_lines_.back() != 0;
    if (s_.finale.empty() || closed || starts_step) {
        // Such a step is left behind when, for instance, a '*pause' with a bad number opened it.
        // With no name and no exit it has no entry in step_names_ or references_, so removing it
        // leaves no index pointing wrong.
        if (starts_step && !s_.finale.empty() && s_.finale.back().actions.empty() && exit_lines_.back() == 0 &&
            s_.finale.back().name.empty()) {
            s_.finale.pop_back();  // an unnamed empty step before the first *step
            exit_lines_.pop_back();
        }
        s_.finale.push_back({});
        s_.finale.back().line = l.number;
        exit_lines_.push_back(0);
    }
    return &s_.finale.back();
}

void Reader::text(const Line& l) {
    std::string_view t = l.text;
    // A leading backslash lets a line of the story begin as a command or a comment would.
    if (t.size() >= 2 && t[0] == '\\' && (t[1] == '*' || t[1] == '+' || t[1] == '/')) t.remove_prefix(1);
    // '*about' keeps plain lines, so a "<>" at the end is cut and its meaning dropped.
    if (section_ == Section::about) {
        s_.about.push_back(prose(t).text);
        return;
    }
    std::vector<Action>* list = actions(l, {});
    if (!list) return;
    Prose p = prose(t);
    list->push_back({Action::Kind::type, std::move(p.text), p.line_break, 0});
}

// The order of the tests is part of the format. Control characters come first, so a tab is refused
// even in a comment. Comments and blank lines are then skipped without closing anything, so a '+'
// line may follow them. The marks count only in the first column: " *end" is story text.
void Reader::line(const Line& l) {
    if (const std::size_t bad = control_char(l.text); bad != std::string_view::npos) {
        error(l, bad, tr("a control character (a tab, say) cannot be part of a story; use blanks"));
        return;
    }
    if (l.text.starts_with("//")) return;
    if (trim(l.text).empty()) return;
    if (l.text.starts_with('*')) {
        command(l);
        return;
    }
    if (l.text.starts_with('+')) {
        // The line above goes on below, after a line break of its own.
        std::vector<Action>* list = nullptr;
        std::string* into = nullptr;
        // `into` ends up at the text to continue, or stays null when there is none. In a scene or
        // the finale that must be typed text that keeps its line break, so a line ending in "<>"
        // cannot be continued, nor can a step that already has its exit.
        if (section_ == Section::about && !s_.about.empty()) {
            into = &s_.about.back();
        } else if (section_ == Section::place || section_ == Section::finale) {
            list = section_ == Section::place ? &s_.places.back().scene
                                              : (s_.finale.empty() ? nullptr : &s_.finale.back().actions);
            if (list && !list->empty() && list->back().kind == Action::Kind::type && list->back().line_break &&
                (section_ == Section::place || exit_lines_.back() == 0))
                into = &list->back().text;
        }
        if (!into) {
            error(l, 0, tr("a line that begins with '+' goes on from a story line just above it"));
            return;
        }
        // Blanks after the '+' stay: "Hej" followed by "+ tam" becomes "Hej", a line break and "
        // tam". The last piece then decides whether the whole text ends in a line break.
        const Prose p = prose(l.text.substr(1));
        *into += '\n';
        *into += p.text;
        if (list) list->back().line_break = p.line_break;
        return;
    }
    if (section_ == Section::none || section_ == Section::player_class) {
        error(l, 0, tr("story text belongs under '*about', in a place's scene or in the finale"));
        return;
    }
    text(l);
}

void Reader::command(const Line& l) {
    std::size_t end = 1;
    while (end < l.text.size() && !is_space(l.text[end])) ++end;
    // Everything up to the first blank, so a lone '*' gives an empty keyword and ends as an
    // unknown one.
    const std::string_view keyword = l.text.substr(1, end - 1);
    const std::vector<Token> args = tokens(l.text.substr(end), end);
    // Points just past the line's end when numbers are lacking, and at the first extra one when
    // there are too many.
    const auto need = [&](std::size_t n) {
        if (args.size() == n) return true;
        if (args.size() < n)
            error(l, l.text.size(), tr("'*%s' needs %s numbers", {keyword, num(static_cast<int>(n))}));
        else
            error(l, args[n].at, tr("'*%s' takes %s numbers; this is one too many", {keyword, num(static_cast<int>(n))}));
        return false;
    };
    const auto nothing_after = [&] {
        if (args.empty()) return true;
        error(l, args[0].at, tr("nothing goes after '*%s'", {keyword}));
        return false;
    };
    // Run by the commands that open another section, so that a choice left waiting is reported and
    // does not take in later options.
    const auto leave_finale = [&] {
        if (choice_open_) error_at(choice_line_, 1, tr("'*choice' needs '*option' lines and then '*otherwise'"));
        choice_open_ = false;
    };

    if (keyword == "title" || keyword == "welcome") {
        leave_finale();
        section_ = Section::none;
        if (keyword == "title") set_once(l, keyword, s_.title, title_line_, rest_text(l, end, keyword));
        else set_once(l, keyword, s_.welcome, welcome_line_, rest_text(l, end, keyword));
    } else if (keyword == "about") {
        leave_finale();
        if (!nothing_after()) return;
        // A second '*about' still opens its section, so the lines below it do not bring a message
        // apiece.
        if (about_line_ != 0) error(l, 0, tr("'*%s' is given twice (first on line %s)", {keyword, num(about_line_)}));
        else about_line_ = l.number;
        section_ = Section::about;
    } else if (keyword == "class") {
        leave_finale();
        section_ = Section::player_class;
        // Added even when its name is missing, so that '*health' and '*damage' below still have a
        // class to go to.
        s_.classes.push_back({rest_text(l, end, keyword), 0, 0});
        class_lines_.push_back(l.number);
        class_numbers_lines_.push_back({0, 0});
        // Tested with == so that the message comes once, at the tenth class, and not again at the
        // eleventh.
        if (s_.classes.size() == 10) error(l, 0, tr("a story has at most 9 classes"));
    } else if (keyword == "health" || keyword == "damage") {
        const bool health = keyword == "health";
        int* field = nullptr;
        int* seen = nullptr;
        if (section_ == Section::player_class) {
            field = health ? &s_.classes.back().hp : &s_.classes.back().dmg;
            seen = &class_numbers_lines_.back()[health ? 0 : 1];
        } else if (section_ == Section::place && s_.places.back().kind == Place::Kind::teacher &&
                   !place_has_content_.back()) {
            field = health ? &s_.places.back().hp : &s_.places.back().dmg;
            seen = &place_numbers_lines_.back()[health ? 0 : 1];
        } else {
            error(l, 0, tr("'*%s' belongs right under '*class' or '*teacher'", {keyword}));
            return;
        }
        // The line is marked as seen before its number is checked, so finish() does not also call
        // a badly written '*health' missing.
        if (*seen != 0) {
            error(l, 0, tr("'*%s' is given twice (first on line %s)", {keyword, num(*seen)}));
            return;
        }
        *seen = l.number;
        if (!need(1)) return;
        // A refused number leaves the field as it was; health goes from 1 to 999 and damage from 1
        // to 99.
        if (const auto n = number(l, args[0], 1, health ? 999 : 99)) *field = *n;
    } else if (keyword == "map" || keyword == "start") {
        leave_finale();
        section_ = Section::none;
        int& seen = keyword == "map" ? map_line_ : start_line_;
        if (seen != 0) {
            error(l, 0, tr("'*%s' is given twice (first on line %s)", {keyword, num(seen)}));
            return;
        }
        seen = l.number;
        if (!need(2)) return;
        // Both are read before either is used, so two bad numbers are told in one run.
        const auto a = number(l, args[0], 1, 9), b = number(l, args[1], 1, 9);
        if (keyword == "map") {
            map_column_ = column_of(l.text, args[0].at);
            if (a) s_.columns = *a;
            if (b) s_.rows = *b;
        } else {
            start_column_ = column_of(l.text, args[0].at);
            if (a) s_.start_x = *a;
            if (b) s_.start_y = *b;
        }
    } else if (keyword == "place") {
        leave_finale();
        section_ = Section::place;
        Place p;
        if (args.size() < 3) {
            error(l, l.text.size(), tr("'*place' needs a column, a row and the place's name"));
        } else {
            if (const auto x = number(l, args[0], 1, 9)) p.x = *x;
            if (const auto y = number(l, args[1], 1, 9)) p.y = *y;
            // The name runs from the third word to the line's end, so it may hold blanks: "*place
            // 2 1 Blok E" names "Blok E".
            p.name = rest_text(l, args[2].at, keyword);
        }
        // Added even when faulty, as the lines below need a place to belong to and the parallel
        // vectors must keep step.
        s_.places.push_back(std::move(p));
        place_lines_.push_back(l.number);
        place_numbers_lines_.push_back({0, 0});
        place_has_content_.push_back(false);
    } else if (keyword == "entrance" || keyword == "teacher" || keyword == "locked") {
        // A place starts plain and takes a kind once. A second kind, or one after the scene has
        // begun, is refused.
        if (section_ != Section::place || s_.places.back().kind != Place::Kind::plain || place_has_content_.back()) {
            error(l, 0, tr("'*%s' belongs right under '*place'", {keyword}));
            return;
        }
        if (!nothing_after()) return;
        Place& p = s_.places.back();
        const int index = static_cast<int>(s_.places.size()) - 1;
        if (keyword == "entrance") {
            if (entrance_ >= 0) {
                error(l, 0, tr("a story has one entrance (the first is on line %s)", {num(place_lines_[entrance_])}));
                return;
            }
            entrance_ = index;
            p.kind = Place::Kind::entrance;
        } else if (keyword == "teacher") {
            p.kind = Place::Kind::teacher;
            // Teachers are numbered from 1 in the order of the file, so moving a teacher's place
            // in the file changes its number.
            p.teacher = ++s_.bounds.teachers;
            if (p.teacher == max_teachers + 1) error(l, 0, tr("a story has at most %s teachers", {num(max_teachers)}));
        } else {
            if (locked_ >= 0) {
                error(l, 0, tr("a story has one locked place (the first is on line %s)", {num(place_lines_[locked_])}));
                return;
            }
            locked_ = index;
            p.kind = Place::Kind::locked;
            // From here text and actions go to the finale's steps and no longer to a scene of this
            // place.
            section_ = Section::finale;
        }
    } else if (keyword == "pause" || keyword == "clear" || keyword == "empty" || keyword == "write") {
        std::vector<Action>* list = actions(l, keyword);
        if (!list) return;
        if (keyword == "pause") {
            if (!need(1)) return;
            if (const auto ms = number(l, args[0], 0, 60000)) list->push_back({Action::Kind::pause, {}, true, *ms});
        } else if (keyword == "write") {
            list->push_back({Action::Kind::write, rest_text(l, end, keyword), false, 0});
        } else if (nothing_after()) {
            list->push_back({keyword == "clear" ? Action::Kind::clear : Action::Kind::empty, {}, true, 0});
        }
    } else if (keyword == "step") {
        Step* st = step_for(l, keyword, true);
        if (!st) return;
        if (args.size() != 1) {
            error(l, args.size() > 1 ? args[1].at : l.text.size(), tr("'*step' needs one name, without blanks"));
            return;
        }
        const std::string name(args[0].text);
        // The first step keeps the name; the repeated one stays in the finale unnamed.
        if (const auto it = step_names_.find(name); it != step_names_.end()) {
            error(l, args[0].at,
                  tr("two steps are named '%s' (the first is on line %s)", {name, num(s_.finale[it->second].line)}));
            return;
        }
        st->name = name;
        step_names_[name] = s_.finale.size() - 1;
    } else if (keyword == "goto" || keyword == "end" || keyword == "choice") {
        Step* st = step_for(l, keyword, false);
        if (!st) return;
        // Set before the arguments are checked, so a faulty '*goto' still closes its step and the
        // next line starts a new one.
        exit_lines_.back() = l.number;
        if (keyword == "goto") {
            st->exit = Step::Exit::go;
            if (args.size() != 1) {
                error(l, args.size() > 1 ? args[1].at : l.text.size(), tr("'*goto' needs one step's name"));
                return;
            }
            // The target may stand further down the file, so the name is only noted here and
            // looked up in finish().
            references_.push_back(
                {std::string(args[0].text), l.number, column_of(l.text, args[0].at), s_.finale.size() - 1, goto_target});
        } else if (keyword == "end") {
            st->exit = Step::Exit::end;
            nothing_after();
        } else {
            st->exit = Step::Exit::choose;
            if (!nothing_after()) return;
            choice_open_ = true;
            choice_line_ = l.number;
        }
    } else if (keyword == "option" || keyword == "otherwise") {
        if (section_ != Section::finale || !choice_open_) {
            error(l, 0, tr("'*%s' belongs under '*choice'", {keyword}));
            return;
        }
        Step& st = s_.finale.back();
        if (keyword == "option") {
            if (args.size() != 2) {
                error(l, args.size() > 2 ? args[2].at : l.text.size(), tr("'*option' needs a number and a step's name"));
                return;
            }
            const auto n = number(l, args[0], 0, 999999);
            if (!n) return;
            for (const auto& o : st.options)
                if (o.number == *n) {
                    error(l, args[0].at, tr("option %s is given twice", {num(*n)}));
                    return;
                }
            // The 0 holds the place until finish() writes the index of the named step.
            st.options.push_back({*n, 0});
            references_.push_back({std::string(args[1].text), l.number, column_of(l.text, args[1].at),
                                   s_.finale.size() - 1, static_cast<int>(st.options.size()) - 1});
        } else {
            // Closed before the other checks, so a faulty '*otherwise' does not also bring the
            // message of a choice left open.
            choice_open_ = false;
            if (st.options.empty()) error(l, 0, tr("'*choice' needs '*option' lines and then '*otherwise'"));
            if (args.size() != 1) {
                error(l, args.size() > 1 ? args[1].at : l.text.size(), tr("'*otherwise' needs one step's name"));
                return;
            }
            references_.push_back({std::string(args[0].text), l.number, column_of(l.text, args[0].at),
                                   s_.finale.size() - 1, otherwise_target});
        }
    } else {
        error(l, 0, tr("unknown keyword '*%s'", {keyword.substr(0, 40)}));
    }
}

Reading Reader::read() {
    if (bytes_.size() > max_story_bytes) {
        problems_.push_back({1, 1, tr("the story is larger than %s MB", {num(static_cast<int>(max_story_bytes >> 20))}), false});
        return {std::nullopt, std::move(problems_)};
    }
    std::string_view rest = bytes_;
    // A UTF-8 byte order mark is no part of the text, and left in it would hide a command on the
    // first line.
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    if (const std::size_t bad = bad_utf8(rest); bad != std::string_view::npos) {
        const std::string_view before = rest.substr(0, bad);
        const int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
        const std::size_t start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
        problems_.push_back({line, column_of(rest.substr(start), bad - start), tr("this is not UTF-8 text; save the story as UTF-8"), false});
        return {std::nullopt, std::move(problems_)};
    }
    int number = 0;
    while (!rest.empty()) {
        // Without a further line end `nl` is npos and substr() takes all that is left, so a last
        // line without one is read too. A line end at the very end adds no empty line.
        const std::size_t nl = rest.find('\n');
        std::string_view text = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        // Takes the CR of a CR LF; one elsewhere in the line is refused as a control character.
        if (text.ends_with('\r')) text.remove_suffix(1);
        line({++number, text});
        // Has to follow each line at once, or the actions it added would be credited to a later
        // line.
        note_sources(number);
    }
    last_line_ = std::max(number, 1);
    if (choice_open_) error_at(choice_line_, 1, tr("'*choice' needs '*option' lines and then '*otherwise'"));
    finish();
    // finish() adds problems at earlier lines, so they are put in file order here. The sort is
    // stable: two at one spot stay in the order they were found.
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const Problem& a, const Problem& b) { return std::tie(a.line, a.column) < std::tie(b.line, b.column); });
    const bool refused = std::any_of(problems_.begin(), problems_.end(), [](const Problem& p) { return !p.warning; });
    if (refused) return {std::nullopt, std::move(problems_)};
    sources_.classes = class_lines_;
    sources_.places = place_lines_;
    return {std::move(s_), std::move(problems_), std::move(sources_)};
}

// Checks that need the whole file. Names are looked up before check_finale() runs, since it
// follows the targets written here.
void Reader::finish() {
    const auto missing = [&](int seen, std::string_view keyword) {
        if (seen == 0) error_at(1, 1, tr("the story has no '*%s'", {keyword}));
    };
    missing(title_line_, "title");
    missing(welcome_line_, "welcome");
    missing(about_line_, "about");
    if (about_line_ != 0 && s_.about.empty()) error_at(about_line_, 1, tr("'*about' needs at least one line below it"));
    if (s_.classes.empty()) error_at(1, 1, tr("the story has no '*%s'", {"class"}));
    missing(map_line_, "map");
    missing(start_line_, "start");
    if (s_.bounds.teachers == 0) error_at(1, 1, tr("the story has no '*%s'", {"teacher"}));
    if (locked_ < 0) error_at(1, 1, tr("the story has no '*%s'", {"locked"}));

    for (std::size_t i = 0; i < s_.classes.size(); ++i) {
        if (class_numbers_lines_[i][0] == 0) error_at(class_lines_[i], 1, tr("a class needs '*health'"));
        if (class_numbers_lines_[i][1] == 0) error_at(class_lines_[i], 1, tr("a class needs '*damage'"));
    }

    // Skipped while any of the four numbers is lacking, so a number refused earlier does not bring
    // a second message.
    if (start_line_ != 0 && map_line_ != 0 && s_.columns > 0 && s_.rows > 0 && s_.start_x > 0 && s_.start_y > 0 &&
        (s_.start_x > s_.columns || s_.start_y > s_.rows))
        error_at(start_line_, start_column_,
                 tr("the start is off the map, which has %s columns and %s rows", {num(s_.columns), num(s_.rows)}));

    // One cell per map square, row by row from the south, holding an index into the places or -1.
    // With 3 columns, the place at column 2, row 3 has cell (3 - 1) * 3 + (2 - 1) = 7.
    s_.cells.assign(static_cast<std::size_t>(std::max(s_.columns, 0) * std::max(s_.rows, 0)), -1);
    bool class_hits_nothing = false;
    // One such class is enough, as the player may pick it.
    for (const PlayerClass& c : s_.classes) class_hits_nothing |= hardest_blow(c.dmg) == 0;
    for (std::size_t i = 0; i < s_.places.size(); ++i) {
        const Place& p = s_.places[i];
        const int line = place_lines_[i];
        if (p.kind == Place::Kind::teacher) {
            if (place_numbers_lines_[i][0] == 0) error_at(line, 1, tr("a teacher needs '*health'"));
            if (place_numbers_lines_[i][1] == 0) error_at(line, 1, tr("a teacher needs '*damage'"));
            if (hardest_blow(p.dmg) == 0 && class_hits_nothing)
                error_at(place_numbers_lines_[i][1], 1,
                         tr("a duel here could never end: this teacher and a class both have damage 1, so every blow is 0"));
        }
        if ((p.kind == Place::Kind::entrance || p.kind == Place::Kind::teacher) && p.scene.empty())
            error_at(line, 1, tr("this place's scene has no lines"));
        if (p.kind == Place::Kind::locked && s_.finale.empty()) error_at(line, 1, tr("the locked place needs its finale"));
        // A place or map without usable numbers has no cell to take, and its fault is already
        // told.
        if (p.x == 0 || p.y == 0 || map_line_ == 0 || s_.columns == 0 || s_.rows == 0) continue;
        if (p.x > s_.columns || p.y > s_.rows) {
            // Column 8 is where the numbers begin after "*place " with a single blank.
            error_at(line, 8, tr("this place is off the map, which has %s columns and %s rows", {num(s_.columns), num(s_.rows)}));
            continue;
        }
        int& cell = s_.cells[static_cast<std::size_t>((p.y - 1) * s_.columns + (p.x - 1))];
        if (cell >= 0) {
            error_at(line, 8, tr("two places at column %s, row %s (the other is on line %s)",
                                 {num(p.x), num(p.y), num(place_lines_[static_cast<std::size_t>(cell)])}));
            // The cell stays with the first place, which the message names.
            continue;
        }
        cell = static_cast<int>(i);
    }

    for (const Reference& r : references_) {
        const auto it = step_names_.find(r.name);
        if (it == step_names_.end()) error_at(r.line, r.column, tr("there is no step named '%s'", {r.name.substr(0, 40)}));
        else target(r) = it->second;
    }
    if (!s_.finale.empty()) check_finale();

    Bounds& b = s_.bounds;
    // Whole-number arithmetic, with the division last: 7 teachers give 1 + 350 / 100 = 4, and a
    // single one gives 1.
    b.max_level = 1 + 50 * b.teachers / 100;
    // Zeros are passed over, as they stand for a number not given or a place that is no teacher:
    // 0, 120, 80 gives 80 and 120. With nothing but zeros both bounds stay 0.
    const auto minmax = [](auto first, auto last, auto value, int& lo, int& hi) {
        lo = hi = 0;
        for (auto it = first; it != last; ++it) {
            const int v = value(*it);
            if (v == 0) continue;
            lo = lo == 0 ? v : std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    minmax(s_.classes.begin(), s_.classes.end(), [](const PlayerClass& c) { return c.hp; }, b.class_hp_min, b.class_hp_max);
    minmax(s_.classes.begin(), s_.classes.end(), [](const PlayerClass& c) { return c.dmg; }, b.class_dmg_min, b.class_dmg_max);
    const auto teacher_hp = [](const Place& p) { return p.kind == Place::Kind::teacher ? p.hp : 0; };
    const auto teacher_dmg = [](const Place& p) { return p.kind == Place::Kind::teacher ? p.dmg : 0; };
    minmax(s_.places.begin(), s_.places.end(), teacher_hp, b.teacher_hp_min, b.teacher_hp_max);
    minmax(s_.places.begin(), s_.places.end(), teacher_dmg, b.teacher_dmg_min, b.teacher_dmg_max);
}

// The finale must always come to an end, and never go round without asking the player.
void Reader::check_finale() {
    // The finale must have a step: back() and reached[0] below rely on it.
    const std::size_t n = s_.finale.size();
    // Steps already refused below count as ending, so one fault is told once.
    std::vector<bool> ends(n, false);
    const Step& last = s_.finale.back();
    if (last.exit == Step::Exit::next) {
        ends[n - 1] = true;
        // Points at the file's last line when the step has actions, as that is where the missing
        // exit would go; otherwise at the step itself.
        error_at(last.actions.empty() ? last.line : last_line_, 1,
                 tr("the finale runs out here: end its last step with '*end', '*goto' or '*choice'"));
    }
    // The step that follows without asking the player. There is none after an end or a choice, nor
    // after a last step that runs out.
    const auto unconditional = [&](std::size_t i) -> std::optional<std::size_t> {
        const Step& st = s_.finale[i];
        if (st.exit == Step::Exit::go) return st.target;
        if (st.exit == Step::Exit::next && i + 1 < n) return i + 1;
        return std::nullopt;
    };
    // All the steps that may come next, a choice's options and its '*otherwise' included.
    const auto successors = [&](std::size_t i) {
        std::vector<std::size_t> out;
        if (const auto u = unconditional(i)) out.push_back(*u);
        const Step& st = s_.finale[i];
        if (st.exit == Step::Exit::choose) {
            for (const auto& o : st.options) out.push_back(o.target);
            out.push_back(st.otherwise);
        }
        return out;
    };

    // Steps joined without a question between them form chains; a chain
    // that comes back on itself would play for ever.
    std::vector<int> state(n, 0);  // 0 unseen, 1 on the walk, 2 done
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::size_t> walk;
        std::optional<std::size_t> at = i;
        // Stops at a step some walk has already taken, so no step is walked twice, however many
        // lead into it.
        while (at && state[*at] == 0) {
            state[*at] = 1;
            walk.push_back(*at);
            at = unconditional(*at);
        }
        // State 1 can belong to the present walk alone, as earlier ones are set to 2. With A to B,
        // B to C and C back to B, the walk is A, B, C and `at` is B: B and C are the loop, A
        // merely leads into it. The message goes to C's exit line, or to the step's own line when
        // it runs on into the next without an exit.
        if (at && state[*at] == 1) {
            for (auto w = std::find(walk.begin(), walk.end(), *at); w != walk.end(); ++w) ends[*w] = true;
            const Step& st = s_.finale[walk.back()];
            error_at(exit_lines_[walk.back()] != 0 ? exit_lines_[walk.back()] : st.line, 1,
                     tr("the finale goes round from here to step '%s' without ever reading a number",
                        {s_.finale[*at].name.empty() ? std::string("(start)") : s_.finale[*at].name}));
        }
        for (const std::size_t w : walk) state[w] = 2;
    }

    // Which steps play, from the first.
    std::vector<bool> reached(n, false);
    // Follows the successors from the first step; a step is marked when it is put on the list, so
    // it is listed once even if loops lead back to it.
    std::vector<std::size_t> todo{0};
    reached[0] = true;
    while (!todo.empty()) {
        const std::size_t i = todo.back();
        todo.pop_back();
        for (const std::size_t j : successors(i))
            if (!reached[j]) reached[j] = true, todo.push_back(j);
    }
    // Which steps can still come to an end.
    for (bool changed = true; changed;) {
        // Works backwards from the ends: a step can end if one of its successors can. A pass that
        // marks nothing stops the loop, so there are at most n + 1 passes.
        changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (ends[i]) continue;
            bool e = s_.finale[i].exit == Step::Exit::end;
            for (const std::size_t j : successors(i)) e = e || ends[j];
            if (e) ends[i] = changed = true;
        }
    }
    // An unreached step is a mere warning. A reached one that cannot end is an error even if it
    // asks for a number, such as a choice whose targets all lead back to it. The first is enough,
    // since the others caught with it would repeat the fault.
    for (std::size_t i = 0; i < n; ++i) {
        if (!reached[i]) {
            if (s_.finale[i].name.empty())
                warning_at(s_.finale[i].line, 1, tr("the lines from here are never reached"));
            else
                warning_at(s_.finale[i].line, 1, tr("step '%s' is never reached", {s_.finale[i].name}));
        } else if (!ends[i]) {
            error_at(s_.finale[i].line, 1, tr("from this step the finale can never reach '*end'"));
            break;
        }
    }
}

}  // namespace

Reading read_story(std::string_view bytes) { return Reader(bytes).read(); }

// One line for each problem, in the order given, as in "story.txt:12:8: warning: ..."; an empty
// list gives an empty text.
std::string describe(std::string_view file, const std::vector<Problem>& problems) {
    std::string out;
    for (const Problem& p : problems) {
        out += file;
        out += ':' + num(p.line) + ':' + num(p.column) + ": ";
        if (p.warning) out += tr("warning: ");
        out += p.message;
        out += '\n';
    }
    return out;
}

}  // namespace szkolne
