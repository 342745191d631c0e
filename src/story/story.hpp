// A story: the school's places, scenes, teachers, classes and finale, as the engine plays them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "story/answer.hpp"
#include "story/words.hpp"

namespace szkolne {

// At most this many teachers in a story (a 9 x 9 map's cells, less the locked one).
inline constexpr int max_teachers = 80;

// The duel's rule for a blow: from 0 up to one less than the damage bound,
// so a bound of 1 only ever does 0.
inline constexpr int hardest_blow(int damage) { return damage - 1; }

// What one blow may be: from `least` to `most`, each as likely.
struct Blows {
    int least = 0, most = 0;
};
// The dice duel: both blows land in every exchange, each 0 .. hardest_blow.
inline constexpr Blows dice_blows(int damage) { return {0, hardest_blow(damage)}; }
// The question duel: each exchange asks one question; a right answer
// strikes the teacher alone, a wrong one the player alone, and that blow is
// 1 .. the striker's damage bound, so every answer counts.
inline constexpr Blows question_blows(int damage) { return {1, damage}; }
// How a player grows: a won duel brings `victory_exp` experience, and each
// `level_exp` of it a level, which adds `level_hp` health and `level_dmg`
// damage. The game, its kept records and the story's bounds all grow so.
inline constexpr int victory_exp = 50;
inline constexpr int level_exp = 100;
inline constexpr int level_hp = 8;
inline constexpr int level_dmg = 2;

// One thing a scene or the finale does, in order.
// (Its fields in the order that packs them tightest: a story may hold
// hundreds of thousands.)
struct Action {
    enum class Kind : std::uint8_t {
        type,   // typed a letter at a time, with or without its line break
        write,  // written at once, no line break
        pause,  // ms
        empty,  // a line break alone
        clear,  // the screen cleared
    };
    std::string text;
    int ms = 0;              // pause
    Kind kind = Kind::type;
    bool line_break = true;  // type: ends with a line break

    bool operator==(const Action&) const = default;
};

// A question: its text, the answers it accepts, and what is said after a
// right and after a wrong answer. Exactly one kind of answer is given.
struct Question {
    enum class Kind { words, number, choice };
    int line = 0;  // its '*question' line
    std::vector<Action> text;
    Kind kind = Kind::words;
    std::vector<std::string> spellings;    // words
    std::vector<NumberAnswer> numbers;     // number
    std::vector<std::string> options;      // choice: the options, numbered from 1
    std::vector<std::size_t> picks;        // choice: the right ones
    std::vector<Action> right, wrong;      // said after a right or a wrong answer
    Strictness strict;                     // its own, on top of the story's

    std::string told;  // the right answer as a wrong one is told it: the first accepted, as written

    // The accepted answers, ready to judge a typed line, under the story's
    // strictness and the question's own together.
    Answers answers(Strictness story) const;

    bool operator==(const Question&) const = default;
};
// What a pupil types for a right answer: the first accepted, as written (an option by its number).
std::string typed_right(const Question& q);
// And for a wrong one: a wrong option, a word none accepts, or else a line too long to be any answer.
std::string typed_wrong(const Question& q);

// A step of the finale: what it does, then where it goes (its fields, too,
// packed tight).
struct Step {
    enum class Exit : std::uint8_t {
        next,    // on into the step below
        go,      // to `target`
        choose,  // reads a number: an option's step, or `otherwise`
        end,     // the story is over: back to the main menu
        ask,     // asks `question`: `target` when right, `otherwise` when wrong
    };
    struct Option {
        int number = 0;
        std::size_t target = 0;

        bool operator==(const Option&) const = default;
    };
    std::string name;  // empty for an unnamed first step
    std::vector<Action> actions;
    std::vector<Option> options;
    std::vector<Question> question;  // ask: the one it asks
    std::uint32_t target = 0;  // go; ask: when right
    std::uint32_t otherwise = 0;
    int line = 0;  // where it begins in the story file
    Exit exit = Exit::next;

    bool operator==(const Step&) const = default;
};

struct PlayerClass {
    std::string name;
    int hp = 0;
    int dmg = 0;

    bool operator==(const PlayerClass&) const = default;
};

struct Place {
    enum class Kind {
        plain,     // a name and nothing more
        entrance,  // a scene, once, then the turn goes on
        teacher,   // a scene, once, then the duel
        locked,    // opens on the finale once every teacher has been met
    };
    std::string name;
    int x = 0, y = 0;
    Kind kind = Kind::plain;
    int teacher = 0;  // teachers only: which one, from 1, in the story's order
    std::string teacher_name;  // teachers only, when the story gives one (`*teacher NAME`)
    int hp = 0, dmg = 0;
    std::vector<Action> scene;
    std::vector<Question> questions;  // teachers only: none for a dice duel

    bool operator==(const Place&) const = default;
};

// What play can make of the numbers, for the kept game's record.
struct Bounds {
    int teachers = 0;
    int max_level = 1;        // 1 + 50 * teachers / 100
    int class_hp_max = 0;
    int class_dmg_min = 0, class_dmg_max = 0;

