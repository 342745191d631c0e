// The balance report at 80 columns, the check's warnings of it, and `--balance` itself.
#include <algorithm>
#include <cmath>
#include <random>

#include "console/language.hpp"
#include "console/console.hpp"
#include "console/text.hpp"
#include "game/balance.hpp"

namespace szkolne {

namespace {

// Turns the computed odds and the seeded runs into one plain-text report, and turns the same odds
// into warnings. Data runs from a read story through the duel table and the playthroughs to the
// text, and the `--balance` entry point calls these in that order. The tables are laid out in
// terminal cells rather than bytes, so text goes through the fitting helpers before it is joined
// into a row. Story, sources, table and plays are matched by index alone (class, teacher, place,
// finale step), so all four must come from the same reading of the story.
int cells_of(std::string_view text) {
    int n = 0;
    for (std::size_t i = 0; i < text.size();) n += cells(next_char(text, i));
    return n;
}
// Made visible (a story's names and lines go in these cells), cut to `width`
// cells (a cut shown by "~"), then blanks up to it: on the left, or on the
// right for numbers.
std::string fit_cells(std::string_view story_text, int width, bool right = false) {
    // Measured only after this, since making text visible can change how many cells it takes.
    const std::string shown = visible(story_text);
    const std::string_view text = shown;
    std::string out;
    int used = 0;
    if (cells_of(text) > width) {
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t from = i;
            const int w = cells(next_char(text, i));
            // One cell is kept back for the "~": at width 5, "abcdefg" becomes "abcd~". A
            // character that would cross that limit is dropped whole, never split.
            if (used + w > width - 1) break;
            out += text.substr(from, i - from);
            used += w;
        }
        out += '~';
        ++used;
    } else {
        out = text;
        used = cells_of(text);
    }
    // A width of 0 still gets its "~", which makes the difference negative; without the floor at 0
    // it would turn into a huge length.
    const std::string blanks(static_cast<std::size_t>(std::max(0, width - used)), ' ');
    return right ? blanks + out : out + blanks;
}

// Made visible and cut to `width` cells, a cut shown by "~", and nothing
// after it: for text at a line's end.
std::string cut_cells(std::string_view story_text, int width) {
    const std::string shown = visible(story_text);
    if (cells_of(shown) <= width) return shown;
    // The padding only appears when a character of more than one cell did not fit before the "~".
    // The loop below stops at that "~", so the string is never emptied.
    std::string out = fit_cells(story_text, width);
    while (out.back() == ' ') out.pop_back();  // after the "~"
    return out;
}

// Rounded to a whole percent: 0.7 gives "70%", and 0.125 gives "13%".
std::string chance_percent(double chance) { return fixed(100 * chance, 0) + "%"; }
// Fills the last three columns of a duel row, 8 + 10 + 7 = 25 cells. The two notes are fitted to
// the same 25, so a row keeps its width whichever case it is.
std::string odds_cell(const DuelOdds& o) {
    if (!o.computed) return fit_cells(tr("(not computed)"), 25, true);
    if (o.endless) return fit_cells(tr("(never ends)"), 25, true);
    return fit_cells(fixed(o.win, 4), 8, true) + fit_cells(fixed(o.exchanges, 2), 10, true) +
           fit_cells(minutes_seconds(o.ms), 7, true);
}

// A line of the report is at most this wide, so that it fits 80 columns.
constexpr int report_width = 79;
// The widest a name stands in a line of its own: the rest of the line is
// the line's own words.
constexpr int name_width = 40;

// Rows come from `table.odds[class][teacher]`, and the extra rows of question duels from
// `table.asked[chance][class][teacher]`. The columns must follow `table.teachers`, which holds
// indexes into the story's places.
std::string duel_tables(const Story& story, const Sources& sources, const DuelTable& table) {
    const DuelTiming& t = duel_timing();
    std::string out = tr("Each duel, exactly, from the class's starting health and damage:") + "\n";
    out += tr("the chance the player wins, the exchanges to expect, and the time (min:s);") + "\n";
    out += tr("a duel takes %s s an exchange, and %s s more when won, %s s when lost.",
              {fixed(t.exchange_ms / 1000.0, 1), fixed(t.won_ms / 1000.0, 1), fixed(t.lost_ms / 1000.0, 1)}) +
           "\n";
    out += tr("Health carries from duel to duel: see where each class falls, below.") + "\n";
    if (!table.complete) out += tr("The work allowed ran out: the duels marked '(not computed)' were left out.") + "\n";
    const bool asks = std::any_of(table.teachers.begin(), table.teachers.end(),
                                  [&](std::size_t i) { return !story.places[i].questions.empty(); });
    // The first chance is the one behind the main rows, so it is named here; an empty list of
    // chances has no such entry to read.
    if (asks && !table.chances.empty())
        out += tr("A teacher who asks questions: its row is for a pupil right %s of the time,",
                  {chance_percent(table.chances[0])}) +
               "\n" + tr("each row under it for a pupil right as often as it says.") + "\n";
    for (std::size_t c = 0; c < story.classes.size(); ++c) {
        const PlayerClass& k = story.classes[c];
        out += "\n" + tr("Class %s (line %s): health %s, damage %s",
                         {cut_cells(k.name, name_width), num(sources.classes[c]), num(k.hp), num(k.dmg)}) +
               "\n";
        // The widths add up to the report's full 79 cells: 2 + 26 + 8 + 8 + 10 + 8 + 10 + 7. The
        // rows below repeat them, so a width changed here must change there too.
        out += "  " + fit_cells(tr("teacher"), 26) + fit_cells(tr("line"), 8, true) + fit_cells(tr("health"), 8, true) +
               fit_cells(tr("damage"), 10, true) + fit_cells(tr("wins"), 8, true) +
               fit_cells(tr("exchanges"), 10, true) + fit_cells(tr("length"), 7, true) + "\n";
        for (std::size_t j = 0; j < table.teachers.size(); ++j) {
            // Two indexes are in play: `j` is the column in the table, `i` the place in the story
            // and its sources.
            const std::size_t i = table.teachers[j];
            const Place& p = story.places[i];
            out += "  " + fit_cells(teacher_label(p), 26) + fit_cells(num(sources.places[i]), 8, true) +
                   fit_cells(num(p.hp), 8, true) + fit_cells(num(p.dmg), 10, true) + odds_cell(table.odds[c][j]) + "\n";
            if (p.questions.empty()) continue;
            // Starts at 1 because chance 0 is already in the teacher's own row; with a single
            // chance no rows are added. The indent and label take 4 + 50 cells, the same 54 that
            // stand before the odds in the main row.
            for (std::size_t k = 1; k < table.chances.size(); ++k)
                out += "    " + fit_cells(tr("%s right", {chance_percent(table.chances[k])}), 50) +
                       odds_cell(table.asked[k][c][j]) + "\n";
        }
    }
    return out;
}

std::string ending_name(const Story& story, std::size_t step) {
    const Step& st = story.finale[step];
    return st.name.empty() ? tr("(unnamed)") : st.name;
}

// A path as a POSIX shell reads it back: as it is when it holds nothing the
// shell would take apart, else in single quotes.
std::string shell_quoted(std::string_view path) {
    // An empty path counts as not plain: unquoted, it would vanish from the command instead of
    // standing as an empty argument. Bytes from 0x80 up, as in UTF-8 letters, need no quotes.
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-_./+,:@%=").find(c) != std::string_view::npos || static_cast<unsigned char>(c) >= 0x80;
    });
    if (plain) return std::string(path);
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    for (const char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Where the class falls: per teacher, the share of its playthroughs lost
// there and the health they arrived with.
std::string falls(const Story& story, const std::vector<std::size_t>& teachers, const ClassFigures& f) {
    // With no teachers there is nothing to fall to, so even the heading is left out.
    if (teachers.empty()) return {};
    std::string out = "  " + fit_cells(tr("where it falls"), 30) + fit_cells(tr("lost there"), 12, true) +
                      fit_cells(tr("health: median"), 18, true) + fit_cells(tr("lowest tenth"), 17, true) + "\n";
    for (std::size_t j = 0; j < teachers.size(); ++j) {
        // `f.teachers` is in the order of teachers_of(), so `teachers` must be that very list.
        const ClassFigures::AtTeacher& t = f.teachers[j];
        const bool fought = t.fought > 0;
        // The share is of all the class's runs, not just those that fought this teacher: 5 losses
        // in 50 runs is 10.0% even if only 20 got there. A teacher nobody fought shows "-", since
        // a health of 0 would read as a measured figure.
        out += "    " + fit_cells(teacher_label(story.places[teachers[j]]), 28) + fit_cells(percent(t.lost, f.runs), 12, true) +
               fit_cells(fought ? num(t.hp_median) : "-", 18, true) + fit_cells(fought ? num(t.hp_lowest_tenth) : "-", 17, true) +
               "\n";
    }
    return out;
}

// Expects one entry in `plays.classes` for each class of the story. The figures cover the runs
// played, while the heading and the command give the number asked for.
std::string playthrough_tables(const Story& story, const Sources& sources, const Playthroughs& plays,
                               std::string_view file) {
    const std::string seed = std::to_string(plays.seed);
    std::string out = tr("%s playthroughs of the whole game, seed %s; the same again:", {num(plays.runs), seed}) + "\n";
    out += "  szkolne-rpg --balance " + shell_quoted(file) + " --runs " + num(plays.runs) + " --seed " + seed + "\n";
    out += tr("Each walks toward a teacher not yet met and answers the finale at random.") + "\n";
    if (plays.asked)
        out += tr("Each question is answered right %s of the time.", {chance_percent(plays.right_chance)}) + "\n";
    out += tr("The time counts the game's pauses and typing, not the player's own.") + "\n";
    if (plays.played < plays.runs)
        out += tr("The work allowed ran out after %s playthroughs: the figures are theirs.", {num(plays.played)}) + "\n";
    if (plays.unfinished > 0)
        out += tr("%s playthroughs never reached the finale's end and count as unfinished.", {num(plays.unfinished)}) + "\n";
    const std::vector<std::size_t> teachers = teachers_of(story);
    // Depends on the story alone, so it is worked out once and shared by all the classes.
    const std::vector<std::size_t> endings = reachable_endings(story);
    for (std::size_t c = 0; c < story.classes.size(); ++c) {
        // Percentages below are of this class's own runs; a class left without runs shows 0.0%,
        // because percent() takes a whole of 0.
        const ClassFigures& f = plays.classes[c];
        out += "\n" + tr("Class %s: %s playthroughs", {cut_cells(story.classes[c].name, name_width), num(f.runs)}) + "\n";
        out += "  " + fit_cells(tr("the finale without a defeat"), 30) + percent(f.unbeaten, f.runs) + "\n";
        out += "  " + fit_cells(tr("defeats on the way"), 30) +
               tr("median %s, worst tenth %s", {num(f.defeats_median), num(f.defeats_worst_tenth)}) + "\n";
        out += "  " + fit_cells(tr("the game's length in minutes"), 30) +
               tr("median %s, longest tenth %s", {fixed(f.minutes_median, 1), fixed(f.minutes_longest_tenth, 1)}) +
               "\n";
        out += falls(story, teachers, f);
        // The endings this class reached; the others in a count, so that a
        // finale of thousands of endings is a line and not thousands.
        out += "  " + tr("endings:") + "\n";
        std::size_t others = 0;
        for (const std::size_t s : endings) {
            // `f.endings` is indexed by finale step, not by position in the list of reachable
            // endings.
            if (f.endings[s] == 0) {
                ++others;
                continue;
            }
            out += "    " + fit_cells(ending_name(story, s), 40) + fit_cells(tr("line %s", {num(story.finale[s].line)}), 16) +
                   fit_cells(percent(f.endings[s], f.runs), 8, true) + "\n";
        }
        if (others > 0) out += "    " + tr("%s more, none reached", {num(static_cast<int>(others))}) + "\n";
    }
    const std::vector<UnseenLine> unseen = unseen_texts(story, sources, plays);
    out += "\n";
    if (unseen.empty()) return out + tr("Every line of the story was shown by some playthrough.") + "\n";
    out += tr("Lines no playthrough showed:") + "\n";
    // The first ones, each with the beginning of its text; past them, a count, as a check's list is cut.
    for (std::size_t i = 0; i < unseen.size() && i < listed_problems; ++i) {
        const std::string where = "  " + tr("line %s", {num(unseen[i].line)}) + ": ";
        out += where + cut_cells(unseen[i].text, report_width - cells_of(where)) + "\n";
    }
    // The first line left out stands at index `listed_problems`, which exists only because the
    // size was just found to be greater.
    if (unseen.size() > listed_problems)
        out += "  " + tr("%s more, from line %s on", {num(static_cast<int>(unseen.size() - listed_problems)),
                                                       num(unseen[listed_problems].line)}) +
               "\n";
    return out;
}

}  // namespace

