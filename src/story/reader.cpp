// The story reader: a story file's lines into the tables the engine plays, or every problem at its place.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>

#include "console/console.hpp"
#include "console/language.hpp"
#include "console/text.hpp"
#include "story/finale_check.hpp"
#include "story/problems.hpp"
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

constexpr int max_option = 999999;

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

    // The commands, a row each in `commands` below: where one may stand,
    // what follows it, whether it is given once, and what it sets. A line
    // goes through those in that order; the handler is called once the
    // command stands where it may and is not refused as given again.
    enum class Stand {
        anywhere,       // begins a part of the story, ending what was open
        under_numbers,  // right under *class or *teacher, before a scene
        under_place,    // right under *place, before anything else
        in_scene,       // among what a scene or the finale's step plays
        in_finale,      // in the finale's current step
        new_step,       // in the finale, beginning a step
        under_choice,   // under *choice, before its *otherwise
    };
    enum class Takes {
        nothing,
        text,             // a text to the end of the line, needed
        maybe_text,       // a text to the end of the line, or nothing
        numbers,          // `count` whole numbers, each in its range
        word,             // one word without blanks
        place,            // a column, a row and a name
        number_and_word,  // a number in the first range and a step's name
    };
    enum class Once {
        any,      // as often as wanted
        refused,  // given again, refused whole
        told,     // given again, refused but its text still checked
    };
    struct Range {
        int lo = 0, hi = 0;
    };
    // A command's line as the handler gets it.
    struct Given {
        std::string_view keyword{};
        std::size_t end = 0;  // where the keyword ends in the line
        std::vector<Token> args{};
        bool ok = true;       // what follows fits (as far as the command needs it to)
        bool again = false;   // a command said once, given again
        std::array<std::optional<int>, 2> numbers{};
        std::string text{};
        std::vector<Action>* actions = nullptr;  // in_scene: what it adds to
        int* seen = nullptr;   // under_numbers: where the entry's number was given
        int* field = nullptr;  // under_numbers: the entry's number
    };
    struct Command {
        std::string_view keyword{};
        Stand stands{};
        std::optional<Section> begins{};  // anywhere: the part it begins at once, if it does
        Takes takes = Takes::nothing;
        int count = 0;  // numbers
        std::array<Range, 2> ranges{};
        std::string_view needs{};  // word, place, number_and_word: what it says when they do not fit
        Once once = Once::any;
        int Reader::*seen = nullptr;  // once: where it was given first (none: the entry's, from where it stands)
        void (Reader::*handler)(const Line&, Given&) = nullptr;
    };
    static const std::array<Command, 24> commands;
    friend std::vector<std::string_view> szkolne::story_keywords();

    void command(const Line& l);
    bool stands(const Line& l, const Command& c, Given& g);
    void take(const Line& l, const Command& c, Given& g);
    bool given_before(const Line& l, const Command& c, Given& g);
    void title(const Line& l, Given& g);
    void welcome(const Line& l, Given& g);
    void language(const Line& l, Given& g);
    void words(const Line& l, Given& g);
    void about(const Line& l, Given& g);
    void player_class(const Line& l, Given& g);
    void health_or_damage(const Line& l, Given& g);
    void map(const Line& l, Given& g);
    void start(const Line& l, Given& g);
    void place(const Line& l, Given& g);
    void entrance(const Line& l, Given& g);
    bool only_one(const Line& l, int& first, std::string_view english);
    void teacher(const Line& l, Given& g);
    void locked(const Line& l, Given& g);
    void pause(const Line& l, Given& g);
    void shown(const Line& l, Given& g);  // *clear and *empty
    void write(const Line& l, Given& g);
    void step(const Line& l, Given& g);
    void go(const Line& l, Given& g);
    void end(const Line& l, Given& g);
    void choice(const Line& l, Given& g);
    void option(const Line& l, Given& g);
    void otherwise(const Line& l, Given& g);
    void text(const Line& l);
    void word(const Line& l);  // a line under *words
    void check_placeholders(const Line& l, std::size_t from, std::string_view text, std::string_view name,
                            std::string_view allowed);
    void check_compass();
    // `keyword`: the command being placed, or empty for a story line; named
    // in a message only when there is one to give.
    std::vector<Action>* actions(const Line& l, std::string_view keyword);
    Step* step_for(const Line& l, std::string_view keyword, bool starts_step);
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
    void finish();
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
            if (follows_an_exit(nodes_, nodes_.size() - 1)) return &reuse_last_step(l);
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
    if (sources_.steps.size() == s_.finale.size()) sources_.steps.back().clear();  // its lines go with its actions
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

