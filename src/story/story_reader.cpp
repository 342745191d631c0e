// The story reader: a story file's lines into the tables the engine plays, or every problem at its place.
#include "story/story_reader.hpp"

#include <algorithm>
#include <charconv>

#include "console/language.hpp"

namespace szkolne {

namespace {

// The first byte that does not belong to well-formed UTF-8 (no overlongs,
// no surrogates, nothing past U+10FFFF), or npos.
std::size_t bad_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        char32_t cp = 0, least = 0;
        if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07, least = 0x10000;
        else return i;
        for (std::size_t k = 1; k <= n; ++k) {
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
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        const char32_t c = next_char(s, i);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return at;
    }
    return std::string_view::npos;
}

// How many lines begin with `command` (a bound on what they make).
std::size_t lines_beginning(std::string_view text, std::string_view command) {
    std::size_t n = text.starts_with(command) ? 1 : 0;
    const std::string after_a_line = "\n" + std::string(command);
    for (std::size_t at = text.find(after_a_line); at != std::string_view::npos; at = text.find(after_a_line, at + 1))
        ++n;
    return n;
}

}  // namespace

StoryReader::StoryReader(std::string_view bytes, Keep keep)
    : bytes_(bytes), keep_(keep == Keep::story), story_text_(tr("Story text")) {}

int StoryReader::column(const Line& l, std::size_t byte) {
    byte = std::min(byte, l.text.size());
    if (column_at_.line != l.number || byte < column_at_.byte) column_at_ = {l.number, 0, 1};
    for (std::size_t i = column_at_.byte; i < byte; ++i)
        if (!is_continuation(static_cast<unsigned char>(l.text[i]))) ++column_at_.column;
    column_at_.byte = byte;
    return column_at_.column;
}

// A command's arguments, as many as any command takes and one more: enough
// to tell one too many, and no more however long the line.
std::vector<Token> StoryReader::tokens(std::string_view rest, std::size_t offset) const {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < rest.size() && out.size() < 4) {
        while (i < rest.size() && is_space(rest[i])) ++i;
        const std::size_t from = i;
        while (i < rest.size() && !is_space(rest[i])) ++i;
        if (i > from) out.push_back({rest.substr(from, i - from), offset + from});
    }
    return out;
}

std::optional<int> StoryReader::number(const Line& l, const Token& t, int lo, int hi) {
    long long n = 0;
    const char* first = t.text.data();
    const char* last = first + t.text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, err] = std::from_chars(first, last, n);
    if (err == std::errc::invalid_argument || end != last || first == last) {
        error(l, t.at, "'%s' is not a whole number", {quoted(t.text)});
        return std::nullopt;
    }
    if (err == std::errc::result_out_of_range || n < lo || n > hi) {
        error(l, t.at, "%s is out of range: from %s to %s", {quoted(t.text), num(lo), num(hi)});
        return std::nullopt;
    }
    return static_cast<int>(n);
}

std::string StoryReader::rest_text(const Line& l, std::size_t from, std::string_view keyword) {
    std::string_view rest = from < l.text.size() ? l.text.substr(from) : std::string_view{};
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    const Prose p = prose(rest);
    if (p.text.empty()) error(l, l.text.size(), "'*%s' needs a text after it", {keyword});
    else no_line_break(l, rest, p, keyword);
    return p.text;
}

// "<>" where there is no line break to leave out: after *write, which never
// ends its line, it changes nothing; a title, a name or a line of the about
// screen is shown whole, so there it could only be a slip.
void StoryReader::no_line_break(const Line& l, std::string_view text, const Prose& p, std::string_view keyword) {
    if (p.line_break) return;
    const std::size_t at = static_cast<std::size_t>(text.data() - l.text.data()) + p.mark;
    if (keyword == "write")
        warning_at(l.number, column(l, at), "'*write' never ends its line, so '<>' here changes nothing");
    else if (section_ == Section::about && keyword.empty())
        error(l, at,
              "'<>' leaves out a line break, and the about screen shows each of its lines whole: take the '<>' away");
    else if (section_ == Section::words && keyword.empty())
        error(l, at, "'<>' leaves out a line break, and the game says each word as it always does: take the '<>' away");
    else
        error(l, at, "'<>' leaves out a line break, and '*%s' has none: take the '<>' away", {keyword});
}

// The list of actions a scene or the finale's current step is adding to.
std::vector<Action>* StoryReader::actions(const Line& l, std::string_view keyword) {
    if (part_ != Part::none) return question_part();
    if (section_ == Section::place) {
        Place& p = s_.places.back();
        if (p.kind == Place::Kind::plain) {
            error(l, 0, "%s belongs in a scene: put '*entrance' or '*teacher' under '*place' first", {what(keyword)});
            return nullptr;
        }
        places_.back().has_content = true;
        return &p.scene;
    }
    if (section_ == Section::finale) {
        Step* st = step_for(l, keyword, false);
        return st ? &st->actions : nullptr;
    }
    error(l, 0, "%s belongs in a place's scene or in the finale", {what(keyword)});
    return nullptr;
}

