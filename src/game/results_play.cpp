// The pupil's results noted as play goes and kept whole after each note, and the screen that shows them with the code.
#include "game/results_play.hpp"

#include <ctime>

#include "console/language.hpp"
#include "game/game.hpp"
#include "game/results_record.hpp"

namespace szkolne {

namespace {

std::string n(std::size_t v) { return std::to_string(v); }

}  // namespace

void PupilResults::keep() {
    if (storage == nullptr) return;
    std::string record = to_results_record(now);
    if (record == kept) return;
    std::string why;
    // A store that fails leaves the last whole record; the next note tries again.
    if (storage->store(record, why)) kept = std::move(record);
}

std::uint32_t today() {
    const std::time_t now = std::time(nullptr);
    const auto day = now < 0 ? 0 : static_cast<std::uint64_t>(now) / 86'400;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(day, (1u << 17) - 1));
}

std::string begin_results(PupilResults& r, Storage* storage, bool fresh, std::uint32_t day) {
    r.now = first_results(r.story.shape, day);
    if (storage == nullptr || r.story.questions.empty()) return {};
    std::string why;
    if (storage->claim(why) != Storage::Claim::ours) return {};  // the game's own claim says why
    LoadedResults loaded = load_results(*storage, r.story.shape, day);
    if (loaded.keep) r.storage = storage;
    r.now = std::move(loaded.results);
    if (fresh) r.now = next_attempt(r.now, r.story.shape, day);
    // The day of play is the last one played on.
    r.now.day = day;
    r.kept = loaded.keep && !fresh && loaded.told.empty() ? to_results_record(r.now) : std::string();
    r.keep();
    return loaded.told;
}

void PupilResults::answer(Game&, const Question& q, bool right) {
    for (std::size_t i = 0; i < story.questions.size(); ++i)
        if (story.questions[i].source == &q) answered(now, i, right);
    keep();
}

void PupilResults::duel(Game& g, bool won) {
    const Place* here = g.story.at(g.st.x, g.st.y);
    if (here == nullptr || here->teacher < 1) return;
    const auto t = static_cast<std::size_t>(here->teacher - 1);
    if (t >= now.duels.size()) return;
    // A duel won stays won; one lost may be won later.
    DuelOutcome& d = now.duels[t];
    if (d != DuelOutcome::won) d = won ? DuelOutcome::won : DuelOutcome::lost;
    keep();
}

void PupilResults::ending(Game& g, std::size_t step) {
    std::size_t e = 0;
    for (std::size_t i = 0; i < step && i < g.story.finale.size(); ++i)
        if (g.story.finale[i].exit == Step::Exit::end) ++e;
    if (e < now.endings.size()) now.endings[e] = true;
    keep();
    results_screen(g, *this);
}

void results_screen(Game& g, const PupilResults& r) {
    const ResultsStory& s = r.story;
    std::vector<std::size_t> right(s.teachers.size() + 1), asked(s.teachers.size() + 1);
    std::size_t all_right = 0, all_asked = 0;
    for (std::size_t q = 0; q < s.questions.size() && q < r.now.questions.size(); ++q) {
        if (r.now.questions[q].answers == 0) continue;
        const std::size_t t = std::min(s.questions[q].teacher, s.teachers.size());
        ++asked[t];
        ++all_asked;
        if (r.now.questions[q].first_right) {
            ++right[t];
            ++all_right;
        }
    }
    Console& con = g.con;
    con.clear();
    con.line(say(g, Word::results_heading, {{"attempt", n(r.now.attempt)}, {"right", n(all_right)}, {"asked", n(all_asked)}}));
    for (std::size_t t = 0; t <= s.teachers.size(); ++t) {
        if (asked[t] == 0) continue;
        std::string_view who = t < s.teachers.size() ? std::string_view(s.teachers[t]) : std::string_view{};
        for (const Place& p : g.story.places)  // the finale's questions, by the place it is played in
            if (t == s.teachers.size() && p.kind == Place::Kind::locked) who = p.name;
        con.line(say(g, Word::results_teacher, {{"teacher", who}, {"right", n(right[t])}, {"asked", n(asked[t])}}));
    }
    con.empty_line();
    const auto code = results_code(r.now, s.shape);
    if (code) con.line(say(g, Word::results_code, {{"code", *code}}));
    con.wait_key();
}

}  // namespace szkolne
