// The story reader's commands: a row each in one table, saying where it may stand and what it takes, and its handler.
#include <algorithm>
#include <iterator>

#include "story/page_words.hpp"
#include "story/story_reader.hpp"

namespace szkolne {

// Every command, in the order of the manual.
constexpr StoryReader::Command StoryReader::commands[] = {
    {.keyword = "title", .stands = Stand::anywhere, .begins = Section::none, .takes = Takes::text, .once = Once::told,
     .seen = &StoryReader::title_line_, .handler = &StoryReader::title},
    {.keyword = "welcome", .stands = Stand::anywhere, .begins = Section::none, .takes = Takes::text,
     .once = Once::told, .seen = &StoryReader::welcome_line_, .handler = &StoryReader::welcome},
    {.keyword = "language", .stands = Stand::anywhere, .begins = Section::none, .takes = Takes::word,
     .needs = "'*language' needs one language tag, such as pl, en or pt-BR", .once = Once::refused,
     .seen = &StoryReader::language_line_, .handler = &StoryReader::language},
    {.keyword = "words", .stands = Stand::anywhere, .begins = Section::words, .once = Once::told,
     .seen = &StoryReader::words_line_, .handler = &StoryReader::words},
    {.keyword = "about", .stands = Stand::anywhere, .begins = std::nullopt, .once = Once::told,
     .seen = &StoryReader::about_line_, .handler = &StoryReader::about},
    {.keyword = "class", .stands = Stand::anywhere, .begins = Section::player_class, .takes = Takes::text,
     .handler = &StoryReader::player_class},
    {.keyword = "health", .stands = Stand::under_numbers, .takes = Takes::numbers, .count = 1, .ranges = {{{1, 999}}},
     .once = Once::refused, .handler = &StoryReader::health_or_damage},
    {.keyword = "damage", .stands = Stand::under_numbers, .takes = Takes::numbers, .count = 1, .ranges = {{{1, 99}}},
     .once = Once::refused, .handler = &StoryReader::health_or_damage},
    {.keyword = "map", .stands = Stand::anywhere, .begins = Section::none, .takes = Takes::numbers, .count = 2,
     .ranges = {{{1, 9}, {1, 9}}}, .once = Once::refused, .seen = &StoryReader::map_line_, .handler = &StoryReader::map},
    {.keyword = "start", .stands = Stand::anywhere, .begins = Section::none, .takes = Takes::numbers, .count = 2,
     .ranges = {{{1, 9}, {1, 9}}}, .once = Once::refused, .seen = &StoryReader::start_line_, .handler = &StoryReader::start},
    {.keyword = "place", .stands = Stand::anywhere, .begins = Section::place, .takes = Takes::place,
     .ranges = {{{1, 9}, {1, 9}}}, .needs = "'*place' needs a column, a row and the place's name",
     .handler = &StoryReader::place},
    {.keyword = "entrance", .stands = Stand::under_place, .handler = &StoryReader::entrance},
    {.keyword = "teacher", .stands = Stand::under_place, .takes = Takes::maybe_text, .handler = &StoryReader::teacher},
    {.keyword = "locked", .stands = Stand::under_place, .handler = &StoryReader::locked},
    {.keyword = "pause", .stands = Stand::in_scene, .takes = Takes::numbers, .count = 1, .ranges = {{{0, 60000}}},
     .handler = &StoryReader::pause},
    {.keyword = "clear", .stands = Stand::in_scene, .handler = &StoryReader::shown},
    {.keyword = "empty", .stands = Stand::in_scene, .handler = &StoryReader::shown},
    {.keyword = "write", .stands = Stand::in_scene, .takes = Takes::text, .handler = &StoryReader::write},
    {.keyword = "step", .stands = Stand::new_step, .takes = Takes::word, .needs = "'*step' needs one name, without blanks",
     .handler = &StoryReader::step},
    {.keyword = "goto", .stands = Stand::in_finale, .takes = Takes::word, .needs = "'*goto' needs one step's name",
     .handler = &StoryReader::go},
    {.keyword = "choice", .stands = Stand::in_finale, .handler = &StoryReader::choice},
    {.keyword = "option", .stands = Stand::under_choice, .takes = Takes::number_and_word,
     .ranges = {{{0, max_option}}}, .needs = "'*option' needs a number and a step's name", .handler = &StoryReader::option},
    {.keyword = "otherwise", .stands = Stand::under_choice, .takes = Takes::word,
     .needs = "'*otherwise' needs one step's name", .handler = &StoryReader::otherwise},
    {.keyword = "end", .stands = Stand::in_finale, .handler = &StoryReader::end},
    {.keyword = "question", .stands = Stand::asks, .handler = &StoryReader::question},
    {.keyword = "answer", .stands = Stand::in_question, .takes = Takes::text, .handler = &StoryReader::accepted_words},
    {.keyword = "number", .stands = Stand::in_question, .takes = Takes::text, .handler = &StoryReader::accepted_number},
    {.keyword = "offer", .stands = Stand::in_question, .takes = Takes::text, .handler = &StoryReader::offer},
    {.keyword = "pick", .stands = Stand::in_question, .takes = Takes::numbers, .count = 1,
     .ranges = {{{1, max_option}}}, .handler = &StoryReader::pick},
    {.keyword = "right", .stands = Stand::in_question, .handler = &StoryReader::feedback},
    {.keyword = "wrong", .stands = Stand::in_question, .handler = &StoryReader::feedback},
    {.keyword = "ifright", .stands = Stand::in_question, .takes = Takes::word,
     .needs = "'*ifright' needs one step's name", .handler = &StoryReader::question_exit},
    {.keyword = "ifwrong", .stands = Stand::in_question, .takes = Takes::word,
     .needs = "'*ifwrong' needs one step's name", .handler = &StoryReader::question_exit},
    {.keyword = "strict", .stands = Stand::strictness, .takes = Takes::text, .handler = &StoryReader::strictness},
};

void StoryReader::command(const Line& l) {
    // Starts at 1 to pass the '*'. For "*map 5 3" it stops at 4, and the keyword is the three
    // characters from 1.
    std::size_t end = 1;
    while (end < l.text.size() && !is_space(l.text[end])) ++end;
    const std::string_view keyword = l.text.substr(1, end - 1);
    const auto c = std::find_if(std::begin(commands), std::end(commands), [&](const Command& row) { return row.keyword == keyword; });
    if (c == std::end(commands)) {
        error(l, 0, "unknown keyword '*%s'", {quoted(keyword)});
        return;
    }
    // The offset goes to tokens() as well, so that a token's position counts from the start of the
    // line, as error() and column() need it.
    Given g{keyword, end, tokens(l.text.substr(end), end)};
    // A question goes on through its own commands and what a scene plays.
    if (c->stands != Stand::in_question && c->stands != Stand::strictness && c->stands != Stand::in_scene)
        close_question();
    // Comes before the once-only test, so a misplaced command does not count as given. It also
    // fills g.field, g.seen and g.actions, which the later steps use without a check.
    if (!stands(l, *c, g)) return;
    // A refused repeat ends here with its arguments unread. The first line counts as given even if
    // its own arguments turn out wrong.
    if (c->once == Once::refused && given_before(l, *c, g)) return;
    take(l, *c, g);
    // Here the arguments are read first, so faults in a repeat are told too. The handler still
    // runs and looks at g.again where the first text has to stay.
    if (c->once == Once::told && g.ok) g.again = given_before(l, *c, g);
    (this->*c->handler)(l, g);
}

// Whether the command may stand here, said when it may not; a command
// that begins a part ends the finale's open choice.
bool StoryReader::stands(const Line& l, const Command& c, Given& g) {
    switch (c.stands) {
        case Stand::anywhere:
            // A new part has begun while the choice was still waiting for its lines. The error
            // goes to the '*choice' line, and clearing the flag keeps it from being told again.
            if (choice_open_) error_at(choice_line_, 1, "'*choice' needs '*option' lines and then '*otherwise'");
            choice_open_ = false;
            // A row with no section here leaves section_ alone: '*about' sets it in its handler,
            // once its line has proved good. Section::none is a real value and ends the part
            // before.
            if (c.begins) section_ = *c.begins;
            return true;
        case Stand::under_numbers: {
            // The two commands share this case and differ only in the field and in the slot of
            // numbers_lines: 0 for health, 1 for damage, as finish() reads them.
            const bool health = c.keyword == "health";
            if (section_ == Section::player_class) {
                g.field = health ? &s_.classes.back().hp : &s_.classes.back().dmg;
                // The line is kept per class or teacher, not per story, so '*health' may come once
                // under each. given_before() uses this pointer because the two rows have no `seen`
                // of their own.
                g.seen = &classes_.back().numbers_lines[health ? 0 : 1];
            } else if (section_ == Section::place && s_.places.back().kind == Place::Kind::teacher &&
                       !places_.back().has_content) {
                // Points into the vectors' last entries. That holds for this one command, as
                // nothing is added to them before the handler has used it.
                g.field = health ? &s_.places.back().hp : &s_.places.back().dmg;
                g.seen = &places_.back().numbers_lines[health ? 0 : 1];
            } else {
                error(l, 0, "'*%s' belongs right under '*class' or '*teacher'", {c.keyword});
                return false;
            }
            return true;
        }
        case Stand::under_place:
            // The kind must still be plain, so a place that has become an entrance, a teacher or
            // the locked one takes no second kind, and the command has to come before the place
            // has any content.
            if (section_ != Section::place || s_.places.back().kind != Place::Kind::plain || places_.back().has_content) {
                error(l, 0, "'*%s' belongs right under '*place'", {c.keyword});
                return false;
            }
            return true;
        // The list found here is where pause(), shown() and write() add their action. They rely on
        // it being set, which a null result prevents by stopping the command.
        case Stand::in_scene: g.actions = actions(l, c.keyword); return g.actions != nullptr;
        case Stand::in_finale: return step_for(l, c.keyword, false) != nullptr;
        case Stand::new_step: return step_for(l, c.keyword, true) != nullptr;
        case Stand::under_choice:
            if (section_ != Section::finale || !choice_open_) {
                error(l, 0, "'*%s' belongs under '*choice'", {c.keyword});
                return false;
            }
            return true;
        case Stand::asks:
            if (section_ == Section::place && s_.places.back().kind == Place::Kind::teacher) {
                // A question counts as content, so '*health' and '*damage' are refused from here
                // on and have to stand above the teacher's first question.
                places_.back().has_content = true;
                return true;
            }
            if (section_ == Section::finale) return step_for(l, c.keyword, false) != nullptr;
            error(l, 0, "'*question' belongs under '*teacher' or in the finale");
            return false;
        case Stand::in_question:
            // command() leaves the question open for these commands, so part_ still tells whether
            // there is one.
            if (part_ == Part::none) {
                error(l, 0, "'*%s' belongs under '*question'", {c.keyword});
                return false;
            }
            return true;
        case Stand::strictness:
            // Inside a question it is accepted at once. Outside, it speaks for the whole story and
            // must come before any place or question has been read.
            if (part_ == Part::none && (section_ != Section::none || !places_.empty() || questions_read_ > 0)) {
                error(l, 0, "'*strict' belongs under '*question', or before the first '*place' for the whole story");
                return false;
            }
            return true;
    }
    // Each case above returns, so this is reached only by a value outside the enumeration.
    return false;
}

// What follows the keyword, said where it does not fit.
void StoryReader::take(const Line& l, const Command& c, Given& g) {
    const std::vector<Token>& args = g.args;
    const auto wrong = [&](std::size_t n) {
        g.ok = false;
        // Points at the first argument too many, or at the line's end when one is lacking: "*goto
        // a b" is marked at the b, a bare "*goto" after its last character.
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
            // A bare '*teacher' does not reach rest_text() and leaves the text empty without an
            // error.
            if (!args.empty()) g.text = rest_text(l, args[0].at, c.keyword);
            return;
        case Takes::numbers: {
            const auto n = static_cast<std::size_t>(c.count);
            // With the wrong count no number is read at all, since it is unclear which one is
            // missing or extra.
            if (args.size() != n) {
                if (args.size() < n)
                    error(l, l.text.size(), "'*%s' needs %s numbers", {c.keyword, num(c.count)});
                else
                    error(l, args[n].at, "'*%s' takes %s numbers; this is one too many", {c.keyword, num(c.count)});
                g.ok = false;
                return;
            }
            // A number that does not fit leaves its entry empty while g.ok stays true, so handlers
            // must test each entry. "*map 12 3" is outside 1 to 9 for the columns but still sets 3
            // rows.
            for (std::size_t i = 0; i < n; ++i) g.numbers[i] = number(l, args[i], c.ranges[i].lo, c.ranges[i].hi);
            return;
        }
        case Takes::word:
            if (args.size() != 1) wrong(1);
            return;
        case Takes::place:
            // More than three tokens are fine, as the name runs from the third to the line's end:
            // "*place 2 3 Old hall" is named "Old hall".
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
            // Unlike the plain numbers above, a bad number here spoils the whole command, as an
            // option needs its number and its step together.
            g.ok = g.numbers[0].has_value();
            return;
    }
}

// A command said once: whether it was given before (and said so), or
// where it is given now.
bool StoryReader::given_before(const Line& l, const Command& c, Given& g) {
    // A once-only row needs one of the two: its own member for the whole story, or the pointer
    // stands() set for a class or teacher. With neither, this would read through a null pointer.
    int& seen = c.seen != nullptr ? this->*c.seen : *g.seen;
    if (seen != 0) {
        error(l, 0, "'*%s' is given twice (first on line %s)", {c.keyword, num(seen)});
        return true;
    }
    // Only the first line is noted, so a third use is told the same line as the second.
    seen = l.number;
    return false;
}

// A repeat was read only for its errors; the first title stays.
void StoryReader::title(const Line&, Given& g) {
    if (!g.again) s_.title = std::move(g.text);
}

void StoryReader::welcome(const Line&, Given& g) {
    if (!g.again) s_.welcome = std::move(g.text);
}

void StoryReader::language(const Line& l, Given& g) {
    if (!g.ok) return;
    const std::string_view tag = g.args[0].text;
    // A tag that fails leaves the story's language as it was, yet its line counts as given, so a
    // later '*language' is still refused.
    if (!is_language_tag(tag)) {
        error(l, g.args[0].at,
              "'%s' is not a language tag: a language's code of 2 or 3 letters, then parts of up to 8 letters or "
              "digits, each after a '-', such as pl, en or pt-BR",
              {quoted(tag)});
        return;
    }
    s_.language = std::string(tag);
}

// Nothing to set: the lines under it are the words, each read as it comes
// (a section begun even after a slip on its own line, so they are not
// taken for story text).
void StoryReader::words(const Line&, Given&) {}

void StoryReader::about(const Line&, Given& g) {
    // g.again is not asked: the lines under a repeated '*about' are still read as its text and not
    // as stray lines. With something after the keyword, the section stays what it was.
    if (g.ok) section_ = Section::about;
}

void StoryReader::player_class(const Line& l, Given& g) {
    // Called before the new class is added, while the last entries are still those of the part
    // that ends here.
    copy_numbers();
    PlayerClass c{std::move(g.text), 0, 0};
    if (keep_ || s_.classes.size() < 9) s_.classes.push_back(std::move(c));
    else add(s_.classes, std::move(c));
    // Added for every class, past the limit and without keep_ too, because finish() and the number
    // commands work on these nodes.
    classes_.push_back({l.number});
    // Tests for exactly 10, so the error is told once however many classes follow.
    if (classes_.size() == 10) error(l, 0, "a story has at most 9 classes");
}

// Of a class or a teacher.
void StoryReader::health_or_damage(const Line&, Given& g) {
    // stands() chose the field. A number that was refused leaves it untouched.
    if (g.ok && g.numbers[0]) *g.field = *g.numbers[0];
}

void StoryReader::map(const Line&, Given& g) {
    if (!g.ok) return;
    // Taken one by one, so a good number is kept beside a bad one; finish() treats a size of 0 as
    // unknown.
    if (g.numbers[0]) s_.columns = *g.numbers[0];
    if (g.numbers[1]) s_.rows = *g.numbers[1];
}

void StoryReader::start(const Line& l, Given& g) {
    if (!g.ok) return;
    // Kept for finish(), which can compare the start with the map only at the end, since either
    // may come first.
    start_columns_ = {column(l, g.args[0].at), column(l, g.args[1].at)};
    if (g.numbers[0]) s_.start_x = *g.numbers[0];
    if (g.numbers[1]) s_.start_y = *g.numbers[1];
}

void StoryReader::place(const Line& l, Given& g) {
    copy_numbers();
    Place p;
    // Used when the line was faulty and has no arguments to point at. The place is added all the
    // same, so that the commands under it find one.
    std::array<int, 2> columns{1, 1};
    if (g.ok) {
        if (g.numbers[0]) p.x = *g.numbers[0];
        if (g.numbers[1]) p.y = *g.numbers[1];
        p.name = std::move(g.text);
        columns = {column(l, g.args[0].at), column(l, g.args[1].at)};
    }
    // Kept whole up to a full map even for a check: the duels' warnings name
    // the teachers (a story with more places has errors, and keeps one).
    if (keep_ || s_.places.size() <= static_cast<std::size_t>(max_teachers)) s_.places.push_back(std::move(p));
    else add(s_.places, std::move(p));
    // Every place gets a node, whatever was kept above, so its index here is the one that
    // only_one() and the map's cells use.
    places_.push_back({l.number, columns});
}

// The story's one place of a kind (`first`: its index, or -1): this one,
// unless another came first.
bool StoryReader::only_one(const Line& l, int& first, std::string_view english) {
    if (first >= 0) {
        error(l, 0, english, {num(places_[static_cast<std::size_t>(first)].line)});
        return false;
    }
    // place() has already added the node, so the current place is the last one.
    first = static_cast<int>(places_.size()) - 1;
    return true;
}

void StoryReader::entrance(const Line& l, Given& g) {
    // The test of g.ok comes first, so a faulty line does not use up the story's one entrance. A
    // second entrance stays a plain place.
    if (g.ok && only_one(l, entrance_, "a story has one entrance (the first is on line %s)"))
        s_.places.back().kind = Place::Kind::entrance;
}

void StoryReader::teacher(const Line& l, Given& g) {
    Place& p = s_.places.back();
    // Set even when the name had a fault, or the numbers and questions below would all be refused
    // as well.
    p.kind = Place::Kind::teacher;
    p.teacher_name = std::move(g.text);
    // Teachers are numbered from 1 in the order they come. The count runs on past the limit, and
    // the exact test below tells it once.
    p.teacher = ++s_.bounds.teachers;
    if (p.teacher == max_teachers + 1) error(l, 0, "a story has at most %s teachers", {num(max_teachers)});
}

void StoryReader::locked(const Line& l, Given& g) {
    if (!g.ok || !only_one(l, locked_, "a story has one locked place (the first is on line %s)")) return;
    s_.places.back().kind = Place::Kind::locked;
    // The lines that follow belong to the finale. A refused '*locked' returns above and leaves
    // them under the place.
    section_ = Section::finale;
}

void StoryReader::pause(const Line&, Given& g) {
    // A pause of 0 is within the range and is added; only a number that was refused adds nothing.
    if (g.ok && g.numbers[0]) add(*g.actions, {{}, *g.numbers[0], Action::Kind::pause, true});
}

void StoryReader::shown(const Line&, Given& g) {
    // '*clear' and '*empty' share this handler, and the keyword tells which action to add.
    if (g.ok) add(*g.actions, {{}, 0, g.keyword == "clear" ? Action::Kind::clear : Action::Kind::empty, true});
}

void StoryReader::write(const Line&, Given& g) { add(*g.actions, {std::move(g.text), 0, Action::Kind::write, false}); }

std::vector<std::string_view> story_keywords() {
    // The views point at the table's own keywords, so they stay good after the call. The order is
    // the table's.
    std::vector<std::string_view> out;
    for (const auto& c : StoryReader::commands) out.push_back(c.keyword);
    return out;
}

}  // namespace szkolne