// Rounds once, to a whole count of the smallest decimal, then splits that count by integer
// division. With 4 digits 0.0625 becomes 625, and the decimals are padded to "0625", giving
// "0.0625"; without the zeros it would read "0.625".
std::string fixed(double v, int digits) {
    long long scale = 1;
    for (int i = 0; i < digits; ++i) scale *= 10;
    const long long n = std::llround(v * static_cast<double>(scale));
    if (digits == 0) return std::to_string(n);
    std::string decimals = std::to_string(n % scale);
    decimals.insert(0, static_cast<std::size_t>(digits) - decimals.size(), '0');
    return std::to_string(n / scale) + "." + decimals;
}
// The 100.0 keeps the division from being a whole-number one: 1 of 8 gives "12.5%". A whole of 0
// gives "0.0%" instead of dividing by it.
std::string percent(int part, int whole) { return fixed(whole > 0 ? 100.0 * part / whole : 0.0, 1) + "%"; }
std::string minutes_seconds(double ms) {
    // Rounded to whole seconds before the minutes are split off, so 59,600 ms gives 60 seconds and
    // "1:00", never "0:60".
    const auto s = static_cast<long long>(ms / 1000.0 + 0.5);
    const std::string sec = std::to_string(s % 60);
    return std::to_string(s / 60) + ":" + (sec.size() < 2 ? "0" : "") + sec;
}

