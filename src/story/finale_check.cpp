// The finale's checks: one walk over its steps for each, with lists of their own rather than the call stack.
#include "story/finale_check.hpp"

#include <algorithm>
#include <optional>

namespace szkolne {

namespace {

// Calls `to` with every step the step at `i` may go on to (a name that
// is no step's leads nowhere: it is refused on its own).
template <class To>
void each_next(const std::vector<Node>& finale, const std::vector<NodeOption>& options, std::size_t i, To to) {
    const Node& st = finale[i];
    switch (st.exit) {
        case Step::Exit::next:
            if (i + 1 < finale.size()) to(i + 1);
            break;
        case Step::Exit::go:
            if (st.target != no_node) to(st.target);
            break;
        case Step::Exit::choose:
            for (std::uint32_t k = st.options_from; k < st.options_to; ++k)
                if (options[k].target != no_node) to(options[k].target);
            if (st.otherwise != no_node) to(st.otherwise);
            break;
        case Step::Exit::ask:
            if (st.target != no_node) to(st.target);
            if (st.otherwise != no_node) to(st.otherwise);
            break;
        case Step::Exit::end: break;
    }
}

// Whether a step names a step that does not exist (and is refused for it).
bool leads_nowhere(const Node& st, const std::vector<NodeOption>& options) {
    if (st.exit == Step::Exit::go) return st.target == no_node;
    if (st.exit == Step::Exit::ask) return st.target == no_node || st.otherwise == no_node;
    if (st.exit != Step::Exit::choose) return false;
    return st.otherwise == no_node || std::any_of(options.begin() + st.options_from, options.begin() + st.options_to,
                                                  [](const NodeOption& o) { return o.target == no_node; });
}

}  // namespace

// The finale must always come to an end, and never go round without asking
// the player. Each pass is one walk over the steps and their ways on, with
// lists of its own rather than the call stack, however long the finale.
void check_finale(const std::vector<Node>& finale, const std::vector<NodeOption>& options, std::string_view bytes,
                  int last_line, Problems& problems) {
    const std::size_t n = finale.size();
    const auto nowhere = [&](const Node& st) { return leads_nowhere(st, options); };
    const auto next = [&](std::size_t i, auto to) { each_next(finale, options, i, to); };
    // Steps already refused count as ending, so one fault is told once.
    std::vector<bool> ends(n, false);
    for (std::size_t i = 0; i < n; ++i) ends[i] = finale[i].exit == Step::Exit::end || nowhere(finale[i]);
    if (finale.back().exit == Step::Exit::next) {
        ends[n - 1] = true;
        problems.add(last_line, 1, false,
                     "the finale runs out here: end its last step with '*end', '*goto' or '*choice'");
    }
    const auto unconditional = [&](std::size_t i) -> std::optional<std::size_t> {
        const Node& st = finale[i];
        if (st.exit == Step::Exit::go && st.target != no_node) return st.target;
        if (st.exit == Step::Exit::next && i + 1 < n) return i + 1;
        return std::nullopt;
    };

    // Steps joined without a question between them form chains; a chain
    // that comes back on itself would play for ever. Each step is walked once.
    std::vector<std::uint8_t> state(n, 0);  // 0 unseen, 1 on the walk, 2 done
    std::vector<std::uint32_t> walk;
    for (std::size_t i = 0; i < n; ++i) {
        walk.clear();
        std::optional<std::size_t> at = i;
        while (at && state[*at] == 0) {
            state[*at] = 1;
            walk.push_back(static_cast<std::uint32_t>(*at));
            at = unconditional(*at);
        }
        if (at && state[*at] == 1) {
            for (auto w = std::find(walk.begin(), walk.end(), *at); w != walk.end(); ++w) ends[*w] = true;
            const std::size_t from = walk.back();
            problems.add(finale[from].exit_line != 0 ? finale[from].exit_line : finale[from].line, 1, false,
                         "the finale goes round from here to step '%s' without ever reading a number",
                         {finale[*at].name_size == 0 ? std::string_view("(start)") : quoted(finale[*at].name(bytes))});
        }
        for (const std::size_t w : walk) state[w] = 2;
    }

    // Which steps play, from the first.
    std::vector<bool> reached(n, false);
    std::vector<std::uint32_t> todo{0};
    reached[0] = true;
    while (!todo.empty()) {
        const std::size_t i = todo.back();
        todo.pop_back();
        next(i, [&](std::size_t j) {
            if (!reached[j]) reached[j] = true, todo.push_back(static_cast<std::uint32_t>(j));
        });
    }

    // Which steps can come to an end: back from those that do, along the
    // ways into each step (all of them, by step, in one table).
    std::vector<std::uint32_t> into(n + 1, 0), from;
    for (std::size_t i = 0; i < n; ++i) next(i, [&](std::size_t j) { ++into[j]; });
    for (std::size_t j = 1; j <= n; ++j) into[j] += into[j - 1];
    from.resize(into[n]);
    for (std::size_t i = 0; i < n; ++i)
        next(i, [&](std::size_t j) { from[--into[j]] = static_cast<std::uint32_t>(i); });
    // Now the ways into step j are from[into[j]] up to from[into[j + 1]].
    for (std::size_t i = 0; i < n; ++i)
        if (ends[i]) todo.push_back(static_cast<std::uint32_t>(i));
    while (!todo.empty()) {
        const std::size_t j = todo.back();
        todo.pop_back();
        for (std::uint32_t k = into[j]; k < into[j + 1]; ++k)
            if (!ends[from[k]]) ends[from[k]] = true, todo.push_back(from[k]);
    }

    // Past a name that is no step's, what plays is not known: no step is
    // said to be never reached.
    const bool broken = std::any_of(finale.begin(), finale.end(), nowhere);
    bool stuck = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!reached[i]) {
            if (broken || follows_an_exit(finale, i)) continue;  // for the latter, said where it was read
            if (finale[i].name_size == 0)
                problems.add(finale[i].line, 1, true, "the lines from here are never reached");
            else
                problems.add(finale[i].line, 1, true, "step '%s' is never reached", {quoted(finale[i].name(bytes))});
        } else if (!ends[i] && !stuck) {
            problems.add(finale[i].line, 1, false, "from this step the finale can never reach '*end'");
            stuck = true;  // the first is enough: those after it are stuck for the same reason
        }
    }
}

}  // namespace szkolne
