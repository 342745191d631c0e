// Seeded playthroughs: the real game, answered by a console that walks, chooses and keeps a virtual clock.
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "console/dice.hpp"
#include "game/balance.hpp"
#include "game/game.hpp"

namespace szkolne {

namespace {

// The stream the player's own choices draw from, apart from the blows'.
constexpr std::uint64_t choice_stream = 55;
// Far more than any story needs: a game past it is counted as unfinished.
constexpr long max_activities = 200'000;
constexpr long max_answers = 10'000;

// Thrown when a playthrough has used up the work it was allowed.
struct OutOfWork {};

// Plays the player: at the menu it starts, at the class selection it takes
// its class, on the map it walks a step toward a teacher not yet met (then
// toward the locked place), and in the finale it answers at random. The
// blows come from the seed as in a seeded game; time is the pauses'.
class Player final : public Console {
public:
    Player(const Story& story, const PlayOptions& o)
        : story_(story), o_(o), dice_(o.seed, seed_stream), choices_(o.seed, choice_stream) {
        typing = {TextSpeed::normal, true};  // the same pauses as letter by letter, in fewer writes
        steps_played.assign(story.finale.size(), false);
    }

    void watch(const State& st) { st_ = &st; }
    void now_in(Activity a) {
        if (a == Activity::ermold) {
            // The last answer led back to the first step: the finale played
            // on to it, and now begins there again as a hand-over.
            if (at_ != 0) walk(at_);
            at_ = 0;
        }
        activity_ = a;
    }
    // The finale has ended: the step it ended on.
    std::size_t ended() { return walk(at_); }

    void pause(int ms) override {
        work();
        clock += ms;
    }
    void wait_key() override {}
    std::optional<int> read_number() override {
        int n = 1;  // the menu: a new game
        if (activity_ == Activity::klasa) n = static_cast<int>(o_.klass) + 1;
        if (activity_ == Activity::ermold) {
            if (++answers_ > max_answers) SZKOLNE_THROW(InputEnded());
            n = answer(walk(at_));
        }
        return typed(n);
    }
    std::string read_word() override { return typed(walk_on()); }  // the story's own compass words, as typed
    std::uint32_t random() override { return dice_.next(); }
    void notice(std::string_view) override {}

    std::int64_t clock = 0;
    std::uint64_t worked = 0;  // console operations so far
    std::vector<bool> steps_played;

protected:
    void put(std::string_view text) override {
        work();
        if (o_.transcript) *o_.transcript += text;
    }
    void wipe() override {
        work();
        if (o_.transcript) *o_.transcript += '\f';
    }

private:
    void work() {
        if (++worked > o_.work) SZKOLNE_THROW(OutOfWork());
    }
    std::uint32_t pick(std::size_t n) { return choices_.next() % static_cast<std::uint32_t>(n); }
    // From step i the finale goes on, as it plays, to the step that asks or
    // ends, or back to the first step, where its activity hands over.
    std::size_t walk(std::size_t i) {
        for (std::size_t n = 0; n <= story_.finale.size(); ++n) {
            steps_played[i] = true;
            const Step& st = story_.finale[i];
            if (st.exit == Step::Exit::choose || st.exit == Step::Exit::end) break;
            i = st.exit == Step::Exit::next ? i + 1 : st.target;
            if (i == 0) break;
        }
        return i;
    }
    int answer(std::size_t asking);
    std::string walk_on();
    template <class T>
    T typed(T answer) {
        if (o_.answers) {
            if constexpr (std::is_same_v<T, int>) *o_.answers += std::to_string(answer);
            else *o_.answers += answer;
            *o_.answers += '\n';
        }
        return answer;
    }

