// Each duel's odds and expected length, exact: dynamic programming over each side's blows, exchange by exchange.
#include <algorithm>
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
    std::uint32_t random() override { return blows_[next_++ % blows_.size()]; }
    std::int64_t elapsed = 0;

protected:
    void put(std::string_view) override {}
    void wipe() override {}

private:
    std::vector<std::uint32_t> blows_;
    std::size_t next_ = 0;
};

// A duel of health 1 (or 2) against damage 2 lasts one (or two) exchanges
// with these blows: 1 from the one who wins, 0 from the other.
std::int64_t duel_ms(bool won, int exchanges) {
    Stopwatch con(won ? std::vector<std::uint32_t>{1, 0} : std::vector<std::uint32_t>{0, 1});
    // The duel reads no story: none, so that the browser's build (which has
    // no story built in) can time it too.
    static const Story none{};
    Game g{State{}, con, 0, nullptr, {}, none};
    g.st.hp = won ? 9 : exchanges;
    g.st.dmg = 2;
    g.st.ehp = won ? exchanges : 9;
    g.st.edmg = 2;
    fight(g);
    return con.elapsed;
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
std::optional<Reach> reach(int damage, const std::vector<int>& thresholds, std::uint64_t& work) {
    Reach r;
    r.chance.resize(thresholds.size());
    if (damage == 1) {
        r.never_hits = true;
        return r;
    }
    std::vector<std::pair<int, std::size_t>> sorted;  // each threshold and where it stands in the list
    for (std::size_t i = 0; i < thresholds.size(); ++i) sorted.emplace_back(thresholds[i], i);
    std::sort(sorted.begin(), sorted.end());
    const int top = sorted.back().first;
    std::vector<double> p(static_cast<std::size_t>(top) + 1, 0.0), next(p.size());
    p[0] = 1.0;  // no blow yet: a sum of 0
    const double each = 1.0 / damage;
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
        // The next blow: each sum s comes from the sums s-damage+1 .. s before it.
        double window = 0;
        for (std::size_t s = 0; s < p.size(); ++s) {
            window += p[s];
            if (s >= static_cast<std::size_t>(damage)) window -= p[s - static_cast<std::size_t>(damage)];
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

}  // namespace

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
    return odds_of(*reach(dmg, {teacher_hp - 1}, endless), 0, *reach(teacher_dmg, {hp - 1}, endless), 0, endless);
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

DuelTable duel_table(const Story& story, std::uint64_t work) {
    DuelTable t;
    t.teachers = teachers_of(story);
    t.odds.assign(story.classes.size(), std::vector<DuelOdds>(t.teachers.size()));
    if (t.teachers.empty()) return t;
    // One reach per damage, shared by every duel with it: the players' up
    // to each teacher's health, the teachers' up to each class's.
    std::vector<int> teacher_hps, class_hps;
    for (const std::size_t i : t.teachers) teacher_hps.push_back(story.places[i].hp - 1);
    for (const PlayerClass& c : story.classes) class_hps.push_back(c.hp - 1);
    std::map<int, Reach> players, teachers;
    for (std::size_t c = 0; c < story.classes.size(); ++c) {
        const int dmg = story.classes[c].dmg;
        if (!players.contains(dmg)) {
            auto r = reach(dmg, teacher_hps, work);
            if (!r) break;
            players[dmg] = std::move(*r);
        }
        for (std::size_t j = 0; j < t.teachers.size(); ++j) {
            const int teacher_dmg = story.places[t.teachers[j]].dmg;
            if (!teachers.contains(teacher_dmg)) {
                auto r = reach(teacher_dmg, class_hps, work);
                if (!r) break;
                teachers[teacher_dmg] = std::move(*r);
            }
            t.odds[c][j] = odds_of(players[dmg], j, teachers[teacher_dmg], c, work);
        }
    }
    for (const auto& row : t.odds)
        for (const DuelOdds& o : row) t.complete = t.complete && o.computed;
    return t;
}

}  // namespace szkolne
