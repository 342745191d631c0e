// The packed story: every table of a story as numbers and sized texts, one after another.
#include "story/pack.hpp"

#include <algorithm>

namespace szkolne {

namespace {

// Changes whenever the layout below does: a page and its game are built
// together, and a pack of another layout is refused, never misread.
constexpr std::string_view header = "szkolne-story-pack 5 ";

// Numbers in decimal, each ending with a blank; a text is its size in
// bytes, then its bytes. Plain text, so that the page's gzip packs it as
// well as the story file (and a blank, unlike a line break, needs no escape
// in the page's JSON).
class Writer {
public:
    Writer& operator<<(long long n) {
        out += std::to_string(n);
        out += ' ';
        return *this;
    }
    Writer& operator<<(std::string_view s) {
        *this << static_cast<long long>(s.size());
        out += s;
        return *this;
    }
    void actions(const std::vector<Action>& list) {
        *this << static_cast<long long>(list.size());
        for (const Action& a : list) *this << static_cast<int>(a.kind) << a.text << (a.line_break ? 1 : 0) << a.ms;
    }
    void strictness(Strictness s) { *this << (s.case_matters ? 1 : 0) << (s.letters_matter ? 1 : 0); }
    void decimal(const Decimal& d) { *this << (d.negative ? 1 : 0) << d.digits << static_cast<long long>(d.scale); }
    void questions(const std::vector<Question>& list) {
        *this << static_cast<long long>(list.size());
        for (const Question& q : list) {
            *this << q.line;
            actions(q.text);
            *this << static_cast<int>(q.kind) << static_cast<long long>(q.spellings.size());
            for (const std::string& s : q.spellings) *this << s;
            *this << static_cast<long long>(q.numbers.size());
            for (const NumberAnswer& n : q.numbers) decimal(n.value), decimal(n.within);
            *this << static_cast<long long>(q.options.size());
            for (const std::string& o : q.options) *this << o;
            *this << static_cast<long long>(q.picks.size());
            for (const std::size_t p : q.picks) *this << static_cast<long long>(p);
            actions(q.right);
            actions(q.wrong);
            strictness(q.strict);
            *this << q.told;
        }
    }

    std::string out{header};
};

// Reads what Writer wrote; the first thing amiss leaves it failed, and every
// read after that gives zero. Small on purpose: it is the whole of what the
// players' page has for reading a story.
class Cursor {
public:
    explicit Cursor(std::string_view rest) : at_(rest.data()), end_(rest.data() + rest.size()) {}

    bool ok() const { return ok_; }
    bool at_end() const { return at_ == end_; }
    void fail() { ok_ = false; }

    int integer(long long least, long long most) {
        long long n = 0;
        const char* start = at_;
        while (ok_ && at_ != end_ && *at_ >= '0' && *at_ <= '9' && n <= most) n = n * 10 + (*at_++ - '0');
        if (at_ == start || at_ == end_ || *at_++ != ' ' || n < least || n > most) ok_ = false;
        return ok_ ? static_cast<int>(n) : 0;
    }
    // How many of something follow: each takes a byte at least, so a count
    // past what is left is a broken pack, never a huge allocation.
    std::size_t count() { return static_cast<std::size_t>(integer(0, end_ - at_)); }
    std::string text() {
        const std::size_t size = count();
        if (size > static_cast<std::size_t>(end_ - at_)) ok_ = false;  // what is left after the size itself
        if (!ok_) return {};
        const char* from = at_;
        at_ += size;
        return {from, size};
    }
    // A list of `count()` things, each read by `read(thing)`. Made at its
    // size at once: no growing, whose code would be most of the page's reader.
    template <class T, class Read>
    void list(std::vector<T>& into, Read read) {
        std::vector<T> items(count());
        for (std::size_t i = 0; i < items.size() && ok_; ++i) read(items[i], i);
        into = std::move(items);
    }
    void actions(std::vector<Action>& into) {
        list(into, [this](Action& a, std::size_t) {
            a.kind = static_cast<Action::Kind>(integer(0, static_cast<int>(Action::Kind::clear)));
            a.text = text();
            a.line_break = integer(0, 1) != 0;
            a.ms = integer(0, most);
        });
    }

