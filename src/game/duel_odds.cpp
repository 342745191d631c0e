// Each duel's odds and expected length, exact, by dynamic programming over both healths.
#include <algorithm>
#include <map>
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
    std::optional<int> read_number() override { throw InputEnded(); }
    std::string read_word() override { throw InputEnded(); }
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
    Game g{State{}, con};
    g.st.hp = won ? 9 : exchanges;
    g.st.dmg = 2;
    g.st.ehp = won ? exchanges : 9;
    g.st.edmg = 2;
    fight(g);
    return con.elapsed;
}

struct Sums {
    double win = 0, exchanges = 0;
};

// The chance of a win and the expected exchanges for every pair of
// healths up to (hp, teacher_hp) with damages dmg and teacher_dmg, as 2-D
// prefix sums P(a, b) = sum of the values at (i <= a, j <= b): each state
// is then one sum over a rectangle of states, in constant time. False when
// `deadline` passed first.
//
// From (a, b), the player's blow x and the teacher's y (each 0 .. damage-1,
// all alike) lead to (a-y, b-x): a defeat when a-y <= 0, whatever b-x is
// (the defeat is tested first), else a win when b-x <= 0, else on. The
// exchange of two zeros leads back to (a, b), so it is solved for:
//   W(a,b) = (wins + sum of W over the other states) / (d*e - 1).
bool solve(int hp, int dmg, int teacher_hp, int teacher_dmg, std::vector<Sums>& p,
           std::chrono::steady_clock::time_point deadline) {
    const std::size_t width = static_cast<std::size_t>(teacher_hp) + 1;
    p.assign((static_cast<std::size_t>(hp) + 1) * width, Sums{});
    const double outcomes = static_cast<double>(dmg) * teacher_dmg;
    const double k = 1.0 / (outcomes - 1.0);
    for (int a = 1; a <= hp; ++a) {
        if ((a & 31) == 0 && std::chrono::steady_clock::now() > deadline) return false;
        const int first_row = std::max(1, a - teacher_dmg + 1);  // the lowest health a blow leaves standing
        const double standing = std::min(teacher_dmg, a);          // teacher's blows that leave the player standing
        Sums* row = &p[static_cast<std::size_t>(a) * width];
        const Sums* up = row - width;
        const Sums* low = &p[static_cast<std::size_t>(first_row - 1) * width];
        for (int b = 1; b <= teacher_hp; ++b) {
            const int first = std::max(1, b - dmg + 1);
            const double wins = standing * std::max(0, dmg - b);
            // The rectangle's sum without (a, b) itself, and what P(a, b) holds besides it.
            const double below_w = up[b].win + row[b - 1].win - up[b - 1].win;
            const double below_n = up[b].exchanges + row[b - 1].exchanges - up[b - 1].exchanges;
            const double rest_w = below_w - low[b].win - row[first - 1].win + low[first - 1].win;
            const double rest_n = below_n - low[b].exchanges - row[first - 1].exchanges + low[first - 1].exchanges;
            row[b].win = below_w + (wins + rest_w) * k;
            row[b].exchanges = below_n + (outcomes + rest_n) * k;
        }
    }
    return true;
}

// The value at (a, b) back from the prefix sums.
Sums at(const std::vector<Sums>& p, int teacher_hp, int a, int b) {
    const std::size_t w = static_cast<std::size_t>(teacher_hp) + 1;
    const auto v = [&](int i, int j) { return p[static_cast<std::size_t>(i) * w + static_cast<std::size_t>(j)]; };
    return {v(a, b).win - v(a - 1, b).win - v(a, b - 1).win + v(a - 1, b - 1).win,
            v(a, b).exchanges - v(a - 1, b).exchanges - v(a, b - 1).exchanges + v(a - 1, b - 1).exchanges};
}

DuelOdds odds_of(Sums s) {
    const DuelTiming& t = duel_timing();
    return {true, false, s.win, s.exchanges, s.exchanges * t.exchange_ms + s.win * t.won_ms + (1 - s.win) * t.lost_ms};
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
    if (dmg == 1 && teacher_dmg == 1) return {true, true};
    std::vector<Sums> p;
    solve(hp, dmg, teacher_hp, teacher_dmg, p, std::chrono::steady_clock::time_point::max());
    return odds_of(at(p, teacher_hp, hp, teacher_hp));
}

DuelTable duel_table(const Story& story, std::chrono::milliseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    DuelTable t;
    for (std::size_t i = 0; i < story.places.size(); ++i)
        if (story.places[i].kind == Place::Kind::teacher) t.teachers.push_back(i);
    std::sort(t.teachers.begin(), t.teachers.end(),
              [&](std::size_t a, std::size_t b) { return story.places[a].teacher < story.places[b].teacher; });
    t.odds.assign(story.classes.size(), std::vector<DuelOdds>(t.teachers.size()));
    // Duels alike in both damages share one table, as large as their largest healths.
    std::map<std::pair<int, int>, std::pair<int, int>> groups;
    for (const PlayerClass& c : story.classes) {
        for (const std::size_t i : t.teachers) {
            auto& size = groups[{c.dmg, story.places[i].dmg}];
            size = {std::max(size.first, c.hp), std::max(size.second, story.places[i].hp)};
        }
    }
    std::vector<Sums> p;
    for (const auto& [damages, size] : groups) {
        const auto [dmg, teacher_dmg] = damages;
        const bool endless = dmg == 1 && teacher_dmg == 1;
        if (!endless && !solve(size.first, dmg, size.second, teacher_dmg, p, deadline)) {
            t.complete = false;
            break;
        }
        for (std::size_t c = 0; c < story.classes.size(); ++c) {
            if (story.classes[c].dmg != dmg) continue;
            for (std::size_t j = 0; j < t.teachers.size(); ++j) {
                const Place& teacher = story.places[t.teachers[j]];
                if (teacher.dmg != teacher_dmg) continue;
                t.odds[c][j] = endless ? DuelOdds{true, true} : odds_of(at(p, size.second, story.classes[c].hp, teacher.hp));
            }
        }
    }
    return t;
}

}  // namespace szkolne
