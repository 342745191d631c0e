// Seeded playthroughs: the real game, answered by a console that walks, chooses and keeps a virtual clock.
#include <algorithm>
#include <cmath>
#include <string>

#include "console/dice.hpp"
#include "console/input_reader.hpp"
#include "game/balance.hpp"
#include "game/game.hpp"

namespace szkolne {

namespace {

// The stream the player's own choices draw from, apart from the blows'.
constexpr std::uint64_t choice_stream = 55;
// Far more than any story needs: a game past it is counted as unfinished.
constexpr long max_activities = 200'000;
constexpr long max_answers = 10'000;
// What one operation stands for, besides a pause, a clear or a step: the
// options of a step that asks looked through, the bytes of a write.
constexpr std::uint64_t options_an_operation = 256;
constexpr std::uint64_t bytes_an_operation = 16;

// Thrown when a playthrough has used up the work it was allowed.
struct OutOfWork {};

// What the finale's questions allow, worked out once for every playthrough:
// per step, the least number none of its options has (`otherwise`'s answer),
// and whether answers must keep away from it.
struct Questions {
    std::vector<int> other;     // per step; 0 for a step that does not ask
    std::vector<bool> avoided;  // per step
    bool avoiding = false;      // some step is
};

Questions questions_of(const Story& story, const std::vector<std::size_t>& avoid) {
    Questions q;
    q.other.assign(story.finale.size(), 0);
    q.avoided.assign(story.finale.size(), false);
    for (const std::size_t s : avoid)
        if (s < q.avoided.size()) q.avoided[s] = q.avoiding = true;
    std::vector<int> numbers;
    for (std::size_t s = 0; s < story.finale.size(); ++s) {
        const Step& st = story.finale[s];
        if (st.exit != Step::Exit::choose) continue;
        numbers.clear();
        for (const Step::Option& o : st.options) numbers.push_back(o.number);
        std::sort(numbers.begin(), numbers.end());
        int other = 0;
        for (const int n : numbers) {
            if (n > other) break;
            if (n == other) ++other;
        }
        q.other[s] = other;
    }
    return q;
}

// The keys the player presses, read by the game's own reading of a
// terminal's input: a word past its length is cut as a typed one is.
class Keys final : public InputReader {
public:
    void type(std::string_view line) {
        pending_ += line;
        pending_ += '\n';
    }

protected:
    std::size_t refill(char* buf, std::size_t cap) override {
        const std::size_t n = std::min(cap, pending_.size() - taken_);
        std::copy_n(pending_.data() + taken_, n, buf);
        taken_ += n;
        if (taken_ == pending_.size()) pending_.clear(), taken_ = 0;
        return n;
    }

private:
    std::string pending_;
    std::size_t taken_ = 0;
};

// Plays the player: at the menu it starts, at the class selection it takes
// its class, on the map it walks a step toward a teacher not yet met (then
// toward the locked place), and in the finale it answers at random. The
// blows come from the seed as in a seeded game; time is the pauses'. The
// game tells it which finale step it plays.
class Player final : public Console, public FinaleWatch {
public:
    // `seen`: per finale step, played by this run or one before; the steps
    // this run saw first are in `fresh`.
    Player(const Story& story, const PlayOptions& o, const Questions& q, std::vector<bool>& seen)
        : story_(story), o_(o), questions_(q), seen_(seen), dice_(o.seed, seed_stream), choices_(o.seed, choice_stream) {
        typing = {TextSpeed::normal, true};  // the same pauses as letter by letter, in fewer writes
    }

    void watch(const State& st) { st_ = &st; }
    void now_in(Activity a) { activity_ = a; }
    // The finale's step played last: the one that asks, or where it ended.
    std::size_t at() const { return at_; }