    Strictness strictness() {
        Strictness s;
        s.case_matters = integer(0, 1) != 0;
        s.letters_matter = integer(0, 1) != 0;
        return s;
    }
    // A decimal as answer.hpp keeps it, or a failed pack: digits without a
    // leading zero, a fraction without a trailing one, zero never negative.
    Decimal decimal() {
        Decimal d;
        d.negative = integer(0, 1) != 0;
        d.digits = text();
        d.scale = static_cast<std::size_t>(integer(0, most));
        const bool digits = std::all_of(d.digits.begin(), d.digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || d.digits.starts_with('0') || (d.scale > 0 && (d.digits.empty() || d.digits.back() == '0')) ||
            (d.digits.empty() && d.negative))
            fail();
        return d;
    }
    void questions(std::vector<Question>& into) {
        list(into, [this](Question& q, std::size_t) {
            q.line = integer(0, most);
            actions(q.text);
            q.kind = static_cast<Question::Kind>(integer(0, static_cast<int>(Question::Kind::choice)));
            list(q.spellings, [this](std::string& s, std::size_t) { s = text(); });
            list(q.numbers, [this](NumberAnswer& n, std::size_t) {
                n.value = decimal();
                n.within = decimal();
                if (n.within.negative) fail();
            });
            list(q.options, [this](std::string& o, std::size_t) { o = text(); });
            list(q.picks, [this](std::size_t& p, std::size_t) { p = static_cast<std::size_t>(integer(1, most)); });
            actions(q.right);
            actions(q.wrong);
            q.strict = strictness();
            q.told = text();
            // A question the game can ask: an answer of its own kind, and picks among its options.
            const bool answered = q.kind == Question::Kind::words    ? !q.spellings.empty()
                                  : q.kind == Question::Kind::number ? !q.numbers.empty()
                                                                     : !q.picks.empty();
            if (!answered) fail();
            for (const std::size_t p : q.picks)
                if (p > q.options.size()) fail();
        });
    }