// Works by whole scenes and steps: one that some run played counts as shown in full, one that none
// played gives all its typed and written lines. The texts returned point into `story`, which must
// outlive them.
std::vector<UnseenLine> unseen_texts(const Story& story, const Sources& sources, const Playthroughs& plays) {
    std::vector<UnseenLine> lines;
    const auto add = [&](const std::vector<Action>& actions, std::span<const int> at) {
        // Stops at the shorter of the two lists, so an action without a recorded line is passed
        // over.
        for (std::size_t a = 0; a < actions.size() && a < at.size(); ++a) {
            const Action& act = actions[a];
            if (act.kind == Action::Kind::type || act.kind == Action::Kind::write)
                lines.push_back({at[a], std::string_view(act.text).substr(0, act.text.find('\n'))});
        }
    };
    // A locked place is skipped, so its scene is not reported among the lines no playthrough
    // showed.
    for (std::size_t i = 0; i < story.places.size(); ++i)
        if (!plays.places_played[i] && story.places[i].kind != Place::Kind::locked) add(story.places[i].scene, sources.scenes[i]);
    for (std::size_t i = 0; i < story.finale.size(); ++i)
        if (!plays.steps_played[i]) add(story.finale[i].actions, sources.steps[i]);
    // By line; of two actions on one line, the one with text.
    std::stable_sort(lines.begin(), lines.end(), [](const UnseenLine& a, const UnseenLine& b) {
        return a.line != b.line ? a.line < b.line : !a.text.empty() && b.text.empty();
    });
    lines.erase(std::unique(lines.begin(), lines.end(), [](const UnseenLine& a, const UnseenLine& b) { return a.line == b.line; }),
                lines.end());
    return lines;
}