// Every command, in the order of the manual.
const std::array<Reader::Command, 24> Reader::commands{{
    {.keyword = "title", .stands = Stand::anywhere, .begins = Section::none, .takes = Takes::text, .once = Once::told,
     .seen = &Reader::title_line_, .handler = &Reader::title},
    {.keyword = "welcome", .stands = Stand::anywhere, .begins = Section::none, .takes = Takes::text,
     .once = Once::told, .seen = &Reader::welcome_line_, .handler = &Reader::welcome},
    {.keyword = "language", .stands = Stand::anywhere, .begins = Section::none, .takes = Takes::word,
     .needs = "'*language' needs one language tag, such as pl, en or pt-BR", .once = Once::refused,
     .seen = &Reader::language_line_, .handler = &Reader::language},
    {.keyword = "words", .stands = Stand::anywhere, .begins = Section::words, .once = Once::told,
     .seen = &Reader::words_line_, .handler = &Reader::words},
    {.keyword = "about", .stands = Stand::anywhere, .begins = std::nullopt, .once = Once::told,
     .seen = &Reader::about_line_, .handler = &Reader::about},
    {.keyword = "class", .stands = Stand::anywhere, .begins = Section::player_class, .takes = Takes::text,
     .handler = &Reader::player_class},
    {.keyword = "health", .stands = Stand::under_numbers, .takes = Takes::numbers, .count = 1, .ranges = {{{1, 999}}},
     .once = Once::refused, .handler = &Reader::health_or_damage},
    {.keyword = "damage", .stands = Stand::under_numbers, .takes = Takes::numbers, .count = 1, .ranges = {{{1, 99}}},
     .once = Once::refused, .handler = &Reader::health_or_damage},
    {.keyword = "map", .stands = Stand::anywhere, .begins = Section::none, .takes = Takes::numbers, .count = 2,
     .ranges = {{{1, 9}, {1, 9}}}, .once = Once::refused, .seen = &Reader::map_line_, .handler = &Reader::map},
    {.keyword = "start", .stands = Stand::anywhere, .begins = Section::none, .takes = Takes::numbers, .count = 2,
     .ranges = {{{1, 9}, {1, 9}}}, .once = Once::refused, .seen = &Reader::start_line_, .handler = &Reader::start},
    {.keyword = "place", .stands = Stand::anywhere, .begins = Section::place, .takes = Takes::place,
     .ranges = {{{1, 9}, {1, 9}}}, .needs = "'*place' needs a column, a row and the place's name",
     .handler = &Reader::place},
    {.keyword = "entrance", .stands = Stand::under_place, .handler = &Reader::entrance},
    {.keyword = "teacher", .stands = Stand::under_place, .takes = Takes::maybe_text, .handler = &Reader::teacher},
    {.keyword = "locked", .stands = Stand::under_place, .handler = &Reader::locked},
    {.keyword = "pause", .stands = Stand::in_scene, .takes = Takes::numbers, .count = 1, .ranges = {{{0, 60000}}},
     .handler = &Reader::pause},
    {.keyword = "clear", .stands = Stand::in_scene, .handler = &Reader::shown},
    {.keyword = "empty", .stands = Stand::in_scene, .handler = &Reader::shown},
    {.keyword = "write", .stands = Stand::in_scene, .takes = Takes::text, .handler = &Reader::write},
    {.keyword = "step", .stands = Stand::new_step, .takes = Takes::word, .needs = "'*step' needs one name, without blanks",
     .handler = &Reader::step},
    {.keyword = "goto", .stands = Stand::in_finale, .takes = Takes::word, .needs = "'*goto' needs one step's name",
     .handler = &Reader::go},
    {.keyword = "choice", .stands = Stand::in_finale, .handler = &Reader::choice},
    {.keyword = "option", .stands = Stand::under_choice, .takes = Takes::number_and_word,
     .ranges = {{{0, max_option}}}, .needs = "'*option' needs a number and a step's name", .handler = &Reader::option},
    {.keyword = "otherwise", .stands = Stand::under_choice, .takes = Takes::word,
     .needs = "'*otherwise' needs one step's name", .handler = &Reader::otherwise},
    {.keyword = "end", .stands = Stand::in_finale, .handler = &Reader::end},
}};