    static constexpr int most = 1 << 30;

private:
    const char* at_;
    const char* end_;
    bool ok_ = true;
};


}  // namespace

std::string pack(const Story& s) {
    Writer w;
    w << s.title << s.welcome << static_cast<long long>(s.about.size());
    for (const std::string& line : s.about) w << line;
    w << static_cast<long long>(s.classes.size());
    for (const PlayerClass& c : s.classes) w << c.name << c.hp << c.dmg;
    w << s.columns << s.rows << s.start_x << s.start_y << static_cast<long long>(s.places.size());
    for (const Place& p : s.places) {
        w << p.name << p.x << p.y << static_cast<int>(p.kind) << p.teacher << p.teacher_name << p.hp << p.dmg;
        w.actions(p.scene);
        w.questions(p.questions);
    }
    w << static_cast<long long>(s.finale.size());
    for (const Step& step : s.finale) {
        w << step.name << step.line;
        w.actions(step.actions);
        w << static_cast<int>(step.exit) << static_cast<long long>(step.target)
          << static_cast<long long>(step.options.size());
        for (const Step::Option& o : step.options) w << o.number << static_cast<long long>(o.target);
        w << static_cast<long long>(step.otherwise);
        w.questions(step.question);
    }
    const Bounds& b = s.bounds;
    w << b.teachers << b.max_level << b.class_hp_max << b.class_dmg_min << b.class_dmg_max;
    // Only the words the story gives: the page's game has every default.
    w << s.language;
    w.strictness(s.strict);
    for (std::size_t i = 0; i < word_count; ++i)
        if (s.words[i]) w << static_cast<long long>(i) << *s.words[i];
    // The page's words after the engine's, numbered on from them.
    for (const auto& [index, text] : s.page_words) w << static_cast<long long>(word_count + index) << text;
    return std::move(w.out);
}

std::optional<Story> unpack(std::string_view packed, Unpack what) {
    if (!packed.starts_with(header)) return std::nullopt;
    Cursor in(packed.substr(header.size()));
    constexpr int most = Cursor::most;
    Story s;
    s.title = in.text();
    s.welcome = in.text();
    in.list(s.about, [&](std::string& line, std::size_t) { line = in.text(); });
    // A blow is drawn below a damage, so none may be below 1.
    in.list(s.classes, [&](PlayerClass& c, std::size_t) {
        c.name = in.text();
        c.hp = in.integer(1, most);
        c.dmg = in.integer(1, most);
    });
    s.columns = in.integer(1, 9);
    s.rows = in.integer(1, 9);
    s.start_x = in.integer(1, s.columns);
    s.start_y = in.integer(1, s.rows);
    s.cells.assign(static_cast<std::size_t>(s.columns * s.rows), -1);
    in.list(s.places, [&](Place& p, std::size_t i) {
        p.name = in.text();
        p.x = in.integer(1, s.columns);
        p.y = in.integer(1, s.rows);
        p.kind = static_cast<Place::Kind>(in.integer(0, static_cast<int>(Place::Kind::locked)));
        const int teacher = p.kind == Place::Kind::teacher ? 1 : 0;
        p.teacher = in.integer(teacher, teacher * max_teachers);
        p.teacher_name = in.text();
        p.hp = in.integer(teacher, most);
        p.dmg = in.integer(teacher, most);
        in.actions(p.scene);
        in.questions(p.questions);
        if (!p.questions.empty() && p.kind != Place::Kind::teacher) in.fail();
        if (!in.ok()) return;  // x and y may be 0
        int& cell = s.cells[static_cast<std::size_t>((p.y - 1) * s.columns + (p.x - 1))];
        if (cell >= 0) in.fail();
        cell = static_cast<int>(i);
    });
    // Steps lead to steps by their index: each is checked once all are read.
    in.list(s.finale, [&](Step& step, std::size_t) {
        step.name = in.text();
        step.line = in.integer(0, most);
        in.actions(step.actions);
        step.exit = static_cast<Step::Exit>(in.integer(0, static_cast<int>(Step::Exit::ask)));
        // Counts are at most the bytes left, far below 32 bits.
        step.target = static_cast<std::uint32_t>(in.count());
        in.list(step.options, [&](Step::Option& o, std::size_t) {
            o.number = in.integer(0, most);
            o.target = in.count();
        });
        step.otherwise = static_cast<std::uint32_t>(in.count());
        in.questions(step.question);
        if (step.question.size() != (step.exit == Step::Exit::ask ? 1u : 0u)) in.fail();
    });
    for (const Step& step : s.finale) {
        bool out = step.target >= s.finale.size() || step.otherwise >= s.finale.size();
        for (const Step::Option& o : step.options) out |= o.target >= s.finale.size();
        if (out) in.fail();
    }
    Bounds& b = s.bounds;
    b.teachers = in.integer(1, max_teachers);
    for (int* n : {&b.max_level, &b.class_hp_max, &b.class_dmg_min, &b.class_dmg_max})
        *n = in.integer(0, most);
    s.language = in.text();
    s.strict = in.strictness();
    while (in.ok() && !in.at_end()) {
        const auto w = static_cast<std::size_t>(in.integer(0, static_cast<long long>(word_count + page_word_count) - 1));
        if (w < word_count) s.words[w] = in.text();
        else if (what == Unpack::whole) s.page_words.emplace_back(w - word_count, in.text());
        else in.text();
    }
    if (!in.ok() || s.classes.empty()) return std::nullopt;
    return s;
}

}  // namespace szkolne