std::vector<int> unseen_lines(const Story& story, const Sources& sources, const Playthroughs& plays) {
    std::vector<int> out;
    for (const UnseenLine& u : unseen_texts(story, sources, plays)) out.push_back(u.line);
    return out;
}

// Walks the finale from its first step, taking every exit a step offers, whatever the odds of the
// answer behind it. Loops in the finale are harmless, since a step is queued once at most.
std::vector<std::size_t> reachable_endings(const Story& story) {
    const std::vector<Step>& steps = story.finale;
    std::vector<bool> reached(steps.size(), false);
    std::vector<std::size_t> to_visit;
    const auto reach = [&](std::size_t s) {
        // The range check lets callers pass any target: running on past the last step, or an empty
        // finale's step 0, simply leads nowhere. Marking on entry rather than on visit keeps
        // duplicates out of the list.
        if (s < steps.size() && !reached[s]) {
            reached[s] = true;
            to_visit.push_back(s);
        }
    };
    reach(0);
    while (!to_visit.empty()) {
        // The reference is into `steps`, not into the list of steps to visit, so it stays good
        // after the pop below and while more steps are pushed.
        const Step& st = steps[to_visit.back()];
        const std::size_t at = to_visit.back();
        to_visit.pop_back();
        switch (st.exit) {
            case Step::Exit::next: reach(at + 1); break;
            case Step::Exit::go: reach(st.target); break;
            case Step::Exit::choose:
                // A choice can lead to any option's target, or to `otherwise` when the answer
                // matches none of them.
                for (const Step::Option& o : st.options) reach(o.target);
                reach(st.otherwise);
                break;
            case Step::Exit::ask:
                reach(st.target);
                reach(st.otherwise);
                break;
            case Step::Exit::end: break;
        }
    }
    // Collected in a second pass by index, so the endings come out in the story's order and not in
    // that of the walk.
    std::vector<std::size_t> out;
    for (std::size_t s = 0; s < steps.size(); ++s)
        if (reached[s] && steps[s].exit == Step::Exit::end) out.push_back(s);
    return out;
}

