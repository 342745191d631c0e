// The finale's steps as the reader reads them: the steps, their exits and options, joined by name at the end.
#include "story/story_reader.hpp"

namespace szkolne {

// The finale's step that takes what comes next; a new one after an exit.
Step* StoryReader::step_for(const Line& l, std::string_view keyword, bool starts_step) {
    if (section_ != Section::finale) {
        error(l, 0, "%s belongs in the finale, under '*locked'", {what(keyword)});
        return nullptr;
    }
    if (choice_open_) {
        error_at(choice_line_, 1, "'*choice' needs '*option' lines and then '*otherwise'");
        choice_open_ = false;
    }
    const bool closed = !nodes_.empty() && nodes_.back().exit_line != 0;
    if (nodes_.empty() || closed || starts_step) {
        if (starts_step && !nodes_.empty() && s_.finale.back().actions.empty() && nodes_.back().exit_line == 0 &&
            nodes_.back().name_size == 0) {
            s_.finale.pop_back();  // an unnamed empty step before the first *step
            nodes_.pop_back();
        }
        if (closed && !starts_step) {
            // Lines after an exit that no *step begins: nothing can lead
            // there, so this is said at once, and such lines after such
            // lines take the place of the last ones, however many there are.
            warning_at(l.number, 1, "the lines from here are never reached");
            if (follows_an_exit(nodes_, nodes_.size() - 1)) return &reuse_last_step(l);
        }
        Step st;
        st.line = l.number;
        add(s_.finale, std::move(st));
        nodes_.push_back({});
        nodes_.back().line = l.number;
        nodes_.back().options_from = nodes_.back().options_to = static_cast<std::uint32_t>(options_.size());
    }
    return &s_.finale.back();
}

// The last step, emptied for new lines: its option numbers let go, and the
// names it gave still checked but leading nowhere.
Step& StoryReader::reuse_last_step(const Line& l) {
    const std::size_t index = nodes_.size() - 1;
    Node& n = nodes_.back();
    if (options_of_ == index) let_go_options(n);
    for (auto r = references_.rbegin(); r != references_.rend() && r->step == index && r->which != dropped_target; ++r)
        r->which = dropped_target;
    options_.resize(n.options_from);
    n = Node{};
    n.line = l.number;
    n.options_from = n.options_to = static_cast<std::uint32_t>(options_.size());
    Step& st = s_.finale.back();
    st = Step{};
    st.line = l.number;
    if (sources_.steps.size() == s_.finale.size()) sources_.steps.last_holds(0, 0);  // its lines go with its actions
    return st;
}

void StoryReader::step(const Line& l, Given& g) {
    if (!g.ok) return;
    const std::string_view name = g.args[0].text;
    if (const auto first = step_names_.find(name)) {
        error(l, g.args[0].at, "two steps are named '%s' (the first is on line %s)",
              {quoted(name), num(nodes_[*first].line)});
        return;
    }
    if (keep_) s_.finale.back().name = std::string(name);
    nodes_.back().name_at = static_cast<std::uint32_t>(name.data() - bytes_.data());
    nodes_.back().name_size = static_cast<std::uint32_t>(name.size());
    step_names_.add(nodes_.size() - 1);
}

// *goto
void StoryReader::go(const Line& l, Given& g) {
    Node& st = nodes_.back();
    st.exit_line = l.number;
    st.exit = Step::Exit::go;
    if (!g.ok) return;
    references_.push_back({g.args[0].text, l.number, column(l, g.args[0].at), nodes_.size() - 1, goto_target});
}

void StoryReader::end(const Line& l, Given&) {
    Node& st = nodes_.back();
    st.exit_line = l.number;
    st.exit = Step::Exit::end;
}

void StoryReader::choice(const Line& l, Given& g) {
    Node& st = nodes_.back();
    st.exit_line = l.number;
    st.exit = Step::Exit::choose;
    if (!g.ok) return;
    choice_open_ = true;
    choice_line_ = l.number;
}

void StoryReader::option(const Line& l, Given& g) {
    if (!g.ok) return;
    Node& st = nodes_.back();
    const int n = *g.numbers[0];
    // The numbers taken are those of one choice at a time: the last one's are let go here.
    const std::size_t here = nodes_.size() - 1;
    if (option_taken_.empty()) option_taken_.resize(max_option + 1);
    if (options_of_ != here) {
        let_go_options(nodes_[options_of_]);
        options_of_ = here;
    }
    if (option_taken_[static_cast<std::size_t>(n)]) {
        error(l, g.args[0].at, "option %s is given twice", {num(n)});
        return;
    }
    option_taken_[static_cast<std::size_t>(n)] = true;
    options_.push_back({n, no_node});
    st.options_to = static_cast<std::uint32_t>(options_.size());
    references_.push_back({g.args[1].text, l.number, column(l, g.args[1].at), here,
                           static_cast<int>(st.options_to - st.options_from) - 1});
}

void StoryReader::otherwise(const Line& l, Given& g) {
    Node& st = nodes_.back();
    choice_open_ = false;
    if (st.options_from == st.options_to) error(l, 0, "'*choice' needs '*option' lines and then '*otherwise'");
    if (!g.ok) return;
    references_.push_back({g.args[0].text, l.number, column(l, g.args[0].at), nodes_.size() - 1, otherwise_target});
}

// The engine's steps, their texts joined by where each goes.
void StoryReader::build_finale() {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        Step& st = s_.finale[i];
        st.exit = n.exit;
        const bool asks = n.exit == Step::Exit::ask;
        st.target = n.exit == Step::Exit::go || asks ? n.target : 0;
        st.otherwise = n.exit == Step::Exit::choose || asks ? n.otherwise : 0;
        for (std::uint32_t k = n.options_from; k < n.options_to; ++k)
            st.options.push_back({options_[k].number, options_[k].target});
    }
}

}  // namespace szkolne