    const Story& story_;
    const PlayOptions& o_;
    const State* st_ = nullptr;
    Pcg32 dice_, choices_;
    Activity activity_ = Activity::menu;
    std::size_t at_ = 0;  // the finale's step the next answer goes on from
    long answers_ = 0;
    const Place* target_ = nullptr;
};

std::string Player::walk_on() {
    const State& st = *st_;
    const auto met = [&](const Place* p) { return p->kind == Place::Kind::teacher && !st.walka(p->teacher); };
    if (target_ == nullptr || met(target_)) {
        std::vector<const Place*> unmet;
        const Place* locked = nullptr;
        for (const Place& p : story_.places) {
            if (p.kind == Place::Kind::teacher && st.walka(p.teacher)) unmet.push_back(&p);
            if (p.kind == Place::Kind::locked) locked = &p;
        }
        target_ = unmet.empty() ? locked : unmet[pick(unmet.size())];
    }
    std::vector<Word> ways;
    if (target_ != nullptr) {
        if (target_->x > st.x) ways.push_back(Word::east);
        if (target_->x < st.x) ways.push_back(Word::west);
        if (target_->y > st.y) ways.push_back(Word::north);
        if (target_->y < st.y) ways.push_back(Word::south);
    }
    if (ways.empty()) ways = {Word::north, Word::south};  // standing on it: out and back in
    const Word way = ways[pick(ways.size())];
    return compass_typed(way, story_.word(way), false);
}

int Player::answer(std::size_t asking) {
    const Step& st = story_.finale[asking];
    const auto avoided = [&](std::size_t step) {
        return std::find(o_.avoid_steps.begin(), o_.avoid_steps.end(), step) != o_.avoid_steps.end();
    };
    // The options, and the least number none of them has for `otherwise`.
    int other = 0;
    while (std::any_of(st.options.begin(), st.options.end(), [&](const Step::Option& o) { return o.number == other; }))
        ++other;
    std::vector<std::pair<int, std::size_t>> answers;
    for (const Step::Option& o : st.options) answers.emplace_back(o.number, o.target);
    answers.emplace_back(other, st.otherwise);
    std::vector<std::pair<int, std::size_t>> allowed;
    for (const auto& a : answers)
        if (!avoided(a.second)) allowed.push_back(a);
    if (allowed.empty()) allowed = answers;
    const auto& [number, target] = allowed[pick(allowed.size())];
    at_ = target;
    return number;
}

// The nearest-rank quantile of sorted values.
template <class T>
T quantile(const std::vector<T>& sorted, double q) {
    if (sorted.empty()) return T{};
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

Playthrough play_through(const Story& story, const PlayOptions& options) {
    Player con(story, options);
    Game g{fresh_state(story), con, 0, nullptr, {}, story};
    con.watch(g.st);
    Playthrough p;
    const auto play = [&] {
        Activity a = Activity::menu;
        for (long n = 0; n < max_activities && a != Activity::quit; ++n) {
            con.now_in(a);
            const Activity next = step(g, a);
            if (a == Activity::fight && next == Activity::menu) ++p.defeats;
            if (a == Activity::ermold && next == Activity::menu) {
                p.finished = true;
                p.ending = con.ended();
                break;
            }
            a = next;
        }
    };
#if !defined(__cpp_exceptions)
    play();  // where the answers or the work run out, the program stops (SZKOLNE_THROW)
#else
    try {
        play();
    } catch (const InputEnded&) {
    } catch (const OutOfWork&) {
        p.out_of_work = true;
    }
#endif
    p.ms = con.clock;
    p.work = con.worked;
    p.steps_played = std::move(con.steps_played);
    p.places_played.assign(story.places.size(), false);
    for (std::size_t i = 0; i < story.places.size(); ++i) {
        const Place& place = story.places[i];
        if (place.kind == Place::Kind::teacher) p.places_played[i] = !g.st.walka(place.teacher);
        if (place.kind == Place::Kind::entrance) p.places_played[i] = !g.st.wejsciex;
    }
    return p;
}

Playthroughs play_many(const Story& story, int runs, std::uint64_t seed, std::uint64_t work) {
    Playthroughs all;
    all.seed = seed;
    all.runs = runs;
    const std::size_t classes = story.classes.size();
    all.classes.resize(classes);
    for (ClassFigures& f : all.classes) f.endings.resize(story.finale.size());
    std::vector<std::vector<int>> defeats(classes);
    std::vector<std::vector<double>> minutes(classes);
    std::vector<bool>& places = all.places_played;
    std::vector<bool>& steps = all.steps_played;
    places.assign(story.places.size(), false);
    steps.assign(story.finale.size(), false);
    Pcg32 seeds(seed, choice_stream);
    for (int r = 0; r < runs; ++r) {
        PlayOptions o;
        o.klass = static_cast<std::size_t>(r) % classes;
        const std::uint64_t high = seeds.next();  // in this order on every compiler
        o.seed = (high << 32) | seeds.next();
        o.work = work;
        const Playthrough p = play_through(story, o);
        if (p.out_of_work) break;  // this run is left out, and every one after it
        work -= p.work;
        ++all.played;
        ClassFigures& f = all.classes[o.klass];
        ++f.runs;
        if (!p.finished) {
            ++all.unfinished;
        } else {
            ++f.endings[p.ending];
            if (p.defeats == 0) ++f.unbeaten;
        }
        defeats[o.klass].push_back(p.defeats);
        minutes[o.klass].push_back(static_cast<double>(p.ms) / 60000.0);
        for (std::size_t i = 0; i < places.size(); ++i) places[i] = places[i] || p.places_played[i];
        for (std::size_t i = 0; i < steps.size(); ++i) steps[i] = steps[i] || p.steps_played[i];
    }
    for (std::size_t c = 0; c < classes; ++c) {
        std::sort(defeats[c].begin(), defeats[c].end());
        std::sort(minutes[c].begin(), minutes[c].end());
        ClassFigures& f = all.classes[c];
        f.defeats_median = quantile(defeats[c], 0.5);
        f.defeats_worst_tenth = quantile(defeats[c], 0.9);
        f.minutes_median = quantile(minutes[c], 0.5);
        f.minutes_longest_tenth = quantile(minutes[c], 0.9);
    }
    return all;
}

}  // namespace szkolne