std::string balance_report(const Story& story, const Sources& sources, const DuelTable& table,
                           const Playthroughs& plays, std::string_view file) {
    return duel_tables(story, sources, table) + "\n" + playthrough_tables(story, sources, plays, file);
}

// Warnings come out teacher by teacher, then class by class, not in line order;
// add_balance_warnings() sorts them in among the reader's problems.
std::vector<Problem> balance_warnings(const Story& story, const Sources& sources, const DuelTable& table) {
    std::vector<Problem> out;
    // Column 1 is given because these concern a whole line. The last value marks a warning, so the
    // check still exits with 0 when nothing worse is found.
    const auto warn = [&](int line, std::string message) { out.push_back({line, 1, std::move(message), true}); };
    for (std::size_t j = 0; j < table.teachers.size(); ++j) {
        const int line = sources.places[table.teachers[j]];
        const std::string teacher = visible(teacher_label(story.places[table.teachers[j]]));
        for (std::size_t c = 0; c < story.classes.size(); ++c) {
            const DuelOdds& o = table.odds[c][j];
            // Both kinds carry a win chance and a length of 0, so without this each would be
            // reported as a duel won less than 1 time in 20.
            if (!o.computed || o.endless) continue;
            const std::string name = visible(story.classes[c].name);
            if (o.ms > 10 * 60 * 1000.0)
                warn(line, tr("a duel of %s with class %s is expected to last %s (min:s), more than 10 minutes",
                              {teacher, name, minutes_seconds(o.ms)}));
            // Shown as a chance with four decimals, so that small ones stay distinct: 0.0004 would
            // be 0% as a whole percent.
            if (o.win < 0.05)
                warn(line, tr("class %s beats %s only %s of the time, less than 1 in 20",
                              {name, teacher, fixed(o.win, 4)}));
        }
        // A question duel longer than its questions asks some of them again.
        const Place& p = story.places[table.teachers[j]];
        if (p.questions.empty() || table.chances.empty()) continue;
        double longest = 0;
        std::size_t who = 0;
        // Finds the class with the longest expected duel at the first chance; the strict
        // comparison keeps the earlier class on a tie. If none was computed, `longest` stays 0 and
        // no warning follows.
        for (std::size_t c = 0; c < story.classes.size(); ++c)
            if (table.odds[c][j].computed && table.odds[c][j].exchanges > longest) longest = table.odds[c][j].exchanges, who = c;
        // Rounded up, as a part of an exchange still needs a question: 6.2 counts as 7. The small
        // allowance keeps a floating-point excess such as 6.0000000001 at 6.
        const auto expected = static_cast<int>(std::ceil(longest - 1e-9));
        if (expected > static_cast<int>(p.questions.size()))
            warn(line, tr("this teacher has %s questions, and a duel with class %s is expected to ask %s (answering "
                          "right %s of the time): some will be asked again",
                          {num(static_cast<int>(p.questions.size())), story.classes[who].name, num(expected),
                           chance_percent(table.chances[0])}));
    }
    for (std::size_t c = 0; c < story.classes.size(); ++c) {
        const auto& row = table.odds[c];
        // One missing duel could be the one the class wins, so a row with gaps gets no verdict.
        const bool known = std::all_of(row.begin(), row.end(), [](const DuelOdds& o) { return o.computed; });
        // The empty row is ruled out by hand, since none_of() holds for an empty range and would
        // warn about every class of a story without teachers. Endless duels do count here, as
        // duels not won.
        if (known && !row.empty() && std::none_of(row.begin(), row.end(), [](const DuelOdds& o) { return o.win > 0.5; }))
            warn(sources.classes[c], tr("this class wins none of its duels more often than not"));
    }
    return out;
}

// Stops at the first stage that fails, with status 1: an unreadable file is explained on standard
// error, while the story's own problems go to standard output.
CommandOutput balance_story(std::string_view path, const StoryFile& file, int runs, std::uint64_t seed,
                            std::optional<double> right_chance) {
    if (!file.bytes) return {{}, "szkolne-rpg: " + file.why + "\n", 1};
    const Reading r = read_story(*file.bytes);
    if (!r.story) return {describe(path, r.problems), {}, 1};
    // A given chance becomes the only one weighed, so the table has no extra rows under a teacher
    // who asks; the runs below answer with the same chance.
    const DuelTable table = duel_table(*r.story, duel_table_work,
                                       right_chance ? std::vector<double>{*right_chance} : default_right_chances);
    const Playthroughs plays = play_many(*r.story, runs, seed, playthroughs_work, right_chance.value_or(0.7));
    return {balance_report(*r.story, r.sources, table, plays, path), {}, 0};
}

std::uint64_t fresh_seed() {
    std::random_device device;
    // Widened to 64 bits before the shift, because shifting a 32-bit value by 32 is undefined. The
    // second draw then fills the low half, which the shift left as zeros.
    const std::uint64_t high = device();
    return (high << 32) ^ device();
}

}  // namespace szkolne