void Reader::command(const Line& l) {
    std::size_t end = 1;
    while (end < l.text.size() && !is_space(l.text[end])) ++end;
    const std::string_view keyword = l.text.substr(1, end - 1);
    const auto c = std::find_if(commands.begin(), commands.end(), [&](const Command& row) { return row.keyword == keyword; });
    if (c == commands.end()) {
        error(l, 0, "unknown keyword '*%s'", {quoted(keyword)});
        return;
    }
    Given g{keyword, end, tokens(l.text.substr(end), end)};
    if (!stands(l, *c, g)) return;
    if (c->once == Once::refused && given_before(l, *c, g)) return;
    take(l, *c, g);
    if (c->once == Once::told && g.ok) g.again = given_before(l, *c, g);
    (this->*c->handler)(l, g);
}

// Whether the command may stand here, said when it may not; a command
// that begins a part ends the finale's open choice.
bool Reader::stands(const Line& l, const Command& c, Given& g) {
    switch (c.stands) {
        case Stand::anywhere:
            if (choice_open_) error_at(choice_line_, 1, "'*choice' needs '*option' lines and then '*otherwise'");
            choice_open_ = false;
            if (c.begins) section_ = *c.begins;
            return true;
        case Stand::under_numbers: {
            const bool health = c.keyword == "health";
            if (section_ == Section::player_class) {
                g.field = health ? &s_.classes.back().hp : &s_.classes.back().dmg;
                g.seen = &classes_.back().numbers_lines[health ? 0 : 1];
            } else if (section_ == Section::place && s_.places.back().kind == Place::Kind::teacher &&
                       !places_.back().has_content) {
                g.field = health ? &s_.places.back().hp : &s_.places.back().dmg;
                g.seen = &places_.back().numbers_lines[health ? 0 : 1];
            } else {
                error(l, 0, "'*%s' belongs right under '*class' or '*teacher'", {c.keyword});
                return false;
            }
            return true;
        }
        case Stand::under_place:
            if (section_ != Section::place || s_.places.back().kind != Place::Kind::plain || places_.back().has_content) {
                error(l, 0, "'*%s' belongs right under '*place'", {c.keyword});
                return false;
            }
            return true;
        case Stand::in_scene: g.actions = actions(l, c.keyword); return g.actions != nullptr;
        case Stand::in_finale: return step_for(l, c.keyword, false) != nullptr;
        case Stand::new_step: return step_for(l, c.keyword, true) != nullptr;
        case Stand::under_choice:
            if (section_ != Section::finale || !choice_open_) {
                error(l, 0, "'*%s' belongs under '*choice'", {c.keyword});
                return false;
            }
            return true;
    }
    return false;
}

// What follows the keyword, said where it does not fit.
void Reader::take(const Line& l, const Command& c, Given& g) {
    const std::vector<Token>& args = g.args;
    const auto wrong = [&](std::size_t n) {
        g.ok = false;
        error(l, args.size() > n ? args[n].at : l.text.size(), c.needs);
    };
    switch (c.takes) {
        case Takes::nothing:
            if (!args.empty()) {
                error(l, args[0].at, "nothing goes after '*%s'", {c.keyword});
                g.ok = false;
            }
            return;
        case Takes::text: g.text = rest_text(l, g.end, c.keyword); return;
        case Takes::maybe_text:
            if (!args.empty()) g.text = rest_text(l, args[0].at, c.keyword);
            return;
        case Takes::numbers: {
            const auto n = static_cast<std::size_t>(c.count);
            if (args.size() != n) {
                if (args.size() < n)
                    error(l, l.text.size(), "'*%s' needs %s numbers", {c.keyword, num(c.count)});
                else
                    error(l, args[n].at, "'*%s' takes %s numbers; this is one too many", {c.keyword, num(c.count)});
                g.ok = false;
                return;
            }
            for (std::size_t i = 0; i < n; ++i) g.numbers[i] = number(l, args[i], c.ranges[i].lo, c.ranges[i].hi);
            return;
        }
        case Takes::word:
            if (args.size() != 1) wrong(1);
            return;
        case Takes::place:
            if (args.size() < 3) {
                g.ok = false;
                error(l, l.text.size(), c.needs);
                return;
            }
            for (std::size_t i = 0; i < 2; ++i) g.numbers[i] = number(l, args[i], c.ranges[i].lo, c.ranges[i].hi);
            g.text = rest_text(l, args[2].at, c.keyword);
            return;
        case Takes::number_and_word:
            if (args.size() != 2) return wrong(2);
            g.numbers[0] = number(l, args[0], c.ranges[0].lo, c.ranges[0].hi);
            g.ok = g.numbers[0].has_value();
            return;
    }
}

