// Each duel's odds and expected length, exact: dynamic programming over each side's blows, exchange by exchange.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "game/balance.hpp"
#include "game/game.hpp"

namespace szkolne {

namespace {

// Plays the duel with the blows it is handed and counts its pauses, typing
// at the normal speed included: the duel's own code says what it takes.
class Stopwatch final : public Console {
public:
    explicit Stopwatch(std::vector<std::uint32_t> blows) : blows_(std::move(blows)) {}
    void pause(int ms) override { elapsed += ms; }
    void wait_key() override {}
    std::optional<int> read_number() override { SZKOLNE_THROW(InputEnded()); }
    std::string read_word() override { SZKOLNE_THROW(InputEnded()); }
    std::string read_line(std::size_t) override { return typed; }
    std::uint32_t random() override { return blows_[next_++ % blows_.size()]; }
    std::int64_t elapsed = 0;
    std::string typed;  // every line read

protected:
    void put(std::string_view) override {}
    void wipe() override {}

private:
    std::vector<std::uint32_t> blows_;
    std::size_t next_ = 0;
};

// The duel at the first cell of `story`, won (or lost) in `exchanges`
// exchanges by the blows `con` draws, each side's damage `dmg`: its time.
std::int64_t fought_ms(Stopwatch& con, const Story& story, bool won, int exchanges, int dmg) {
    Game g{State{}, con, 0, nullptr, {}, story};
    g.st.x = g.st.y = 1;
    g.st.hp = won ? 9 : exchanges;
    g.st.dmg = dmg;
    g.st.ehp = won ? exchanges : 9;
    g.st.edmg = dmg;
    fight(g);
    return con.elapsed;
}

// A duel of health 1 (or 2) against damage 2 lasts one (or two) exchanges
// with these blows: 1 from the one who wins, 0 from the other.
std::int64_t duel_ms(bool won, int exchanges) {
    Stopwatch con(won ? std::vector<std::uint32_t>{1, 0} : std::vector<std::uint32_t>{0, 1});
    // The duel reads no story: none, so that the browser's build (which has
    // no story built in) can time it too.
    static const Story none{};
    return fought_ms(con, none, won, exchanges, 2);
}

// Where a player's (or a teacher's) blows have got after each exchange: for
// each of `thresholds`, the chance that the first n blows add up to at most
// it, for n = 0, 1, ... until every chance is below `gone` (from there on
// taken as 0). Each blow is 0 .. damage-1, all alike, so the next exchange's
// sums are a sliding window over the last ones.
struct Reach {
    bool never_hits = false;                 // damage 1: every blow is 0, the chances stay 1
    std::vector<std::vector<double>> chance;  // [threshold][n]
};
constexpr double gone = 1e-18;

// `work` counts the sums taken, and runs out at 0.
std::optional<Reach> reach(Blows blows, const std::vector<int>& thresholds, std::uint64_t& work) {
    Reach r;
    r.chance.resize(thresholds.size());
    if (blows.most == 0) {
        r.never_hits = true;
        return r;
    }
    std::vector<std::pair<int, std::size_t>> sorted;  // each threshold and where it stands in the list
    for (std::size_t i = 0; i < thresholds.size(); ++i) sorted.emplace_back(thresholds[i], i);
    std::sort(sorted.begin(), sorted.end());
    const int top = sorted.back().first;
    std::vector<double> p(static_cast<std::size_t>(top) + 1, 0.0), next(p.size());
    p[0] = 1.0;  // no blow yet: a sum of 0
    const double each = 1.0 / (blows.most - blows.least + 1);
    const auto least = static_cast<std::size_t>(blows.least), most = static_cast<std::size_t>(blows.most);
    for (;;) {
        if (work < 2 * p.size()) return std::nullopt;
        work -= 2 * p.size();
        double below = 0;  // the chance of a sum up to s
        std::size_t k = 0;
        for (std::size_t s = 0; s < p.size(); ++s) {
            below += p[s];
            for (; k < sorted.size() && sorted[k].first == static_cast<int>(s); ++k) r.chance[sorted[k].second].push_back(below);
        }
        if (below < gone) return r;
        // The next blow: each sum s comes from the sums s-most .. s-least before it.
        double window = 0;
        for (std::size_t s = 0; s < p.size(); ++s) {
            if (s >= least) window += p[s - least];
            if (s >= most + 1) window -= p[s - most - 1];
            next[s] = window * each;
        }
        p.swap(next);
    }
}

// The duel from the chances that each side's blows stay below what would
// fell the other. The two sides' blows are drawn apart from each other, so
// with G(n) the chance that the teacher's first n blows leave the player
// standing and F(n) the chance that the player's leave the teacher:
//   the player wins in exchange n with the chance G(n) * (F(n-1) - F(n)),
//   (the defeat is tested first: the player must still stand after it), and
//   the duel lasts past n exchanges with the chance G(n) * F(n).
DuelOdds odds_of(const Reach& player, std::size_t player_at, const Reach& teacher, std::size_t teacher_at,
                 std::uint64_t& work) {
    if (player.never_hits && teacher.never_hits) return {true, true};
    const auto at = [](const Reach& r, std::size_t i, std::size_t n) {
        if (r.never_hits) return 1.0;
        const std::vector<double>& c = r.chance[i];
        return n < c.size() ? c[n] : 0.0;
    };
    const std::size_t length = std::max(player.never_hits ? 0 : player.chance[player_at].size(),
                                        teacher.never_hits ? 0 : teacher.chance[teacher_at].size());
    if (work < length) return {};
    work -= length;
    double win = 0, exchanges = 0;
    for (std::size_t n = 0; n < length; ++n) {
        const double standing = at(teacher, teacher_at, n), left = at(player, player_at, n);
        if (n > 0) win += standing * (at(player, player_at, n - 1) - left);
        exchanges += standing * left;
    }
    const DuelTiming& t = duel_timing();
    return {true, false, win, exchanges, exchanges * t.exchange_ms + win * t.won_ms + (1 - win) * t.lost_ms};
}

// One side of a question duel, whose blows land when its exchange comes
// with the chance `a`: the chance that it fells the other side first, and
// the exchanges that are its own (strikes) and the other's (misses) in such
// a duel, to expect. With F(t) the chance that the other side still stands
// after t of its blows and G(m) the chance that this side still stands
// after m of the other's: it wins at its t-th blow, after m of the other's,
// with the chance (F(t-1) - F(t)) * C(t-1+m, m) a^t (1-a)^m * G(m).
struct Half {
    double chance = 0, strikes = 0, misses = 0;
};
Half half(const Reach& fells, std::size_t fells_at, const Reach& stands, std::size_t stands_at, double a) {
    Half h;
    if (a <= 0) return h;
    const double b = 1 - a, log_a = std::log(a), log_b = b > 0 ? std::log(b) : 0;
    const std::vector<double>& f = fells.chance[fells_at];
    const std::vector<double>& g = stands.chance[stands_at];
    for (std::size_t t = 1; t <= f.size(); ++t) {
        const double falls = f[t - 1] - (t < f.size() ? f[t] : 0.0);
        if (falls < gone) continue;
        const auto td = static_cast<double>(t);
        if (b <= 0) {  // every exchange is this side's
            h.chance += falls * g[0];
            h.strikes += falls * g[0] * td;
            continue;
        }
        // The other's blows before the t-th: negative binomial, summed from
        // where its terms begin to count (nine spreads below its mode, where
        // they are below 1e-17 of it) to where they no longer do, each term
        // from the one before.
        const double mode = (td - 1) * b / a, spread = std::sqrt(td * b) / a;
        const auto from = static_cast<std::size_t>(std::max(0.0, std::floor(mode - 9 * spread - 1)));
        double term = std::exp(std::lgamma(td + static_cast<double>(from)) - std::lgamma(td) -
                               std::lgamma(static_cast<double>(from) + 1) + td * log_a +
                               static_cast<double>(from) * log_b);
        for (std::size_t m = from; m < g.size(); ++m) {
            const double v = falls * term * g[m];
            h.chance += v;
            h.strikes += v * td;
            h.misses += v * static_cast<double>(m);
            if (static_cast<double>(m) > mode && term < 1e-20) break;
            term *= (td + static_cast<double>(m)) / (static_cast<double>(m) + 1) * b;
        }
    }
    return h;
}

DuelOdds question_odds_of(const Reach& player, std::size_t player_at, const Reach& teacher, std::size_t teacher_at,
                          double right, const QuestionTiming& timing) {
    const Half won = half(player, player_at, teacher, teacher_at, right);
    const Half lost = half(teacher, teacher_at, player, player_at, 1 - right);
    const double rights = won.strikes + lost.misses, wrongs = won.misses + lost.strikes;
    return {true, false, won.chance, rights + wrongs,
            rights * timing.right_ms + wrongs * timing.wrong_ms + won.chance * timing.won_ms +
                lost.chance * timing.lost_ms};
}

// A question duel of one question, with health for one or two exchanges on
// the losing side and blows of 1: what it takes on the clock.
std::int64_t asked_ms(const Story& story, const Place& teacher, const Question& q, bool right, int exchanges) {
    Stopwatch con({0});
    con.typed = right ? typed_right(q) : typed_wrong(q);
    Story one;
    one.words = story.words;
    one.strict = story.strict;
    one.columns = one.rows = 1;
    one.cells = {0};
    Place p = teacher;
    p.x = p.y = 1;
    p.questions = {q};
    one.places = {std::move(p)};
    return fought_ms(con, one, right, exchanges, 1);
}

}  // namespace

QuestionTiming question_timing(const Story& story, const Place& teacher) {
    QuestionTiming t;
    const auto n = static_cast<double>(teacher.questions.size());
    for (const Question& q : teacher.questions) {
        const auto right1 = static_cast<double>(asked_ms(story, teacher, q, true, 1));
        const auto wrong1 = static_cast<double>(asked_ms(story, teacher, q, false, 1));
        const double right = static_cast<double>(asked_ms(story, teacher, q, true, 2)) - right1;
        const double wrong = static_cast<double>(asked_ms(story, teacher, q, false, 2)) - wrong1;
        t.right_ms += right / n;
        t.wrong_ms += wrong / n;
        t.won_ms += (right1 - right) / n;
        t.lost_ms += (wrong1 - wrong) / n;
    }
    return t;
}

DuelOdds question_odds(int hp, int dmg, int teacher_hp, int teacher_dmg, double right_chance,
                       const QuestionTiming& timing) {
    std::uint64_t endless = UINT64_MAX;
    return question_odds_of(*reach(question_blows(dmg), {teacher_hp - 1}, endless), 0,
                            *reach(question_blows(teacher_dmg), {hp - 1}, endless), 0, right_chance, timing);
}

const DuelTiming& duel_timing() {
    static const DuelTiming timing = [] {
        DuelTiming t;
        t.exchange_ms = static_cast<int>(duel_ms(true, 2) - duel_ms(true, 1));
        t.won_ms = static_cast<int>(duel_ms(true, 1)) - t.exchange_ms;
        t.lost_ms = static_cast<int>(duel_ms(false, 1)) - t.exchange_ms;
        return t;
    }();
    return timing;
}

DuelOdds duel_odds(int hp, int dmg, int teacher_hp, int teacher_dmg) {
    std::uint64_t endless = UINT64_MAX;
    return odds_of(*reach(dice_blows(dmg), {teacher_hp - 1}, endless), 0,
                   *reach(dice_blows(teacher_dmg), {hp - 1}, endless), 0, endless);
}

std::vector<std::size_t> teachers_of(const Story& story) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < story.places.size(); ++i)
        if (story.places[i].kind == Place::Kind::teacher) out.push_back(i);
    std::sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return story.places[a].teacher < story.places[b].teacher; });
    return out;
}