    void step_played(std::size_t step) override {
        work();
        if (!seen_[step]) {
            seen_[step] = true;
            fresh.push_back(step);
        }
        at_ = step;
    }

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
            n = answer(at_);
        }
        const std::string line = std::to_string(n);
        typed(line);
        return keys_.read_number();
    }
    std::string read_word() override {
        const std::string word = walk_on();  // the story's own compass words, as typed
        typed(word);
        return keys_.read_word();
    }
    std::string read_line(std::size_t most) override {
        if (++answers_ > max_answers) SZKOLNE_THROW(InputEnded());
        const Question& q = activity_ == Activity::ermold
                                ? story_.finale[at_].question.front()
                                : story_.at(st_->x, st_->y)->questions[static_cast<std::size_t>(st_->asking - 1)];
        const bool right = choices_.next() < o_.right_chance * 4294967296.0;
        typed(right ? typed_right(q) : typed_wrong(q));
        return keys_.read_line(most);
    }
    std::uint32_t random() override { return dice_.next(); }
    void notice(std::string_view) override {}

    std::int64_t clock = 0;
    std::uint64_t worked = 0;  // operations so far
    std::vector<std::size_t> fresh;

protected:
    void put(std::string_view text) override {
        work(1 + text.size() / bytes_an_operation);
        if (o_.transcript) *o_.transcript += text;
    }
    void wipe() override {
        work();
        if (o_.transcript) *o_.transcript += '\f';
    }

private:
    void work(std::uint64_t n = 1) {
        worked += n;
        if (worked > o_.work) SZKOLNE_THROW(OutOfWork());
    }
    std::uint32_t pick(std::size_t n) { return choices_.next() % static_cast<std::uint32_t>(n); }
    int answer(std::size_t asking);
    std::string walk_on();
    void typed(std::string_view line) {
        keys_.type(line);
        if (o_.answers) *o_.answers += std::string(line) + '\n';
    }

