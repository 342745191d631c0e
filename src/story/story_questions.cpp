// The story reader's questions: a question's text, accepted answers and feedback, each checked as the question ends.
#include "story/story_reader.hpp"

namespace szkolne {

// Clears everything kept per question, since the last one's q_ was moved out when it closed and
// its answer places and line numbers must not leak into this one. From here part_ sends story
// lines to the question's text until close_question().
void StoryReader::question(const Line& l, Given&) {
    q_ = Question{};
    q_.line = l.number;
    part_ = Part::text;
    answer_at_.clear();
    q_exits_ = {};
    q_feedback_ = {};
    q_any_answer_ = false;
    q_in_finale_ = section_ == Section::finale;
    ++questions_read_;
    // In the finale the question is how the current step ends, so that step's exit is taken here;
    // a step must already be in nodes_.
    if (q_in_finale_) {
        nodes_.back().exit = Step::Exit::ask;
        nodes_.back().exit_line = l.number;
    }
}

bool StoryReader::of_kind(const Line& l, Question::Kind kind) {
    // The kind stays open until something is stored: after a refused '*number x' all four lists
    // are still empty, so an '*answer' next may make it a question of words.
    const bool first = q_.spellings.empty() && q_.numbers.empty() && q_.options.empty() && q_.picks.empty();
    if (first) q_.kind = kind;
    if (q_.kind == kind) return true;
    error(l, 0, "a question's answers are of one kind: words ('*answer'), numbers ('*number') or options ('*offer', '*pick')");
    return false;
}

void StoryReader::accepted_words(const Line& l, Given& g) {
    q_any_answer_ = true;
    if (g.text.empty() || !of_kind(l, Question::Kind::words)) return;
    // Places and answers are stored in pairs, so answer_at_[i] is where answer i stands;
    // close_question() relies on it.
    answer_at_.push_back({l.number, column_of(l.text, g.args[0].at)});
    // The first answer is the one told, copied before the text is moved away below.
    if (q_.spellings.empty()) q_.told = g.text;
    q_.spellings.push_back(std::move(g.text));
}

// `*number VALUE` or `*number VALUE within TOLERANCE`, each read as a pupil's number is.
void StoryReader::accepted_number(const Line& l, Given& g) {
    q_any_answer_ = true;
    if (g.text.empty() || !of_kind(l, Question::Kind::number)) return;
    const std::size_t from = g.args[0].at;
    const std::string_view text = g.text;
    // In "3.5 within 0.1" the blank before "within" is at 3, so the value is bytes 0 to 2 and the
    // tolerance starts at 3 + 8 = 11. With no tolerance, npos makes the value the whole text.
    const std::size_t within = text.rfind(" within ");
    const std::string_view value = text.substr(0, within);
    NumberAnswer n;
    const auto v = read_decimal(value);
    bool ok = v.has_value();
    // A bad value does not stop the reading: the tolerance is checked too, so one line can report
    // both.
    if (!v) error(l, from, "'%s' is not a number", {quoted(trim(value))});
    else n.value = *v;
    if (within != std::string_view::npos) {
        const std::string_view tolerance = text.substr(within + 8);
        const auto t = read_decimal(tolerance);
        if (!t || t->negative) {
            error(l, from + within + 8, "'%s' is not a tolerance: a number, 0 or more", {quoted(trim(tolerance))});
            ok = false;
        } else {
            n.within = *t;
        }
    }
    if (!ok) return;
    answer_at_.push_back({l.number, column_of(l.text, from)});
    if (q_.numbers.empty()) q_.told = std::string(trim(value));
    q_.numbers.push_back(std::move(n));
}

// Leaves q_any_answer_ alone: options without a '*pick' are still a question without an answer.
void StoryReader::offer(const Line& l, Given& g) {
    if (g.text.empty() || !of_kind(l, Question::Kind::choice)) return;
    q_.options.push_back(std::move(g.text));
}

void StoryReader::pick(const Line& l, Given& g) {
    q_any_answer_ = true;
    if (!g.ok || !g.numbers[0] || !of_kind(l, Question::Kind::choice)) return;
    answer_at_.push_back({l.number, column_of(l.text, g.args[0].at)});
    // Kept as written, counted from 1, and compared with the options only when the question
    // closes, as '*offer' lines may still follow.
    q_.picks.push_back(static_cast<std::size_t>(*g.numbers[0]));
}

// *right and *wrong: the lines under them are said after such an answer.
void StoryReader::feedback(const Line& l, Given& g) {
    const bool right = g.keyword == "right";
    int& seen = q_feedback_[right ? 0 : 1];
    if (seen != 0) error(l, 0, "'*%s' is given twice (first on line %s)", {g.keyword, num(seen)});
    else seen = l.number;
    // Switched even when given twice, so the lines below still go to the feedback they were
    // written under.
    part_ = right ? Part::right : Part::wrong;
}

// Each '*strict' replaces the rules whole: 'case' and then 'letters' on a second line leaves only
// letters mattering. A wrong word returns before anything is set.
void StoryReader::strictness(const Line& l, Given& g) {
    Strictness strict;
    for (const Token& t : g.args) {
        if (t.text == "case") strict.case_matters = true;
        else if (t.text == "letters") strict.letters_matter = true;
        else return error(l, t.at, "'*strict' takes 'case', 'letters' or both");
    }
    if (g.args.empty()) return;
    (part_ != Part::none ? q_.strict : s_.strict) = strict;
}

// *ifright and *ifwrong: the steps a question in the finale goes on to.
void StoryReader::question_exit(const Line& l, Given& g) {
    const bool right = g.keyword == "ifright";
    if (!q_in_finale_) return error(l, 0, "'*%s' belongs under a question in the finale", {g.keyword});
    int& seen = q_exits_[right ? 0 : 1];
    if (seen != 0) return error(l, 0, "'*%s' is given twice (first on line %s)", {g.keyword, num(seen)});
    // Noted before the name is checked, so an exit refused here is not also called missing at the
    // close.
    seen = l.number;
    if (!g.ok) return;
    // The step named may come later in the file, so only a reference is kept: a right answer fills
    // the step's target, a wrong one its otherwise.
    references_.push_back({g.args[0].text, l.number, column_of(l.text, g.args[0].at), nodes_.size() - 1,
                           right ? goto_target : otherwise_target});
}

void StoryReader::close_question() {
    // With no question open this does nothing, so read() can call it at the end of any story.
    if (part_ == Part::none) return;
    part_ = Part::none;
    const bool answered = !q_.spellings.empty() || !q_.numbers.empty() || !q_.picks.empty();
    // An answer refused on its own line is not said missing as well.
    if (!answered && !q_any_answer_) error_at(q_.line, 1, "'*question' needs an accepted answer: '*answer', '*number' or '*pick'");
    if (q_.kind == Question::Kind::choice) {
        if (q_.options.empty() && answered)
            error_at(q_.line, 1, "a question answered by '*pick' needs its options, an '*offer' line each");
        // With 3 options, a pick of 4 is reported on its own line. With none at all, the error
        // above has said enough.
        for (std::size_t i = 0; i < q_.picks.size(); ++i)
            if (!q_.options.empty() && q_.picks[i] > q_.options.size())
                error_at(answer_at_[i][0], answer_at_[i][1], "option %s is not one of the question's %s options",
                         {num(static_cast<int>(q_.picks[i])), num(static_cast<int>(q_.options.size()))});
        // A first pick of 2 tells "2. " and options[1]; one past the end leaves told empty rather
        // than reading outside the list.
        if (!q_.picks.empty() && q_.picks[0] <= q_.options.size())
            q_.told = num(static_cast<int>(q_.picks[0])) + ". " + q_.options[q_.picks[0] - 1];
    }
    // Each pair holds two answers' indexes: the problem is put on the second and names the first
    // one's line.
    for (const Alike& a : q_.answers(s_.strict).alike())
        error_at(answer_at_[a.second][0], answer_at_[a.second][1],
                 "this answer is the one on line %s again, under the question's rules: one of them is enough",
                 {num(answer_at_[a.first][0])});
    if (q_in_finale_ && (q_exits_[0] == 0 || q_exits_[1] == 0))
        error_at(q_.line, 1, "a question in the finale needs '*ifright' and '*ifwrong', each naming a step");
    if (q_in_finale_) {
        // A reading for the problems alone drops the finale's question once checked, but keeps a
        // teacher's in places_, for its duel's warnings.
        if (keep_) s_.finale.back().question = {std::move(q_)};
        return;
    }
    (keep_ ? s_.places.back().questions : places_.back().questions).push_back(std::move(q_));
}

}  // namespace szkolne
