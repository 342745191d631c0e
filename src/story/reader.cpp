// The story reader: a story file's lines into the tables the engine plays, or every problem at its place.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>

#include "console/console.hpp"
#include "console/language.hpp"
#include "console/text.hpp"
#include "story/story.hpp"

namespace szkolne {

namespace {

// A line of the file, without its line end, and where it starts.
struct Line {
    int number = 0;
    std::string_view text;
};

// Columns count characters, not bytes.
int column_of(std::string_view line, std::size_t byte) {
    int column = 1;
    for (std::size_t i = 0; i < byte && i < line.size(); ++i)
        if (!is_continuation(static_cast<unsigned char>(line[i]))) ++column;
    return column;
}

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

// A story's one blank: a tab is a control character, which a story may not
// hold (console/reader.hpp's is_blank, for what is typed, takes any).
bool is_space(char c) { return c == ' '; }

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
    std::size_t mark = 0;  // where the "<>" is, when there is one
};
Prose prose(std::string_view s) {
    Prose p;
    s = trim_end(s);
    if (s.ends_with("<>")) {
        p.line_break = false;
        s.remove_suffix(2);
        p.mark = s.size();
    }
    if (s.ends_with('\\')) s.remove_suffix(1);
    p.text = std::string(s);
    return p;
}

struct Token {
    std::string_view text;
    std::size_t at = 0;  // byte offset in the line
};

// A text from the story as a message quotes it: at most 40 characters, cut
// between whole characters, so a message is always UTF-8.
std::string quoted(std::string_view s) {
    std::size_t end = 0;
    for (int n = 0; n < 40 && end < s.size(); ++n) next_char(s, end);
    return end < s.size() ? std::string(s.substr(0, end)) + "..." : std::string(s);
}

using Args = std::initializer_list<std::string_view>;

constexpr int max_option = 999999;

// The problems found, listed as a compiler lists them: the first
// listed_problems in the order of the file, then a line saying how many more
// there are. Those past the first are only counted and their messages never
// made, so a file of nothing but faults costs no more than a sound one.
class Problems {
public:
    void add(int line, int column, bool warning, std::string_view english, Args args) {
        errors_ = errors_ || !warning;
        const Key key{line, column, count_++};
        if (heap_.size() == listed_problems) {
            if (!(key < heap_.front().key)) return unlisted(key, warning);
            std::pop_heap(heap_.begin(), heap_.end(), later);
            unlisted(heap_.back().key, heap_.back().problem.warning);
            heap_.pop_back();
        }
        heap_.push_back({key, {line, column, tr(english, args), warning}});
        std::push_heap(heap_.begin(), heap_.end(), later);
    }
    bool any_error() const { return errors_; }
    std::vector<Problem> take() {
        std::sort(heap_.begin(), heap_.end(), later);
        std::vector<Problem> out;
        out.reserve(heap_.size() + 1);
        for (Entry& e : heap_) out.push_back(std::move(e.problem));
        if (more_ > 0) out.push_back(more_problems({first_unlisted_.line, first_unlisted_.column, {}, false}, more_, more_errors_));
        return out;
    }

private:
    // In the order of the file; the same place in the order found.
    struct Key {
        int line, column;
        std::size_t order;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        Key key;
        Problem problem;
    };
    static bool later(const Entry& a, const Entry& b) { return a.key < b.key; }
    void unlisted(const Key& key, bool warning) {
        if (more_++ == 0 || key < first_unlisted_) first_unlisted_ = key;
        more_errors_ = more_errors_ || !warning;
    }

    std::vector<Entry> heap_;  // the first ones so far, the last of them on top
    std::size_t count_ = 0, more_ = 0;
    Key first_unlisted_{};
    bool errors_ = false, more_errors_ = false;
};

// Where a step goes when the name it gives is no step's: nowhere, so that
// the finale's checks take no path the writer never wrote.
constexpr std::uint32_t no_node = UINT32_MAX;

// A step of the finale as its checks see it: a few numbers, and its name as
// a place in the file's bytes, so that a finale of a few hundred thousand
// steps fits in a few megabytes. The steps' texts are kept apart, and only
// when the story is.
struct Node {
    std::uint32_t name_at = 0, name_size = 0;  // name_size 0: unnamed
    int line = 0;       // where it begins
    int exit_line = 0;  // where its exit was given (0: none)
    Step::Exit exit = Step::Exit::next;
    std::uint32_t target = no_node, otherwise = no_node;  // go; choose
    std::uint32_t options_from = 0, options_to = 0;       // its options, in one list for all