void StoryReader::text(const Line& l) {
    std::string_view t = l.text;
    // A leading backslash lets a line of the story begin as a command or a comment would.
    if (t.size() >= 2 && t[0] == '\\' && (t[1] == '*' || t[1] == '+' || t[1] == '/')) t.remove_prefix(1);
    if (section_ == Section::about) {
        Prose p = prose(t);
        no_line_break(l, t, p, {});
        add(s_.about, std::move(p.text));
        return;
    }
    std::vector<Action>* list = actions(l, {});
    if (!list) return;
    Prose p = prose(t);
    add(*list, {std::move(p.text), 0, Action::Kind::type, p.line_break});
}

void StoryReader::line(const Line& l) {
    if (const std::size_t bad = control_char(l.text); bad != std::string_view::npos) {
        error(l, bad, "a control character (a tab, say) cannot be part of a story; use blanks");
        return;
    }
    if (l.text.starts_with("//")) return;
    if (trim(l.text).empty()) return;
    written(l);
    if (section_ == Section::finale) finale_end_ = l.number;
}

void StoryReader::written(const Line& l) {
    if (l.text.starts_with('*')) {
        command(l);
        return;
    }
    if (section_ == Section::words) {
        word(l);
        return;
    }
    if (l.text.starts_with('+')) {
        // The line above goes on below, after a line break of its own.
        std::vector<Action>* list = nullptr;
        std::string* into = nullptr;
        if (section_ == Section::about && !s_.about.empty()) {
            into = &s_.about.back();
        } else if (part_ != Part::none) {
            list = question_part();
            if (!list->empty() && list->back().kind == Action::Kind::type && list->back().line_break)
                into = &list->back().text;
        } else if (section_ == Section::place || section_ == Section::finale) {
            list = section_ == Section::place ? &s_.places.back().scene
                                              : (nodes_.empty() ? nullptr : &s_.finale.back().actions);
            if (list && !list->empty() && list->back().kind == Action::Kind::type && list->back().line_break &&
                (section_ == Section::place || nodes_.back().exit_line == 0))
                into = &list->back().text;
        }
        if (!into) {
            error(l, 0, "a line that begins with '+' goes on from a story line just above it");
            return;
        }
        const Prose p = prose(l.text.substr(1));
        if (!list) no_line_break(l, l.text.substr(1), p, {});
        *into += '\n';
        *into += p.text;
        if (list) list->back().line_break = p.line_break;
        return;
    }
    if (section_ == Section::none || section_ == Section::player_class) {
        error(l, 0, "story text belongs under '*about', in a place's scene or in the finale");
        return;
    }
    text(l);
}

Reading StoryReader::read() {
    if (bytes_.size() > max_story_bytes) {
        error_at(1, 1, "the story is larger than %s MB", {num(static_cast<int>(max_story_bytes >> 20))});
        return {std::nullopt, problems_.take()};
    }
    std::string_view rest = bytes_;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    if (const std::size_t bad = bad_utf8(rest); bad != std::string_view::npos) {
        const std::string_view before = rest.substr(0, bad);
        const int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
        const std::size_t start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
        error_at(line, column_of(rest.substr(start), bad - start), "this is not UTF-8 text; save the story as UTF-8");
        return {std::nullopt, problems_.take()};
    }
    // Room for the steps, places and classes at once, one for each line that
    // makes one: a long list is never moved, nor held twice, as it grows.
    const std::size_t steps = lines_beginning(rest, "*step") + 1, places = lines_beginning(rest, "*place"),
                      classes = lines_beginning(rest, "*class");
    nodes_.reserve(steps);
    step_names_.reserve(steps);
    if (keep_) s_.finale.reserve(steps);
    places_.reserve(places);
    classes_.reserve(classes);
    if (keep_) s_.places.reserve(places), s_.classes.reserve(classes);
    int number = 0;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view text = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (text.ends_with('\r')) text.remove_suffix(1);
        line({++number, text});
        if (keep_) note_sources(number);
    }
    if (choice_open_) error_at(choice_line_, 1, "'*choice' needs '*option' lines and then '*otherwise'");
    close_question();
    copy_numbers();
    finish();
    if (problems_.any_error()) return {std::nullopt, problems_.take()};
    if (!keep_) return duels();
    build_finale();
    note_entries();
    return {std::move(s_), problems_.take(), std::move(sources_)};
}

Reading read_story(std::string_view bytes, Keep keep) { return StoryReader(bytes, keep).read(); }

Problem more_problems(const Problem& first_left_out, std::size_t count, bool any_error) {
    return {first_left_out.line, first_left_out.column,
            tr("%s more from here on, not listed: mend the problems above and check again", {num(static_cast<int>(count))}),
            !any_error, count};
}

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
