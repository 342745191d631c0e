// A story's numbers weighed: each duel's exact odds and length, and seeded playthroughs of the whole game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/command_output.hpp"
#include "story/file.hpp"
#include "story/story.hpp"

namespace szkolne {

// What the duel takes on the clock, as the engine plays it at the normal
// speed: measured by running the duel itself on a virtual clock.
struct DuelTiming {
    int exchange_ms = 0;  // each exchange of blows
    int won_ms = 0;       // everything else in a duel the player wins
    int lost_ms = 0;      // everything else in one the player loses
};
const DuelTiming& duel_timing();

// One duel from its starting numbers, computed exactly from its rule.
struct DuelOdds {
    bool computed = false;  // false: left out when the work ran out
    bool endless = false;   // both damages 1: every blow is 0
    double win = 0;         // the chance that the player wins
    double exchanges = 0;   // the expected number of exchanges
    double ms = 0;          // the expected length

    bool operator==(const DuelOdds&) const = default;
};

// One duel alone (the table shares this work between duels alike).
DuelOdds duel_odds(int hp, int dmg, int teacher_hp, int teacher_dmg);

// What a question duel takes on the clock: an exchange answered right, one
// answered wrong (each the mean over the teacher's questions), and the rest
// of a duel won and of one lost. Measured on the duel's own code.
struct QuestionTiming {
    double right_ms = 0, wrong_ms = 0;
    double won_ms = 0, lost_ms = 0;
};
QuestionTiming question_timing(const Story& story, const Place& teacher);
// A question duel alone, for a pupil who answers right with `right_chance`.
DuelOdds question_odds(int hp, int dmg, int teacher_hp, int teacher_dmg, double right_chance,
                       const QuestionTiming& timing = {});
// The chances of a right answer the balance weighs question duels for, by default.
inline const std::vector<double> default_right_chances{0.5, 0.7, 0.9};

// The teachers' places, in the story's order of teachers: the order of
// every table of the report.
std::vector<std::size_t> teachers_of(const Story& story);
// A teacher as the report names it: "Coach Dunn (Gym)", or its place's name
// alone when the story gives the teacher none.
std::string teacher_label(const Place& p);

// Every class against every teacher. Duels with the same damages share
// one table, so the largest story the format allows takes a fraction of a
// second (about 45 million sums of chances); past `work` sums the rest is
// left out (complete says whether any was), the same on every machine.
//
// A teacher with questions has its question duel weighed for each of
// `chances` (a pupil who answers right that often) in `asked`; its entry in
// `odds` is the one for the first chance, so the warnings weigh the pupil
// who knows least.
struct DuelTable {
    std::vector<std::size_t> teachers;      // the teachers' places, in the story's order
    std::vector<std::vector<DuelOdds>> odds;  // [class][teacher]
    bool complete = true;
    std::vector<double> chances;
    std::vector<std::vector<std::vector<DuelOdds>>> asked;  // [chance][class][teacher]; question duels alone
};
inline constexpr std::uint64_t duel_table_work = 400'000'000;
DuelTable duel_table(const Story& story, std::uint64_t work = duel_table_work,
                     const std::vector<double>& chances = default_right_chances);

// A playthrough of the real game by a player who walks toward a teacher
// not yet met (one chosen at random, then the next), and answers the
// finale at random among its options and one number none of them has.
struct PlayOptions {
    std::size_t klass = 0;  // the class chosen, from 0
    std::uint64_t seed = 0;
    // The steps the finale's answers never lead to (none: any).
    std::vector<std::size_t> avoid_steps{};
    // When given, everything the game wrote, clears as form feeds; and
    // every answer as typed, a line each.
    std::string* transcript = nullptr;
    std::string* answers = nullptr;
    // The operations it may take (see playthroughs_work): a bound on the
    // work that is the same on every machine, unlike one on time.
    std::uint64_t work = UINT64_MAX;
    // The chance that each question is answered right.
    double right_chance = 0.7;
};
// What a playthrough met at a teacher.
struct Meeting {
    int arrived_hp = 0;  // the health its duel began with (0: never fought)
    bool lost = false;
};
struct Playthrough {
    bool finished = false;   // the finale reached its end (false: the game ran past its bound)
    bool out_of_work = false;  // stopped when its work ran out
    std::uint64_t work = 0;    // the console operations it took
    int defeats = 0;
    std::int64_t ms = 0;     // from the menu to the finale's end, pauses and typing at the normal speed
    std::size_t ending = 0;  // the finale's step it ended on
    std::vector<bool> places_played;  // per place: its scene was played
    std::vector<bool> steps_played;   // per finale step: it was played (play_through's alone)
    std::vector<Meeting> meetings;    // per teacher, in the order of teachers_of()
};
Playthrough play_through(const Story& story, const PlayOptions& options);

// Many playthroughs, in turn for each class; run r plays class r % classes
// with a seed drawn from `seed`, so the same seed gives the same figures.
struct ClassFigures {
    int runs = 0;
    int unbeaten = 0;                // reached the finale without a defeat
    int defeats_median = 0, defeats_worst_tenth = 0;
    double minutes_median = 0, minutes_longest_tenth = 0;
    std::vector<int> endings;        // per finale step: runs that ended there
    // Per teacher, in the order of teachers_of(): where the class falls.
    struct AtTeacher {
        int fought = 0;  // runs that fought this teacher
        int lost = 0;    // runs that lost to it
        int hp_median = 0, hp_lowest_tenth = 0;  // the health they arrived with
    };
    std::vector<AtTeacher> teachers;
};
struct Playthroughs {
    std::uint64_t seed = 0;
    int runs = 0;                       // asked for
    int played = 0;                     // played before the work ran out: the figures are theirs
    int unfinished = 0;                 // ran past the game's bound
    std::vector<ClassFigures> classes;
    std::vector<bool> places_played;    // per place: some run played its scene
    std::vector<bool> steps_played;     // per finale step: some run played it
    bool asked = false;                 // the story has questions, answered right with right_chance
    double right_chance = 0;
};
// Past `work` operations in all (a few seconds' worth by default) the rest
// are left out, the same on every machine. An operation is what the game
// does for the player: a console write (and one more for each 16 bytes it
// writes), a clear or a pause, a finale step played, or a look at 256 of
// the options of a step that asks.
inline constexpr std::uint64_t playthroughs_work = 10'000'000;
Playthroughs play_many(const Story& story, int runs, std::uint64_t seed, std::uint64_t work = playthroughs_work,
                       double right_chance = 0.7);

// The lines of the story's text (typed or written) that no playthrough showed, in order.
std::vector<int> unseen_lines(const Story& story, const Sources& sources, const Playthroughs& plays);
// The same, each with the first line of its text (a view into the story).
struct UnseenLine {
    int line = 0;
    std::string_view text;
};
std::vector<UnseenLine> unseen_texts(const Story& story, const Sources& sources, const Playthroughs& plays);
// The finale's steps that end it and that some answer leads to, in order.
std::vector<std::size_t> reachable_endings(const Story& story);

// Both reports as text at 80 columns, in the player's language. `sources`
// are the story's lines as it was read.
std::string balance_report(const Story& story, const Sources& sources, const DuelTable& table,
                           const Playthroughs& plays, std::string_view file);

// A number with `digits` decimals, made of whole numbers alone: the same
// whatever the locale or the C library, so a report repeats on every platform.
std::string fixed(double v, int digits);
// A share as a percentage to one decimal ("12.5%").
std::string percent(int part, int whole);
// A length in minutes and seconds (m:ss), to the nearest second.
std::string minutes_seconds(double ms);

// What the check warns of, at the teacher's or the class's line: a duel
// longer than ten minutes, a teacher some class beats less than one time in
// twenty, a class that wins none of its duels more often than not.
std::vector<Problem> balance_warnings(const Story& story, const Sources& sources, const DuelTable& table);
// The reader's problems of a story that reads clean (`clean`), with those
// warnings put among them in the order of the file, listed as the reader
// lists them: what `--check` says, and the studio too.
void add_balance_warnings(std::vector<Problem>& problems, const Reading& clean, const DuelTable& table);

// `--balance FILE [--runs N] [--seed N]`: both reports on standard output,
// or the story's errors (status 1) as the check gives them.
// `--answers P`: the question duels weighed, and the questions answered, for
// a pupil right with that chance alone (by default: the three default
// chances weighed, and 70% answered).
CommandOutput balance_story(std::string_view path, const StoryFile& file, int runs, std::uint64_t seed,
                            std::optional<double> right_chance = std::nullopt);
// A seed for a report whose writer gave none (printed with it, to repeat it).
std::uint64_t fresh_seed();

}  // namespace szkolne
