// A question asked: its text and options, lines read until one is an answer, and what is said after it.
#include "game/game.hpp"
#include "game/scenes.hpp"

namespace szkolne {

namespace {
// Enough bytes of a typed line to tell one longer than any answer may be.
constexpr std::size_t answer_bytes = 4 * answer_limit + 4;
}  // namespace

bool ask(Game& g, const Question& q, int number, std::string_view teacher) {
    Console& con = g.con;
    if (number > 0) con.line(say(g, Word::question_number, {{"number", num(number)}, {"teacher", teacher}}));
    play(con, q.text);
    for (std::size_t i = 0; i < q.options.size(); ++i)
        con.line(say(g, Word::option_item, {{"number", num(static_cast<int>(i) + 1)}, {"option", q.options[i]}}));
    const Answers answers = q.answers(g.story.strict);
    const Screen screen = con.ascii_only ? Screen::ascii : Screen::any;
    Verdict v = Verdict::empty;
    // A line of blanks is no answer: the question waits, as any read does.
    while (v == Verdict::empty) v = answers.judge(con.read_line(answer_bytes), screen);
    const bool right = v == Verdict::right;
    con.line(say(g, right ? Word::answer_right : Word::answer_wrong));
    play(con, right ? q.right : q.wrong);
    if (!right) con.line(say(g, Word::right_answer, {{"answer", q.told}}));
    return right;
}

}  // namespace szkolne