std::string teacher_label(const Place& p) {
    return p.teacher_name.empty() ? p.name : p.teacher_name + " (" + p.name + ")";
}

DuelTable duel_table(const Story& story, std::uint64_t work, const std::vector<double>& chances) {
    DuelTable t;
    t.teachers = teachers_of(story);
    t.odds.assign(story.classes.size(), std::vector<DuelOdds>(t.teachers.size()));
    if (t.teachers.empty()) return t;
    // One reach per damage, shared by every duel with it: the players' up
    // to each teacher's health, the teachers' up to each class's.
    std::vector<int> teacher_hps, class_hps;
    for (const std::size_t i : t.teachers) teacher_hps.push_back(story.places[i].hp - 1);
    for (const PlayerClass& c : story.classes) class_hps.push_back(c.hp - 1);
    t.chances = chances;
    t.asked.assign(chances.size(), t.odds);
    std::vector<QuestionTiming> timings(t.teachers.size());
    for (std::size_t j = 0; j < t.teachers.size(); ++j)
        if (!story.places[t.teachers[j]].questions.empty()) timings[j] = question_timing(story, story.places[t.teachers[j]]);
    // Each kind of duel its own reaches: a dice duel's blows and a question duel's differ.
    std::map<std::pair<bool, int>, Reach> players, teachers;
    const auto reached = [&](std::map<std::pair<bool, int>, Reach>& made, bool asks, int dmg,
                              const std::vector<int>& hps) -> const Reach* {
        const std::pair<bool, int> key{asks, dmg};
        if (!made.contains(key)) {
            auto r = reach(asks ? question_blows(dmg) : dice_blows(dmg), hps, work);
            if (!r) return nullptr;
            made[key] = std::move(*r);
        }
        return &made[key];
    };
    for (std::size_t c = 0; c < story.classes.size(); ++c) {
        const int dmg = story.classes[c].dmg;
        for (std::size_t j = 0; j < t.teachers.size(); ++j) {
            const Place& p = story.places[t.teachers[j]];
            const bool asks = !p.questions.empty();
            const Reach* player = reached(players, asks, dmg, teacher_hps);
            const Reach* teacher = player ? reached(teachers, asks, p.dmg, class_hps) : nullptr;
            if (!teacher) break;
            if (!asks) {
                t.odds[c][j] = odds_of(*player, j, *teacher, c, work);
                continue;
            }
            for (std::size_t k = 0; k < chances.size(); ++k)
                t.asked[k][c][j] = question_odds_of(*player, j, *teacher, c, chances[k], timings[j]);
            if (!chances.empty()) t.odds[c][j] = t.asked[0][c][j];
        }
    }
    for (const auto& row : t.odds)
        for (const DuelOdds& o : row) t.complete = t.complete && o.computed;
    return t;
}

}  // namespace szkolne