    const Story& story_;
    const PlayOptions& o_;
    const Questions& questions_;
    std::vector<bool>& seen_;
    const State* st_ = nullptr;
    Pcg32 dice_, choices_;
    Keys keys_;
    Activity activity_ = Activity::menu;
    std::size_t at_ = 0;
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

// One of the options, or the number none of them has, each alike; never one
// leading to an avoided step while another is left.
int Player::answer(std::size_t asking) {
    const Step& st = story_.finale[asking];
    // The game looks through every option for the answer.
    work(1 + st.options.size() / options_an_operation);
    const std::size_t answers = st.options.size() + 1;  // the last: `otherwise`
    const auto number = [&](std::size_t a) { return a < st.options.size() ? st.options[a].number : questions_.other[asking]; };
    const auto target = [&](std::size_t a) { return a < st.options.size() ? st.options[a].target : st.otherwise; };
    const std::vector<bool>& avoided = questions_.avoided;
    if (!questions_.avoiding) return number(pick(answers));
    std::vector<std::size_t> allowed;
    for (std::size_t a = 0; a < answers; ++a)
        if (!avoided[target(a)]) allowed.push_back(a);
    if (allowed.empty()) return number(pick(answers));
    return number(allowed[pick(allowed.size())]);
}

// The nearest-rank quantile of sorted values.
template <class T>
T quantile(const std::vector<T>& sorted, double q) {
    if (sorted.empty()) return T{};
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// One playthrough; the finale's steps it plays are marked in `seen_steps`
// (and unmarked again should its work run out: the run is left out).
Playthrough play(const Story& story, const PlayOptions& options, const Questions& questions,
                 const std::vector<std::size_t>& teachers, std::vector<bool>& seen_steps) {
    Player con(story, options, questions, seen_steps);
    Game g{fresh_state(story), con, 0, nullptr, {}, story};
    g.finale_watch = &con;
    con.watch(g.st);
    Playthrough p;
    p.meetings.resize(teachers.size());
    const auto meeting = [&]() -> Meeting* {
        const Place* here = story.at(g.st.x, g.st.y);
        for (std::size_t j = 0; j < teachers.size(); ++j)
            if (&story.places[teachers[j]] == here) return &p.meetings[j];
        return nullptr;
    };
    const auto go = [&] {
        Activity a = Activity::menu;
        for (long n = 0; n < max_activities && a != Activity::quit; ++n) {
            con.now_in(a);
            Meeting* duel = a == Activity::fight ? meeting() : nullptr;
            if (duel) duel->arrived_hp = g.st.hp;
            const Activity next = step(g, a);
            if (duel && next == Activity::menu) {
                ++p.defeats;
                duel->lost = true;
            }
            if (a == Activity::ermold && next == Activity::menu) {
                p.finished = true;
                p.ending = con.at();
                break;
            }
            a = next;
        }
    };
#if !defined(__cpp_exceptions)
    go();  // where the answers or the work run out, the program stops (SZKOLNE_THROW)
#else
    try {
        go();
    } catch (const InputEnded&) {
    } catch (const OutOfWork&) {
        p.out_of_work = true;
        for (const std::size_t s : con.fresh) seen_steps[s] = false;
    }
#endif
    p.ms = con.clock;
    p.work = con.worked;
    p.places_played.assign(story.places.size(), false);
    for (std::size_t i = 0; i < story.places.size(); ++i) {
        const Place& place = story.places[i];
        if (place.kind == Place::Kind::teacher) p.places_played[i] = !g.st.walka(place.teacher);
        if (place.kind == Place::Kind::entrance) p.places_played[i] = !g.st.wejsciex;
    }
    return p;
}

}  // namespace

Playthrough play_through(const Story& story, const PlayOptions& options) {
    std::vector<bool> seen(story.finale.size(), false);
    Playthrough p = play(story, options, questions_of(story, options.avoid_steps), teachers_of(story), seen);
    p.steps_played = std::move(seen);
    return p;
}

Playthroughs play_many(const Story& story, int runs, std::uint64_t seed, std::uint64_t work, double right_chance) {
    Playthroughs all;
    all.seed = seed;
    all.runs = runs;
    all.right_chance = right_chance;
    all.asked = std::any_of(story.places.begin(), story.places.end(), [](const Place& p) { return !p.questions.empty(); }) ||
                std::any_of(story.finale.begin(), story.finale.end(), [](const Step& s) { return !s.question.empty(); });
    const std::size_t classes = story.classes.size();
    const std::vector<std::size_t> teachers = teachers_of(story);
    const Questions questions = questions_of(story, {});
    all.classes.resize(classes);
    for (ClassFigures& f : all.classes) {
        f.endings.resize(story.finale.size());
        f.teachers.resize(teachers.size());
    }
    std::vector<std::vector<int>> defeats(classes);
    std::vector<std::vector<double>> minutes(classes);
    std::vector<std::vector<std::vector<int>>> arrived(classes, std::vector<std::vector<int>>(teachers.size()));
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
        o.right_chance = right_chance;
        const Playthrough p = play(story, o, questions, teachers, steps);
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
        for (std::size_t j = 0; j < teachers.size(); ++j) {
            const Meeting& m = p.meetings[j];
            if (m.arrived_hp == 0) continue;
            ++f.teachers[j].fought;
            f.teachers[j].lost += m.lost;
            arrived[o.klass][j].push_back(m.arrived_hp);
        }
        for (std::size_t i = 0; i < places.size(); ++i) places[i] = places[i] || p.places_played[i];
    }
    for (std::size_t c = 0; c < classes; ++c) {
        std::sort(defeats[c].begin(), defeats[c].end());
        std::sort(minutes[c].begin(), minutes[c].end());
        ClassFigures& f = all.classes[c];
        f.defeats_median = quantile(defeats[c], 0.5);
        f.defeats_worst_tenth = quantile(defeats[c], 0.9);
        f.minutes_median = quantile(minutes[c], 0.5);
        f.minutes_longest_tenth = quantile(minutes[c], 0.9);
        for (std::size_t j = 0; j < teachers.size(); ++j) {
            std::vector<int>& hp = arrived[c][j];
            std::sort(hp.begin(), hp.end());
            f.teachers[j].hp_median = quantile(hp, 0.5);
            f.teachers[j].hp_lowest_tenth = quantile(hp, 0.1);
        }
    }
    return all;
}

}  // namespace szkolne
