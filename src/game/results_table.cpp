// The teacher's table of a class's codes, at 80 columns and as CSV, and `--results` itself.
#include "game/results_table.hpp"

#include <algorithm>

#include "console/console.hpp"
#include "console/language.hpp"
#include "console/text.hpp"

namespace szkolne {

namespace {

// What a question says first, for the table's row.
std::string first_line(const Question& q) {
    // Actions without text, such as a pause, are passed over, so the row shows the first words the
    // player sees. A question with no text at all gives an empty string.
    for (const Action& a : q.text)
        if (!a.text.empty()) return a.text;
    return {};
}

// All a question asks and accepts, each part on a line of its own.
std::string question_text(const Question& q) {
    // This text goes into the shape that codes are read against. Changing the order or the
    // separators here alters it for an unchanged story too, and codes already made would count as
    // older.
    std::string out;
    for (const Action& a : q.text) out += a.text + "\n";
    for (const auto* list : {&q.spellings, &q.options})
        for (const std::string& w : *list) out += w + "\n";
    for (const std::size_t pick : q.picks) out += std::to_string(pick) + "\n";
    return out + q.told + "\n\n";
}

}  // namespace

ResultsStory results_story(const Story& story) {
    ResultsStory s;
    std::vector<const Place*> teachers;
    for (const Place& p : story.places)
        if (p.kind == Place::Kind::teacher) teachers.push_back(&p);
    // Sorted by the teacher's number, with equal numbers left in the story's order. A teacher's
    // place in this list is the index used for duels, table columns and Question::teacher alike,
    // so the order must match the one play uses.
    std::stable_sort(teachers.begin(), teachers.end(), [](const Place* a, const Place* b) { return a->teacher < b->teacher; });
    // The questions as play counts them: each teacher's in the story's order, then the finale's.
    std::vector<const Question*> asked;
    for (std::size_t t = 0; t < teachers.size(); ++t) {
        s.teachers.emplace_back(Story::teacher_called(*teachers[t]));
        for (const Question& q : teachers[t]->questions) {
            asked.push_back(&q);
            s.questions.push_back({t, q.line, first_line(q), &q});
        }
    }
    // Finale questions take the index one past the last teacher, which tally() and the tables read
    // as the finale. One step may both end the story and ask questions, so the two tests are
    // independent.
    for (const Step& st : story.finale) {
        if (st.exit == Step::Exit::end) s.endings.push_back(st.name.empty() ? tr("(unnamed)") : st.name);
        for (const Question& q : st.question) {
            asked.push_back(&q);
            s.questions.push_back({teachers.size(), q.line, first_line(q), &q});
        }
    }
    // The shape names the story by its title, and its questions by what they
    // ask and accept, in order: any change to one makes older codes older.
    s.shape.story = story.title;
    for (const Question* q : asked) s.shape.questions += question_text(*q);
    // Counted only after both loops are done. first_results() sizes a pupil's lists from these
    // numbers, and entry i there belongs to entry i here.
    s.shape.question_count = s.questions.size();
    s.shape.duels = s.teachers.size();
    s.shape.endings = s.endings.size();
    return s;
}

ClassResults read_class(std::string_view text, const ResultsShape& shape) {
    ClassResults found;
    // Where each code stands, counted on from the one before: linear in the text.
    std::size_t line = 1, column = 1, scanned = 0;
    for (const CodeSpan& span : find_results_codes(text)) {
        // The scan never goes back, so the spans must come in rising order of offset. For a span
        // before the last one, the line and column would stay where they were.
        while (scanned < span.offset) {
            if (text[scanned] == '\n') {
                ++line;
                column = 1;
            } else if (!is_continuation(static_cast<unsigned char>(text[scanned]))) {
                // A column is counted at the first byte of a character only: a Polish letter of
                // two bytes in UTF-8 moves it by one.
                ++column;
            }
            ++scanned;
        }
        const std::string_view code = text.substr(span.offset, span.length);
        CodeReading r = read_results_code(code, shape);
        if (r.why == CodeReading::Why::read) {
            // A reply that quotes a pupil's message repeats the code: one pupil still.
            if (std::find(found.pupils.begin(), found.pupils.end(), r.results) == found.pupils.end())
                found.pupils.push_back(std::move(r.results));
            continue;
        }
        // The position stays 0 when the reading names no character. Otherwise the reading's offset
        // counts from 0 and includes the dashes: offset 5 in "ABCD-EFG" is the E, and the first
        // six characters hold five that count, so the pupil is told character 5.
        SetApart a{std::string(code), line, column, r.why, 0};
        // The character at fault, counted as the pupil counts them: letters and digits alone.
        if (r.at && *r.at < code.size())
            a.at = static_cast<std::size_t>(std::count_if(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(*r.at) + 1,
                                                          [](char c) { return c != '-' && c != ' '; }));
        found.apart.push_back(std::move(a));
    }
    return found;
}

std::string date_of(std::uint32_t day) {
    // Days to the civil calendar, in eras of 400 years counted from 1 March.
    const long z = static_cast<long>(day) + 719468;
    const long era = z / 146097;
    const long doe = z - era * 146097;
    // The leap days are taken out before dividing by 365: one per four years, less the century
    // years, plus the 400th. For day 0 this is (135080 - 92 + 3 - 0) / 365 = 369.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on hold 153 days in a fixed pattern, which this division follows
    // without a table. For day 0, doy is 306, so mp is 1532 / 153 = 10 and d is 306 - 306 + 1 = 1.
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March, so 10 and 11 are January and February, which belong to the next calendar
    // year. Day 0 ends as month 1 of 369 + 1600 + 1 = 1970.
    const long m = mp < 10 ? mp + 3 : mp - 9;
    const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    const auto two = [](long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return std::to_string(y) + "-" + two(m) + "-" + two(d);
}

namespace {

// A pupil's questions right at the first answer, and those asked, of one
// teacher (`who`), or of all (`who` past the finale's place).
struct Tally {
    // `asked` counts questions with at least one answer, not all those the story holds.
    std::size_t right = 0, asked = 0;
};
Tally tally(const ResultsStory& story, const Results& r, std::size_t who) {
    Tally t;
    // Both lengths bound the loop, so results shorter than the story are counted as far as they
    // go.
    for (std::size_t q = 0; q < story.questions.size() && q < r.questions.size(); ++q) {
        // An index up to and including teachers.size() picks one asker, the finale being the last.
        // A larger one skips this filter and counts every question.
        if (who <= story.teachers.size() && story.questions[q].teacher != who) continue;
        if (r.questions[q].answers == 0) continue;
        ++t.asked;
        if (r.questions[q].first_right) ++t.right;
    }
    return t;
}
// The largest size_t is past any teacher count, which is what tally() needs to leave its filter
// out.
constexpr std::size_t everyone = static_cast<std::size_t>(-1);

std::string n(std::size_t v) { return std::to_string(v); }

std::string name_of(const Results& r) { return r.name.empty() ? tr("(no name)") : r.name; }

std::string endings_of(const ResultsStory& story, const Results& r) {
    std::string out;
    for (std::size_t e = 0; e < r.endings.size() && e < story.endings.size(); ++e)
        if (r.endings[e]) out += (out.empty() ? "" : ", ") + story.endings[e];
    return out;
}

// Decides whether the tables get a finale column. Both callers append it after the teachers, so
// that its index equals teachers.size() and can go to tally() as it is.
bool has_finale_questions(const ResultsStory& story) {
    return std::any_of(story.questions.begin(), story.questions.end(),
                       [&](const ResultsStory::Question& q) { return q.teacher == story.teachers.size(); });
}

std::string why_apart(const SetApart& a) {
    switch (a.why) {
        // read_class() puts only failed readings in the list, so this case is here to complete the
        // switch and gives an empty text.
        case CodeReading::Why::read: break;
        case CodeReading::Why::not_a_code: return tr("not a results code (too short, too long, or not in its form)");
        case CodeReading::Why::wrong_character:
            return tr("character %s is not one a code uses (no 0, 1, O, I or L)", {n(a.at)});
        case CodeReading::Why::mistyped:
            // Position 0 stands for an unknown character, so the second wording names none.
            return a.at > 0 ? tr("a typing mistake, most likely at character %s", {n(a.at)})
                            : tr("a typing mistake: the check does not add up");
        case CodeReading::Why::newer_format: return tr("made by a later version of the game");
        case CodeReading::Why::other_story: return tr("made for another story");
        case CodeReading::Why::older_questions: return tr("made before the story's questions were changed");
        case CodeReading::Why::does_not_fit: return tr("does not fit this story");
    }
    return {};
}

// The per-teacher table, a few teachers at a time so that it stays within 80 columns.
std::string teachers_table(const ResultsStory& story, const ClassResults& found) {
    std::vector<std::string> heads = story.teachers;
    if (has_finale_questions(story)) heads.push_back(tr("the finale"));
    if (heads.empty()) return {};
    std::string out = "\n" + tr("Per teacher: right at the first answer, of those asked (+ duel won, - lost):") + "\n";
    // The full names are listed once with their numbers, and the columns below carry only the
    // numbers.
    for (std::size_t i = 0; i < heads.size(); ++i) out += "  " + fit_cells(n(i + 1), 4, true) + "  " + fit_cells(heads[i], 72) + "\n";
    // Two blanks, 22 cells of name and eight columns of 7 make exactly 80. Ten teachers therefore
    // take two blocks, 1 to 8 and 9 to 10.
    constexpr std::size_t per_row = 8;
    for (std::size_t from = 0; from < heads.size(); from += per_row) {
        const std::size_t to = std::min(heads.size(), from + per_row);
        out += "\n  " + fit_cells(tr("name"), 22);
        for (std::size_t i = from; i < to; ++i) out += fit_cells(n(i + 1), 7, true);
        out += "\n";
        for (const Results& r : found.pupils) {
            out += "  " + fit_cells(name_of(r), 22);
            for (std::size_t i = from; i < to; ++i) {
                const Tally t = tally(story, r, i);
                // "3/4+" reads as three right at once of four asked, and the duel won. A teacher
                // who asked nothing may still show a lone + or -.
                std::string cell = t.asked > 0 ? n(t.right) + "/" + n(t.asked) : "";
                // The finale's index lies past the last duel when the results fit the story, so
                // its cells get no duel sign.
                if (i < r.duels.size()) cell += r.duels[i] == DuelOutcome::won ? "+" : r.duels[i] == DuelOutcome::lost ? "-" : "";
                out += fit_cells(cell.empty() ? "." : cell, 7, true);
            }
            out += "\n";
        }
    }
    return out;
}

std::string questions_table(const ResultsStory& story, const ClassResults& found) {
    if (story.questions.empty()) return "\n" + tr("The story asks no questions.") + "\n";
    struct Row {
        std::size_t q, right = 0, asked = 0;
    };
    std::vector<Row> rows;
    for (std::size_t q = 0; q < story.questions.size(); ++q) {
        Row row{q};
        for (const Results& r : found.pupils) {
            // A pupil who never met the question counts neither for nor against it.
            if (q >= r.questions.size() || r.questions[q].answers == 0) continue;
            ++row.asked;
            if (r.questions[q].first_right) ++row.right;
        }
        rows.push_back(row);
    }
    // Hardest first: the smallest share right of those asked; questions no one was asked last.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // When just one of the two was never asked, the other goes first. This also keeps a zero
        // count from making the product test below treat the rows as equal.
        if ((a.asked == 0) != (b.asked == 0)) return b.asked == 0;
        // The shares are compared by cross products, with no division or rounding: 1 of 3 against
        // 2 of 5 gives 1 * 5 < 2 * 3, so 1 of 3 is harder. Equal shares keep the story's order,
        // since the sort is stable.
        return a.right * b.asked < b.right * a.asked;
    });
    std::string out = "\n" + tr("Questions, hardest first: pupils right at the first answer, of those asked:") + "\n";
    // The widths add up to 80: 2, three times 7, 2 and 55. The rows below must use the same ones.
    out += "  " + fit_cells(tr("right"), 7, true) + fit_cells(tr("asked"), 7, true) + fit_cells(tr("line"), 7, true) + "  " +
           fit_cells(tr("question"), 55) + "\n";
    for (const Row& row : rows) {
        const ResultsStory::Question& q = story.questions[row.q];
        out += "  " + fit_cells(n(row.right), 7, true) + fit_cells(n(row.asked), 7, true) +
               fit_cells(std::to_string(q.line), 7, true) + "  " + fit_cells(q.text, 55) + "\n";
    }
    return out;
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string csv_field(std::string_view v) {
    if (v.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(v);
    std::string out = "\"";
    for (const char c : v) {
        // A quote inside the field is doubled, so a"b is written as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}
std::string csv_row(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i > 0 ? "," : "") + csv_field(fields[i]);
    // Every row ends in CR LF, the last one too, so results_csv() can simply append them.
    return out + "\r\n";
}

}  // namespace

std::string results_report(const ResultsStory& story, const ClassResults& found) {
    std::string out = tr("Results of \"%s\": %s pupils, %s codes set apart.", {story.shape.story, n(found.pupils.size()), n(found.apart.size())}) + "\n";
    // Without any pupil the tables are left out, and the report is the heading and perhaps the
    // codes set apart.
    if (!found.pupils.empty()) {
        // The columns make 80 cells with their gaps: 2, 24, 8, 2, 10, 8, 2 and 24.
        out += "\n  " + fit_cells(tr("name"), 24) + fit_cells(tr("attempt"), 8, true) + "  " + fit_cells(tr("date"), 10) +
               fit_cells(tr("right"), 8, true) + "  " + fit_cells(tr("endings"), 24) + "\n";
        for (const Results& r : found.pupils) {
            const Tally t = tally(story, r, everyone);
            out += "  " + fit_cells(name_of(r), 24) + fit_cells(std::to_string(r.attempt), 8, true) + "  " +
                   fit_cells(date_of(r.day), 10) + fit_cells(n(t.right) + "/" + n(t.asked), 8, true) + "  " +
                   fit_cells(endings_of(story, r), 24) + "\n";
        }
        out += teachers_table(story, found);
        out += questions_table(story, found);
    }
    if (!found.apart.empty()) {
        out += "\n" + tr("Codes set apart:") + "\n";
        for (const SetApart& a : found.apart) {
            out += "  " + fit_cells(tr("line %s, column %s: %s", {n(a.line), n(a.column), a.code}), 78) + "\n";
            out += "    " + fit_cells(why_apart(a), 76) + "\n";
        }
    }
    // No line ends in blanks: the columns' padding is for the eye only.
    std::string trimmed;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        // Only blanks at the end of a line are dropped. An empty line stays, because its newline
        // is added back below.
        std::size_t last = end;
        while (last > start && out[last - 1] == ' ') --last;
        trimmed.append(out, start, last - start);
        if (end < out.size()) trimmed += '\n';
        start = end + 1;
    }
    return trimmed;
}

std::string results_csv(const ResultsStory& story, const ClassResults& found) {
    std::vector<std::string> heads = story.teachers;
    const bool finale = has_finale_questions(story);
    if (finale) heads.push_back(tr("the finale"));
    std::vector<std::string> head = {tr("name"), tr("attempt"), tr("date")};
    // A teacher gives three columns and the finale two, having no duel. The loop that fills the
    // rows must test the same condition, or later cells slip under the wrong headings.
    for (std::size_t i = 0; i < heads.size(); ++i) {
        head.push_back(tr("%s: right", {heads[i]}));
        head.push_back(tr("%s: asked", {heads[i]}));
        if (i < story.teachers.size()) head.push_back(tr("%s: duel", {heads[i]}));
    }
    for (const char* h : {"right", "asked", "endings"}) head.push_back(tr(h));
    // These three bytes are the UTF-8 byte-order mark, and they must come before anything else in
    // the output.
    std::string out = "\xEF\xBB\xBF" + csv_row(head);
    for (const Results& r : found.pupils) {
        // The name is given as it is, so a pupil without one gets an empty cell here and not the
        // report's "(no name)".
        std::vector<std::string> row = {r.name, std::to_string(r.attempt), date_of(r.day)};
        for (std::size_t i = 0; i < heads.size(); ++i) {
            const Tally t = tally(story, r, i);
            row.push_back(n(t.right));
            row.push_back(n(t.asked));
            if (i < story.teachers.size()) {
                const DuelOutcome d = i < r.duels.size() ? r.duels[i] : DuelOutcome::not_fought;
                row.push_back(d == DuelOutcome::won ? tr("won") : d == DuelOutcome::lost ? tr("lost") : "");
            }
        }
        const Tally t = tally(story, r, everyone);
        row.push_back(n(t.right));
        row.push_back(n(t.asked));
        // Two or more endings are joined by ", ", so csv_field() quotes them and they stay in one
        // cell.
        row.push_back(endings_of(story, r));
        out += csv_row(row);
    }
    return out;
}

CommandOutput results_of(std::string_view path, const StoryFile& file, const StoryFile& codes, bool csv) {
    // The story's failure is told before the codes', so when neither could be had only the first
    // is named.
    if (!file.bytes) return {{}, "szkolne-rpg: " + file.why + "\n", 1};
    if (!codes.bytes) return {{}, "szkolne-rpg: " + codes.why + "\n", 1};
    // The codes are held to the same size limit as a story, tested before either is parsed. The
    // shift by 20 turns bytes into MB.
    if (codes.bytes->size() > max_story_bytes)
        return {{}, "szkolne-rpg: " + tr("the codes are more than %s MB of text", {n(max_story_bytes >> 20)}) + "\n", 1};
    const Reading r = read_story(*file.bytes);
    // A story with problems yields their description in the field that otherwise carries the
    // tables, with result 1.
    if (!r.story) return {describe(path, r.problems), {}, 1};
    // The questions in this hold pointers into the story, so `r` has to live until the output is
    // made.
    const ResultsStory story = results_story(*r.story);
    const ClassResults found = read_class(*codes.bytes, story.shape);
    return {csv ? results_csv(story, found) : results_report(story, found), {}, 0};
}

}  // namespace szkolne