// A command said once: whether it was given before (and said so), or
// where it is given now.
bool Reader::given_before(const Line& l, const Command& c, Given& g) {
    int& seen = c.seen != nullptr ? this->*c.seen : *g.seen;
    if (seen != 0) {
        error(l, 0, "'*%s' is given twice (first on line %s)", {c.keyword, num(seen)});
        return true;
    }
    seen = l.number;
    return false;
}

void Reader::title(const Line&, Given& g) {
    if (!g.again) s_.title = std::move(g.text);
}

void Reader::welcome(const Line&, Given& g) {
    if (!g.again) s_.welcome = std::move(g.text);
}

void Reader::language(const Line& l, Given& g) {
    if (!g.ok) return;
    const std::string_view tag = g.args[0].text;
    const bool letters = std::all_of(tag.begin(), tag.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
    if (!letters || tag.size() > 35) {
        error(l, g.args[0].at, "'%s' is not a language tag: up to 35 letters, digits and '-', such as pl, en or pt-BR",
              {quoted(tag)});
        return;
    }
    s_.language = std::string(tag);
}

// Nothing to set: the lines under it are the words, each read as it comes
// (a section begun even after a slip on its own line, so they are not
// taken for story text).
void Reader::words(const Line&, Given&) {}

void Reader::about(const Line&, Given& g) {
    if (g.ok) section_ = Section::about;
}

void Reader::player_class(const Line& l, Given& g) {
    copy_numbers();
    PlayerClass c{std::move(g.text), 0, 0};
    if (keep_ || s_.classes.size() < 9) s_.classes.push_back(std::move(c));
    else add(s_.classes, std::move(c));
    classes_.push_back({l.number});
    if (classes_.size() == 10) error(l, 0, "a story has at most 9 classes");
}

// Of a class or a teacher.
void Reader::health_or_damage(const Line&, Given& g) {
    if (g.ok && g.numbers[0]) *g.field = *g.numbers[0];
}

void Reader::map(const Line&, Given& g) {
    if (!g.ok) return;
    if (g.numbers[0]) s_.columns = *g.numbers[0];
    if (g.numbers[1]) s_.rows = *g.numbers[1];
}

void Reader::start(const Line& l, Given& g) {
    if (!g.ok) return;
    start_columns_ = {column_of(l.text, g.args[0].at), column_of(l.text, g.args[1].at)};
    if (g.numbers[0]) s_.start_x = *g.numbers[0];
    if (g.numbers[1]) s_.start_y = *g.numbers[1];
}

void Reader::place(const Line& l, Given& g) {
    copy_numbers();
    Place p;
    std::array<int, 2> columns{1, 1};
    if (g.ok) {
        if (g.numbers[0]) p.x = *g.numbers[0];
        if (g.numbers[1]) p.y = *g.numbers[1];
        p.name = std::move(g.text);
        columns = {column_of(l.text, g.args[0].at), column_of(l.text, g.args[1].at)};
    }
    // Kept whole up to a full map even for a check: the duels' warnings name
    // the teachers (a story with more places has errors, and keeps one).
    if (keep_ || s_.places.size() <= static_cast<std::size_t>(max_teachers)) s_.places.push_back(std::move(p));
    else add(s_.places, std::move(p));
    places_.push_back({l.number, columns});
}

// The story's one place of a kind (`first`: its index, or -1): this one,
// unless another came first.
bool Reader::only_one(const Line& l, int& first, std::string_view english) {
    if (first >= 0) {
        error(l, 0, english, {num(places_[static_cast<std::size_t>(first)].line)});
        return false;
    }
    first = static_cast<int>(places_.size()) - 1;
    return true;
}

void Reader::entrance(const Line& l, Given& g) {
    if (g.ok && only_one(l, entrance_, "a story has one entrance (the first is on line %s)"))
        s_.places.back().kind = Place::Kind::entrance;
}

void Reader::teacher(const Line& l, Given& g) {
    Place& p = s_.places.back();
    p.kind = Place::Kind::teacher;
    p.teacher_name = std::move(g.text);
    p.teacher = ++s_.bounds.teachers;
    if (p.teacher == max_teachers + 1) error(l, 0, "a story has at most %s teachers", {num(max_teachers)});
}

void Reader::locked(const Line& l, Given& g) {
    if (!g.ok || !only_one(l, locked_, "a story has one locked place (the first is on line %s)")) return;
    s_.places.back().kind = Place::Kind::locked;
    section_ = Section::finale;
}

void Reader::pause(const Line&, Given& g) {
    if (g.ok && g.numbers[0]) add(*g.actions, {Action::Kind::pause, {}, true, *g.numbers[0]});
}

void Reader::shown(const Line&, Given& g) {
    if (g.ok) add(*g.actions, {g.keyword == "clear" ? Action::Kind::clear : Action::Kind::empty, {}, true, 0});
}

void Reader::write(const Line&, Given& g) { add(*g.actions, {Action::Kind::write, std::move(g.text), false, 0}); }

void Reader::step(const Line& l, Given& g) {
    if (!g.ok) return;
    const std::string_view name = g.args[0].text;
    if (const auto first = step_names_.find(name)) {
        error(l, g.args[0].at, "two steps are named '%s' (the first is on line %s)",
              {quoted(name), num(nodes_[*first].line)});
        return;
    }
    if (keep_) s_.finale.back().name = std::string(name);
    nodes_.back().name_at = static_cast<std::uint32_t>(name.data() - bytes_.data());
    nodes_.back().name_size = static_cast<std::uint32_t>(name.size());
    step_names_.add(nodes_.size() - 1);
}

// *goto
void Reader::go(const Line& l, Given& g) {
    Node& st = nodes_.back();
    st.exit_line = l.number;
    st.exit = Step::Exit::go;
    if (!g.ok) return;
    references_.push_back({g.args[0].text, l.number, column_of(l.text, g.args[0].at), nodes_.size() - 1, goto_target});
}

void Reader::end(const Line& l, Given&) {
    Node& st = nodes_.back();
    st.exit_line = l.number;
    st.exit = Step::Exit::end;
}

void Reader::choice(const Line& l, Given& g) {
    Node& st = nodes_.back();
    st.exit_line = l.number;
    st.exit = Step::Exit::choose;
    if (!g.ok) return;
    choice_open_ = true;
    choice_line_ = l.number;
}

void Reader::option(const Line& l, Given& g) {
    if (!g.ok) return;
    Node& st = nodes_.back();
    const int n = *g.numbers[0];
    // The numbers taken are those of one choice at a time: the last one's are let go here.
    const std::size_t here = nodes_.size() - 1;
    if (option_taken_.empty()) option_taken_.resize(max_option + 1);
    if (options_of_ != here) {
        let_go_options(nodes_[options_of_]);
        options_of_ = here;
    }
    if (option_taken_[static_cast<std::size_t>(n)]) {
        error(l, g.args[0].at, "option %s is given twice", {num(n)});
        return;
    }
    option_taken_[static_cast<std::size_t>(n)] = true;
    options_.push_back({n, no_node});
    st.options_to = static_cast<std::uint32_t>(options_.size());
    references_.push_back({g.args[1].text, l.number, column_of(l.text, g.args[1].at), here,
                           static_cast<int>(st.options_to - st.options_from) - 1});
}

void Reader::otherwise(const Line& l, Given& g) {
    Node& st = nodes_.back();
    choice_open_ = false;
    if (st.options_from == st.options_to) error(l, 0, "'*choice' needs '*option' lines and then '*otherwise'");
    if (!g.ok) return;
    references_.push_back({g.args[0].text, l.number, column_of(l.text, g.args[0].at), nodes_.size() - 1, otherwise_target});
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

// A clean story read for its problems: what its duels' warnings weigh, the
// classes and the teachers' numbers, and nothing else.
Reading Reader::duels() {
    Story d;
    Sources sources;
    for (std::size_t i = 0; i < classes_.size(); ++i) {
        d.classes.push_back({std::move(s_.classes[i].name), classes_[i].hp, classes_[i].dmg});
        sources.classes.push_back(classes_[i].line);
    }
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const PlaceNode& p = places_[i];
        if (p.kind != Place::Kind::teacher) continue;
        Place t;
        t.x = p.x, t.y = p.y, t.kind = p.kind, t.teacher = static_cast<int>(d.places.size()) + 1, t.hp = p.hp, t.dmg = p.dmg;
        if (i < s_.places.size()) {
            t.name = std::move(s_.places[i].name);
            t.teacher_name = std::move(s_.places[i].teacher_name);
        }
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

}  // namespace

Reading read_story(std::string_view bytes, Keep keep) { return Reader(bytes, keep).read(); }

std::vector<std::string_view> story_keywords() {
    std::vector<std::string_view> out;
    for (const auto& c : Reader::commands) out.push_back(c.keyword);
    return out;
}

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