    std::string_view name(std::string_view bytes) const { return bytes.substr(name_at, name_size); }
};
struct NodeOption {
    int number = 0;
    std::uint32_t target = no_node;
};

// The finale's step names, each to its step, in a table of open addressing
// (a few bytes a step, however many thousand there are); the names
// themselves are in the file, compared only when their hashes match.
class StepNames {
public:
    StepNames(const std::vector<Node>& steps, std::string_view bytes) : steps_(steps), bytes_(bytes) {}
    // The step of that name, if there is one.
    std::optional<std::size_t> find(std::string_view name) const {
        if (slots_.empty()) return std::nullopt;
        const std::uint32_t h = hash(name);
        for (std::size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (s.step == 0) return std::nullopt;
            if (s.hash == h && steps_[s.step - 1].name(bytes_) == name) return s.step - 1;
        }
    }
    // Files the step under its name, which no other step has.
    void add(std::size_t step) {
        if (2 * (count_ + 1) > slots_.size()) {
            std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
            old.swap(slots_);
            for (const Slot& s : old)
                if (s.step != 0) place(s);
        }
        place({static_cast<std::uint32_t>(step + 1), hash(steps_[step].name(bytes_))});
        ++count_;
    }
    // Lets the table go once every name is found.
    void clear() { std::vector<Slot>().swap(slots_); }

private:
    struct Slot {
        std::uint32_t step = 0;  // the step's index + 1; 0 for none
        std::uint32_t hash = 0;  // its name's, whose low bits say where it goes
    };
    static std::uint32_t hash(std::string_view s) {
        std::uint64_t h = 14695981039346656037u;  // FNV-1a, then mixed so that the low bits count
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9u;
        return static_cast<std::uint32_t>(h >> 32);
    }
    void place(const Slot& slot) {
        std::size_t i = slot.hash & (slots_.size() - 1);
        while (slots_[i].step != 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = slot;
    }

    const std::vector<Node>& steps_;
    std::string_view bytes_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// How many lines begin with `command` (a bound on what they make).
std::size_t lines_beginning(std::string_view text, std::string_view command) {
    std::size_t n = text.starts_with(command) ? 1 : 0;
    const std::string after_a_line = "\n" + std::string(command);
    for (std::size_t at = text.find(after_a_line); at != std::string_view::npos; at = text.find(after_a_line, at + 1))
        ++n;
    return n;
}

class Reader {
public:
    Reader(std::string_view bytes, Keep keep) : bytes_(bytes), keep_(keep == Keep::story) {}

    Reading read();

private:
    enum class Section { none, about, words, player_class, place, finale };

    // Where a step's name is used, before it may be defined: the step that
    // uses it, and which of its targets (an option's index, or one of these).
    static constexpr int goto_target = -1, otherwise_target = -2, dropped_target = -3;
    struct Reference {
        std::string_view name;  // in the file's bytes
        int line, column;
        std::size_t step;
        int which;
    };

    // A problem's message is made only when it is listed (see Problems).
    void error(const Line& l, std::size_t byte, std::string_view english, Args args = {}) {
        problems_.add(l.number, column_of(l.text, byte), false, english, args);
    }
    void error_at(int line, int column, std::string_view english, Args args = {}) {
        problems_.add(line, column, false, english, args);
    }
    void warning_at(int line, int column, std::string_view english, Args args = {}) {
        problems_.add(line, column, true, english, args);
    }

    void line(const Line& l);
    void written(const Line& l);  // a line that is neither blank nor a comment
    void command(const Line& l);
    void text(const Line& l);
    void word(const Line& l);  // a line under *words
    void check_placeholders(const Line& l, std::size_t from, std::string_view text, std::string_view name,
                            std::string_view allowed);
    void check_compass();
    // `keyword`: the command being placed, or empty for a story line; named
    // in a message only when there is one to give.
    std::vector<Action>* actions(const Line& l, std::string_view keyword);
    Step* step_for(const Line& l, std::string_view keyword, bool starts_step);
    bool unreachable(std::size_t step) const;
    Step& reuse_last_step(const Line& l);
    // The option numbers a step's choice took, free again.
    void let_go_options(const Node& n) {
        for (std::uint32_t k = n.options_from; k < n.options_to; ++k)
            option_taken_[static_cast<std::size_t>(options_[k].number)] = false;
    }
    std::string what(std::string_view keyword) const {
        return keyword.empty() ? story_text_ : "'*" + std::string(keyword) + "'";
    }
    std::optional<int> number(const Line& l, const Token& t, int lo, int hi);
    std::vector<Token> tokens(std::string_view rest, std::size_t offset) const;
    std::string rest_text(const Line& l, std::size_t from, std::string_view keyword);
    void no_line_break(const Line& l, std::string_view text, const Prose& p, std::string_view keyword);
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
    std::uint32_t& target(const Reference& r) {
        Node& n = nodes_[r.step];
        if (r.which == goto_target) return n.target;
        if (r.which == otherwise_target) return n.otherwise;
        return options_[n.options_from + static_cast<std::size_t>(r.which)].target;
    }
    std::string_view name_of(const Node& n) const { return n.name(bytes_); }
    void build_finale();
    Reading duels();

    // Adds to a list of what is played. Reading for the problems alone keeps
    // only the last, which a '+' line may go on from: they are the same.
    template <class T>
    void add(std::vector<T>& list, T item) {
        if (!keep_ && !list.empty()) list.back() = std::move(item);
        else list.push_back(std::move(item));
    }

    std::string_view bytes_;
    bool keep_;
    Problems problems_;
    const std::string story_text_ = tr("Story text");  // said once, however many lines are out of place
    Story s_;
    Section section_ = Section::none;
    int title_line_ = 0, welcome_line_ = 0, about_line_ = 0, map_line_ = 0, start_line_ = 0;
    int language_line_ = 0, words_line_ = 0;
    // Where each word the story gives stands: its line (0: not given) and
    // its text's column, for the compass's checks at the end.
    std::array<int, word_count> word_lines_{}, word_columns_{};
    std::vector<int> page_word_lines_ = std::vector<int>(page_word_table().size(), 0);
    // Each class and place as the checks at the end see them: where it
    // stands, and its numbers copied from the story's own entry once the
    // next begins (a reading for the problems keeps only the last entries,
    // and of the classes the first 9, all a clean story has).
    struct ClassNode {
        int line = 0;
        std::array<int, 2> numbers_lines{};  // its *health and *damage (0: none)
        std::int16_t hp = 0, dmg = 0;
    };
    struct PlaceNode {
        int line = 0;
        std::array<int, 2> columns{1, 1};  // where its column and row are
        std::array<int, 2> numbers_lines{};
        Place::Kind kind = Place::Kind::plain;
        std::int16_t hp = 0, dmg = 0;
        std::uint8_t x = 0, y = 0;
        bool has_content = false;  // a scene's line or command is under it
        bool has_scene = false;
    };
    std::vector<ClassNode> classes_;
    std::vector<PlaceNode> places_;
    void copy_numbers() {
        if (!s_.classes.empty()) {
            const PlayerClass& c = s_.classes.back();
            classes_.back().hp = static_cast<std::int16_t>(c.hp);
            classes_.back().dmg = static_cast<std::int16_t>(c.dmg);
        }
        if (!s_.places.empty()) {
            const Place& p = s_.places.back();
            PlaceNode& n = places_.back();
            n.kind = p.kind;
            n.hp = static_cast<std::int16_t>(p.hp);
            n.dmg = static_cast<std::int16_t>(p.dmg);
            n.x = static_cast<std::uint8_t>(p.x);
            n.y = static_cast<std::uint8_t>(p.y);
            n.has_scene = !p.scene.empty();
        }
    }
    int locked_ = -1;  // index into places
    int entrance_ = -1;
    int finale_end_ = 0;  // the finale's last line
    std::vector<Reference> references_;
    // Every step's node; s_.finale holds their texts when the story is kept,
    // and otherwise only the last step's, which the lines read go on.
    std::vector<Node> nodes_;
    std::vector<NodeOption> options_;
    StepNames step_names_{nodes_, bytes_};
    bool choice_open_ = false;  // a *choice waits for its *otherwise
    int choice_line_ = 0;
    // The option numbers the last *choice has given, to tell one given twice.
    std::vector<bool> option_taken_;
    std::size_t options_of_ = 0;  // the step whose options option_taken_ holds
    std::array<int, 2> start_columns_{};  // where the start's column and row are
    Sources sources_;
    const std::vector<Action> no_actions_;
};

// A command's arguments, as many as any command takes and one more: enough
// to tell one too many, and no more however long the line.
std::vector<Token> Reader::tokens(std::string_view rest, std::size_t offset) const {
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

std::optional<int> Reader::number(const Line& l, const Token& t, int lo, int hi) {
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

std::string Reader::rest_text(const Line& l, std::size_t from, std::string_view keyword) {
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
void Reader::no_line_break(const Line& l, std::string_view text, const Prose& p, std::string_view keyword) {
    if (p.line_break) return;
    const std::size_t at = static_cast<std::size_t>(text.data() - l.text.data()) + p.mark;
    if (keyword == "write")
        warning_at(l.number, column_of(l.text, at), "'*write' never ends its line, so '<>' here changes nothing");
    else if (section_ == Section::about && keyword.empty())
        error(l, at,
              "'<>' leaves out a line break, and the about screen shows each of its lines whole: take the '<>' away");
    else if (section_ == Section::words && keyword.empty())
        error(l, at, "'<>' leaves out a line break, and the game says each word as it always does: take the '<>' away");
    else
        error(l, at, "'<>' leaves out a line break, and '*%s' has none: take the '<>' away", {keyword});
}

void Reader::set_once(const Line& l, std::string_view keyword, std::string& field, int& seen_line, std::string value) {
    if (seen_line != 0) {
        error(l, 0, "'*%s' is given twice (first on line %s)", {keyword, num(seen_line)});
        return;
    }
    seen_line = l.number;
    field = std::move(value);
}

// The list of actions a scene or the finale's current step is adding to.
std::vector<Action>* Reader::actions(const Line& l, std::string_view keyword) {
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

// The finale's step that takes what comes next; a new one after an exit.
Step* Reader::step_for(const Line& l, std::string_view keyword, bool starts_step) {
    if (section_ != Section::finale) {
        error(l, 0, "%s belongs in the finale, under '*locked'", {what(keyword)});
        return nullptr;
    }
    if (choice_open_) {
        error_at(choice_line_, 1, "'*choice' needs '*option' lines and then '*otherwise'");
        choice_open_ = false;
    }
    const bool closed = !nodes_.empty() && nodes_.back().exit_line != 0;
    if (nodes_.empty() || closed || starts_step) {
        if (starts_step && !nodes_.empty() && s_.finale.back().actions.empty() && nodes_.back().exit_line == 0 &&
            nodes_.back().name_size == 0) {
            s_.finale.pop_back();  // an unnamed empty step before the first *step
            nodes_.pop_back();
        }
        if (closed && !starts_step) {
            // Lines after an exit that no *step begins: nothing can lead
            // there, so this is said at once, and such lines after such
            // lines take the place of the last ones, however many there are.
            warning_at(l.number, 1, "the lines from here are never reached");
            if (unreachable(nodes_.size() - 1)) return &reuse_last_step(l);
        }
        Step st;
        st.line = l.number;
        add(s_.finale, std::move(st));
        nodes_.push_back({});
        nodes_.back().line = l.number;
        nodes_.back().options_from = nodes_.back().options_to = static_cast<std::uint32_t>(options_.size());
    }
    return &s_.finale.back();
}

// A step that follows another's exit without a *step of its own.
bool Reader::unreachable(std::size_t step) const {
    return step > 0 && nodes_[step].name_size == 0 && nodes_[step - 1].exit_line != 0;
}

// The last step, emptied for new lines: its option numbers let go, and the
// names it gave still checked but leading nowhere.
Step& Reader::reuse_last_step(const Line& l) {
    const std::size_t index = nodes_.size() - 1;
    Node& n = nodes_.back();
    if (options_of_ == index) let_go_options(n);
    for (auto r = references_.rbegin(); r != references_.rend() && r->step == index && r->which != dropped_target; ++r)
        r->which = dropped_target;
    options_.resize(n.options_from);
    n = Node{};
    n.line = l.number;
    n.options_from = n.options_to = static_cast<std::uint32_t>(options_.size());
    Step& st = s_.finale.back();
    st = Step{};
    st.line = l.number;
    return st;
}

void Reader::text(const Line& l) {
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
    add(*list, {Action::Kind::type, std::move(p.text), p.line_break, 0});
}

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

// `NAME TEXT`: the name, one blank, the text as typed (its own blanks kept
// after the first, those at the end dropped unless a backslash ends it).
void Reader::word(const Line& l) {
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
void Reader::check_placeholders(const Line& l, std::size_t from, std::string_view text, std::string_view name,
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
void Reader::check_compass() {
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

void Reader::line(const Line& l) {
    if (const std::size_t bad = control_char(l.text); bad != std::string_view::npos) {
        error(l, bad, "a control character (a tab, say) cannot be part of a story; use blanks");
        return;
    }
    if (l.text.starts_with("//")) return;
    if (trim(l.text).empty()) return;
    written(l);
    if (section_ == Section::finale) finale_end_ = l.number;
}

void Reader::written(const Line& l) {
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

void Reader::command(const Line& l) {
    std::size_t end = 1;
    while (end < l.text.size() && !is_space(l.text[end])) ++end;
    const std::string_view keyword = l.text.substr(1, end - 1);
    const std::vector<Token> args = tokens(l.text.substr(end), end);
    const auto need = [&](std::size_t n) {
        if (args.size() == n) return true;
        if (args.size() < n)
            error(l, l.text.size(), "'*%s' needs %s numbers", {keyword, num(static_cast<int>(n))});
        else
            error(l, args[n].at, "'*%s' takes %s numbers; this is one too many", {keyword, num(static_cast<int>(n))});
        return false;
    };
    const auto nothing_after = [&] {
        if (args.empty()) return true;
        error(l, args[0].at, "nothing goes after '*%s'", {keyword});
        return false;
    };
    const auto leave_finale = [&] {
        if (choice_open_) error_at(choice_line_, 1, "'*choice' needs '*option' lines and then '*otherwise'");
        choice_open_ = false;
    };

    if (keyword == "title" || keyword == "welcome") {
        leave_finale();
        section_ = Section::none;
        if (keyword == "title") set_once(l, keyword, s_.title, title_line_, rest_text(l, end, keyword));
        else set_once(l, keyword, s_.welcome, welcome_line_, rest_text(l, end, keyword));
    } else if (keyword == "language") {
        leave_finale();
        section_ = Section::none;
        if (language_line_ != 0) {
            error(l, 0, "'*%s' is given twice (first on line %s)", {keyword, num(language_line_)});
            return;
        }
        language_line_ = l.number;
        if (args.size() != 1) {
            error(l, args.size() > 1 ? args[1].at : l.text.size(),
                  "'*language' needs one language tag, such as pl, en or pt-BR");
            return;
        }
        const std::string_view tag = args[0].text;
        const bool letters = std::all_of(tag.begin(), tag.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        });
        if (!letters || tag.size() > 35) {
            error(l, args[0].at, "'%s' is not a language tag: up to 35 letters, digits and '-', such as pl, en or pt-BR",
                  {quoted(tag)});
            return;
        }
        s_.language = std::string(tag);
    } else if (keyword == "words") {
        leave_finale();
        section_ = Section::words;
        if (!nothing_after()) return;
        if (words_line_ != 0) error(l, 0, "'*%s' is given twice (first on line %s)", {keyword, num(words_line_)});
        else words_line_ = l.number;
    } else if (keyword == "about") {
        leave_finale();
        if (!nothing_after()) return;
        if (about_line_ != 0) error(l, 0, "'*%s' is given twice (first on line %s)", {keyword, num(about_line_)});
        else about_line_ = l.number;
        section_ = Section::about;
    } else if (keyword == "class") {
        leave_finale();
        section_ = Section::player_class;
        copy_numbers();
        PlayerClass c{rest_text(l, end, keyword), 0, 0};
        if (keep_ || s_.classes.size() < 9) s_.classes.push_back(std::move(c));
        else add(s_.classes, std::move(c));
        classes_.push_back({l.number});
        if (classes_.size() == 10) error(l, 0, "a story has at most 9 classes");
    } else if (keyword == "health" || keyword == "damage") {
        const bool health = keyword == "health";
        int* field = nullptr;
        int* seen = nullptr;
        if (section_ == Section::player_class) {
            field = health ? &s_.classes.back().hp : &s_.classes.back().dmg;
            seen = &classes_.back().numbers_lines[health ? 0 : 1];
        } else if (section_ == Section::place && s_.places.back().kind == Place::Kind::teacher &&
                   !places_.back().has_content) {
            field = health ? &s_.places.back().hp : &s_.places.back().dmg;
            seen = &places_.back().numbers_lines[health ? 0 : 1];
        } else {
            error(l, 0, "'*%s' belongs right under '*class' or '*teacher'", {keyword});
            return;
        }
        if (*seen != 0) {
            error(l, 0, "'*%s' is given twice (first on line %s)", {keyword, num(*seen)});
            return;
        }
        *seen = l.number;
        if (!need(1)) return;
        if (const auto n = number(l, args[0], 1, health ? 999 : 99)) *field = *n;
    } else if (keyword == "map" || keyword == "start") {
        leave_finale();
        section_ = Section::none;
        int& seen = keyword == "map" ? map_line_ : start_line_;
        if (seen != 0) {
            error(l, 0, "'*%s' is given twice (first on line %s)", {keyword, num(seen)});
            return;
        }
        seen = l.number;
        if (!need(2)) return;
        const auto a = number(l, args[0], 1, 9), b = number(l, args[1], 1, 9);
        if (keyword == "map") {
            if (a) s_.columns = *a;
            if (b) s_.rows = *b;
        } else {
            start_columns_ = {column_of(l.text, args[0].at), column_of(l.text, args[1].at)};
            if (a) s_.start_x = *a;
            if (b) s_.start_y = *b;
        }
    } else if (keyword == "place") {
        leave_finale();
        section_ = Section::place;
        copy_numbers();
        Place p;
        std::array<int, 2> columns{1, 1};
        if (args.size() < 3) {
            error(l, l.text.size(), "'*place' needs a column, a row and the place's name");
        } else {
            if (const auto x = number(l, args[0], 1, 9)) p.x = *x;
            if (const auto y = number(l, args[1], 1, 9)) p.y = *y;
            p.name = rest_text(l, args[2].at, keyword);
            columns = {column_of(l.text, args[0].at), column_of(l.text, args[1].at)};
        }
        add(s_.places, std::move(p));
        places_.push_back({l.number, columns});
    } else if (keyword == "entrance" || keyword == "teacher" || keyword == "locked") {
        if (section_ != Section::place || s_.places.back().kind != Place::Kind::plain || places_.back().has_content) {
            error(l, 0, "'*%s' belongs right under '*place'", {keyword});
            return;
        }
        if (keyword != "teacher" && !nothing_after()) return;
        Place& p = s_.places.back();
        const int index = static_cast<int>(places_.size()) - 1;
        if (keyword == "entrance") {
            if (entrance_ >= 0) {
                error(l, 0, "a story has one entrance (the first is on line %s)",
                      {num(places_[static_cast<std::size_t>(entrance_)].line)});
                return;
            }
            entrance_ = index;
            p.kind = Place::Kind::entrance;
        } else if (keyword == "teacher") {
            p.kind = Place::Kind::teacher;
            if (!args.empty()) p.teacher_name = rest_text(l, args[0].at, keyword);
            p.teacher = ++s_.bounds.teachers;
            if (p.teacher == max_teachers + 1) error(l, 0, "a story has at most %s teachers", {num(max_teachers)});
        } else {
            if (locked_ >= 0) {
                error(l, 0, "a story has one locked place (the first is on line %s)",
                      {num(places_[static_cast<std::size_t>(locked_)].line)});
                return;
            }
            locked_ = index;
            p.kind = Place::Kind::locked;
            section_ = Section::finale;
        }
    } else if (keyword == "pause" || keyword == "clear" || keyword == "empty" || keyword == "write") {
        std::vector<Action>* list = actions(l, keyword);
        if (!list) return;
        if (keyword == "pause") {
            if (!need(1)) return;
            if (const auto ms = number(l, args[0], 0, 60000)) add(*list, {Action::Kind::pause, {}, true, *ms});
        } else if (keyword == "write") {
            add(*list, {Action::Kind::write, rest_text(l, end, keyword), false, 0});
        } else if (nothing_after()) {
            add(*list, {keyword == "clear" ? Action::Kind::clear : Action::Kind::empty, {}, true, 0});
        }
    } else if (keyword == "step") {
        Step* st = step_for(l, keyword, true);
        if (!st) return;
        if (args.size() != 1) {
            error(l, args.size() > 1 ? args[1].at : l.text.size(), "'*step' needs one name, without blanks");
            return;
        }
        const std::string_view name = args[0].text;
        if (const auto first = step_names_.find(name)) {
            error(l, args[0].at, "two steps are named '%s' (the first is on line %s)",
                  {quoted(name), num(nodes_[*first].line)});
            return;
        }
        if (keep_) st->name = std::string(name);
        nodes_.back().name_at = static_cast<std::uint32_t>(name.data() - bytes_.data());
        nodes_.back().name_size = static_cast<std::uint32_t>(name.size());
        step_names_.add(nodes_.size() - 1);
    } else if (keyword == "goto" || keyword == "end" || keyword == "choice") {
        if (!step_for(l, keyword, false)) return;
        Node& st = nodes_.back();
        st.exit_line = l.number;
        if (keyword == "goto") {
            st.exit = Step::Exit::go;
            if (args.size() != 1) {
                error(l, args.size() > 1 ? args[1].at : l.text.size(), "'*goto' needs one step's name");
                return;
            }
            references_.push_back(
                {args[0].text, l.number, column_of(l.text, args[0].at), nodes_.size() - 1, goto_target});
        } else if (keyword == "end") {
            st.exit = Step::Exit::end;
            nothing_after();
        } else {
            st.exit = Step::Exit::choose;
            if (!nothing_after()) return;
            choice_open_ = true;
            choice_line_ = l.number;
        }
    } else if (keyword == "option" || keyword == "otherwise") {
        if (section_ != Section::finale || !choice_open_) {
            error(l, 0, "'*%s' belongs under '*choice'", {keyword});
            return;
        }
        Node& st = nodes_.back();
        if (keyword == "option") {
            if (args.size() != 2) {
                error(l, args.size() > 2 ? args[2].at : l.text.size(), "'*option' needs a number and a step's name");
                return;
            }
            const auto n = number(l, args[0], 0, max_option);
            if (!n) return;
            // The numbers taken are those of one choice at a time: the last one's are let go here.
            const std::size_t here = nodes_.size() - 1;
            if (option_taken_.empty()) option_taken_.resize(max_option + 1);
            if (options_of_ != here) {
                let_go_options(nodes_[options_of_]);
                options_of_ = here;
            }
            if (option_taken_[static_cast<std::size_t>(*n)]) {
                error(l, args[0].at, "option %s is given twice", {num(*n)});
                return;
            }
            option_taken_[static_cast<std::size_t>(*n)] = true;
            options_.push_back({*n, no_node});
            st.options_to = static_cast<std::uint32_t>(options_.size());
            references_.push_back({args[1].text, l.number, column_of(l.text, args[1].at), here,
                                   static_cast<int>(st.options_to - st.options_from) - 1});
        } else {
            choice_open_ = false;
            if (st.options_from == st.options_to) error(l, 0, "'*choice' needs '*option' lines and then '*otherwise'");
            if (args.size() != 1) {
                error(l, args.size() > 1 ? args[1].at : l.text.size(), "'*otherwise' needs one step's name");
                return;
            }
            references_.push_back({args[0].text, l.number, column_of(l.text, args[0].at), nodes_.size() - 1,
                                   otherwise_target});
        }
    } else {
        error(l, 0, "unknown keyword '*%s'", {quoted(keyword)});
    }
}

Reading Reader::read() {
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
    copy_numbers();
    finish();
    if (problems_.any_error()) return {std::nullopt, problems_.take()};
    if (!keep_) return duels();
    build_finale();
    for (const ClassNode& c : classes_) sources_.classes.push_back(c.line);
    for (const PlaceNode& p : places_) sources_.places.push_back(p.line);
    return {std::move(s_), problems_.take(), std::move(sources_)};
}

void Reader::finish() {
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
    if (!nodes_.empty()) check_finale();

    Bounds& b = s_.bounds;
    b.max_level = 1 + 50 * b.teachers / 100;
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

// Calls `to` with every step the step at `i` may go on to (a name that
// is no step's leads nowhere: it is refused on its own).
template <class To>
void each_next(const std::vector<Node>& finale, const std::vector<NodeOption>& options, std::size_t i, To to) {
    const Node& st = finale[i];
    switch (st.exit) {
        case Step::Exit::next:
            if (i + 1 < finale.size()) to(i + 1);
            break;
        case Step::Exit::go:
            if (st.target != no_node) to(st.target);
            break;
        case Step::Exit::choose:
            for (std::uint32_t k = st.options_from; k < st.options_to; ++k)
                if (options[k].target != no_node) to(options[k].target);
            if (st.otherwise != no_node) to(st.otherwise);
            break;
        case Step::Exit::end: break;
    }
}

// Whether a step names a step that does not exist (and is refused for it).
bool leads_nowhere(const Node& st, const std::vector<NodeOption>& options) {
    if (st.exit == Step::Exit::go) return st.target == no_node;
    if (st.exit != Step::Exit::choose) return false;
    return st.otherwise == no_node || std::any_of(options.begin() + st.options_from, options.begin() + st.options_to,
                                                  [](const NodeOption& o) { return o.target == no_node; });
}

// A clean story read for its problems: what its duels' warnings weigh, the
// classes and the teachers' numbers, and nothing else.
Reading Reader::duels() {
    Story d;
    Sources sources;
    for (std::size_t i = 0; i < classes_.size(); ++i) {
        d.classes.push_back({std::move(s_.classes[i].name), classes_[i].hp, classes_[i].dmg});
        sources.classes.push_back(classes_[i].line);
    }
    for (const PlaceNode& p : places_) {
        if (p.kind != Place::Kind::teacher) continue;
        Place t;
        t.x = p.x, t.y = p.y, t.kind = p.kind, t.teacher = static_cast<int>(d.places.size()) + 1, t.hp = p.hp, t.dmg = p.dmg;
        d.places.push_back(std::move(t));
        sources.places.push_back(p.line);
    }
    return {std::move(d), problems_.take(), std::move(sources)};
}

// The engine's steps, their texts joined by where each goes.
void Reader::build_finale() {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        Step& st = s_.finale[i];
        st.exit = n.exit;
        st.target = n.exit == Step::Exit::go ? n.target : 0;
        st.otherwise = n.exit == Step::Exit::choose ? n.otherwise : 0;
        for (std::uint32_t k = n.options_from; k < n.options_to; ++k)
            st.options.push_back({options_[k].number, options_[k].target});
    }
}

// The finale must always come to an end, and never go round without asking
// the player. Each pass is one walk over the steps and their ways on, with
// lists of its own rather than the call stack, however long the finale.
void Reader::check_finale() {
    const std::vector<Node>& finale = nodes_;
    const std::size_t n = finale.size();
    const auto nowhere = [&](const Node& st) { return leads_nowhere(st, options_); };
    const auto next = [&](std::size_t i, auto to) { each_next(finale, options_, i, to); };
    // Steps already refused count as ending, so one fault is told once.
    std::vector<bool> ends(n, false);
    for (std::size_t i = 0; i < n; ++i) ends[i] = finale[i].exit == Step::Exit::end || nowhere(finale[i]);
    if (finale.back().exit == Step::Exit::next) {
        ends[n - 1] = true;
        error_at(finale_end_, 1, "the finale runs out here: end its last step with '*end', '*goto' or '*choice'");
    }
    const auto unconditional = [&](std::size_t i) -> std::optional<std::size_t> {
        const Node& st = finale[i];
        if (st.exit == Step::Exit::go && st.target != no_node) return st.target;
        if (st.exit == Step::Exit::next && i + 1 < n) return i + 1;
        return std::nullopt;
    };

    // Steps joined without a question between them form chains; a chain
    // that comes back on itself would play for ever. Each step is walked once.
    std::vector<std::uint8_t> state(n, 0);  // 0 unseen, 1 on the walk, 2 done
    std::vector<std::uint32_t> walk;
    for (std::size_t i = 0; i < n; ++i) {
        walk.clear();
        std::optional<std::size_t> at = i;
        while (at && state[*at] == 0) {
            state[*at] = 1;
            walk.push_back(static_cast<std::uint32_t>(*at));
            at = unconditional(*at);
        }
        if (at && state[*at] == 1) {
            for (auto w = std::find(walk.begin(), walk.end(), *at); w != walk.end(); ++w) ends[*w] = true;
            const std::size_t from = walk.back();
            error_at(finale[from].exit_line != 0 ? finale[from].exit_line : finale[from].line, 1,
                     "the finale goes round from here to step '%s' without ever reading a number",
                     {finale[*at].name_size == 0 ? std::string_view("(start)") : quoted(name_of(finale[*at]))});
        }
        for (const std::size_t w : walk) state[w] = 2;
    }

    // Which steps play, from the first.
    std::vector<bool> reached(n, false);
    std::vector<std::uint32_t> todo{0};
    reached[0] = true;
    while (!todo.empty()) {
        const std::size_t i = todo.back();
        todo.pop_back();
        next(i, [&](std::size_t j) {
            if (!reached[j]) reached[j] = true, todo.push_back(static_cast<std::uint32_t>(j));
        });
    }

    // Which steps can come to an end: back from those that do, along the
    // ways into each step (all of them, by step, in one table).
    std::vector<std::uint32_t> into(n + 1, 0), from;
    for (std::size_t i = 0; i < n; ++i) next(i, [&](std::size_t j) { ++into[j]; });
    for (std::size_t j = 1; j <= n; ++j) into[j] += into[j - 1];
    from.resize(into[n]);
    for (std::size_t i = 0; i < n; ++i)
        next(i, [&](std::size_t j) { from[--into[j]] = static_cast<std::uint32_t>(i); });
    // Now the ways into step j are from[into[j]] up to from[into[j + 1]].
    for (std::size_t i = 0; i < n; ++i)
        if (ends[i]) todo.push_back(static_cast<std::uint32_t>(i));
    while (!todo.empty()) {
        const std::size_t j = todo.back();
        todo.pop_back();
        for (std::uint32_t k = into[j]; k < into[j + 1]; ++k)
            if (!ends[from[k]]) ends[from[k]] = true, todo.push_back(from[k]);
    }

    // Past a name that is no step's, what plays is not known: no step is
    // said to be never reached.
    const bool broken = std::any_of(finale.begin(), finale.end(), nowhere);
    bool stuck = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!reached[i]) {
            if (broken || unreachable(i)) continue;  // for the latter, said where it was read
            if (finale[i].name_size == 0)
                warning_at(finale[i].line, 1, "the lines from here are never reached");
            else
                warning_at(finale[i].line, 1, "step '%s' is never reached", {quoted(name_of(finale[i]))});
        } else if (!ends[i] && !stuck) {
            error_at(finale[i].line, 1, "from this step the finale can never reach '*end'");
            stuck = true;  // the first is enough: those after it are stuck for the same reason
        }
    }
}

}  // namespace

Reading read_story(std::string_view bytes, Keep keep) { return Reader(bytes, keep).read(); }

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