    bool operator==(const Bounds&) const = default;
};

struct Story {
    std::string title;    // the page's title; the kept game is filed under it and the map
    std::string welcome;  // the main menu's first line
    std::vector<std::string> about;
    std::vector<PlayerClass> classes;
    int columns = 0, rows = 0;
    int start_x = 0, start_y = 0;
    std::vector<Place> places;
    std::vector<Step> finale;  // begins at its first step
    Bounds bounds;

    // The place at column x, row y (from 1, row 1 in the south); none off the map or on an empty cell.
    const Place* at(int x, int y) const;
    // The story built into the program (builtin_story()), which never
    // changes: a record it cannot go on from is damaged. Its game is kept
    // under its kept_id(), as every story's is.
    bool builtin = false;

    std::vector<int> cells;  // index into places per cell, row by row from the south; -1 for none

    // The language the story is written in (a tag: pl, en, pt-BR...): the
    // page's own controls and notices follow it.
    std::string language = "pl";
    // The engine's words the story gives its own text (`*words`); the rest are their defaults.
    std::array<std::optional<std::string>, word_count> words{};
    // The page's words the story gives (`page_...`), by their index in page_word_table().
    std::vector<std::pair<std::size_t, std::string>> page_words;
    // How strict every question is (`*strict` before the first place).
    Strictness strict;
    std::string_view word(Word w) const {
        const auto& own = words[static_cast<std::size_t>(w)];
        return own ? std::string_view(*own) : word_default(w);
    }
    // What a teacher is called in the lines that name it: its name, or its place's.
    static std::string_view teacher_called(const Place& p) { return p.teacher_name.empty() ? p.name : p.teacher_name; }

    bool operator==(const Story&) const = default;
};

// The largest story file read: more than any story needs. Larger ones are
// refused before they are read whole.
inline constexpr std::size_t max_story_bytes = 4u << 20;

// A problem with a story, at its line and column (both from 1; the column
// counts characters, as editors do).
struct Problem {
    int line = 1;
    int column = 1;
    std::string message;  // in the player's language
    bool warning = false;  // warnings do not refuse a story
    std::size_t more = 0;  // the list's last line, once it is cut: how many it stands for
};

// Per part of a story (a place's scene, a finale step), the line each of
// its actions begins on: in one list for all, as only the last part read
// grows, so that a few hundred thousand steps cost a few bytes each.
class ActionLines {
public:
    std::size_t size() const { return from_.size(); }
    std::span<const int> operator[](std::size_t part) const {
        const std::size_t end = part + 1 < from_.size() ? from_[part + 1] : lines_.size();
        return std::span<const int>(lines_).subspan(from_[part], end - from_[part]);
    }
    // `parts` parts, the ones added empty.
    void resize(std::size_t parts) {
        if (parts < from_.size()) {
            lines_.resize(from_[parts]);
            from_.resize(parts);
        }
        while (from_.size() < parts) from_.push_back(static_cast<std::uint32_t>(lines_.size()));
    }
    // The last part holds `actions` lines, any new one `line`.
    void last_holds(std::size_t actions, int line) { lines_.resize(from_.back() + actions, line); }

private:
    std::vector<int> lines_;
    std::vector<std::uint32_t> from_;  // per part: where its lines begin
};

// Where a story's parts stand in its file, for what points at them (the
// check's warnings, the balance report). Beside the story rather than in
// it: a packed story carries none of it.
struct Sources {
    std::vector<int> classes;  // each class's '*class' line
    std::vector<int> places;   // each place's '*place' line
    ActionLines scenes;        // per place: the line each action of its scene begins on
    ActionLines steps;         // per finale step: the same for its actions
};

// How many problems a reading lists, as compilers stop listing: past them,
// one more problem, at the first one left out, says how many more there are.
inline constexpr std::size_t listed_problems = 100;
// That last line: `count` more from `first_left_out` on, a warning unless
// any of them is an error.
Problem more_problems(const Problem& first_left_out, std::size_t count, bool any_error);

struct Reading {
    std::optional<Story> story;  // none when any problem is an error
    std::vector<Problem> problems;  // errors and warnings, in the order of the file
    Sources sources{};
};

// What a reading keeps: the story to play, or only its problems, the same
// ones, for a check that need not hold the story's texts (`--check`).
enum class Keep { story, problems };

// Reads a story file's bytes. With Keep::problems the story of a clean
// reading holds only its classes and teachers (their names, numbers and
// lines in the sources): what its duels' warnings weigh.
Reading read_story(std::string_view bytes, Keep keep = Keep::story);
// Every command a story file may give (without its '*'), as the reader's table lists them.
std::vector<std::string_view> story_keywords();

// The game's own story, built in.
const Story& builtin_story();
// Its file, as it is in the source tree (stories/szkolne-rpg.story).
std::string_view builtin_story_text();

// Every problem as `FILE:LINE:COLUMN: message`, a line each.
std::string describe(std::string_view file, const std::vector<Problem>& problems);

}  // namespace szkolne
