// The story reader's own parts, shared by the files that do its jobs: reading the lines (story_reader.cpp),
// the commands (story_commands.cpp), the checks (story_checks.cpp), the finale's graph (finale_graph.cpp),
// the lines the story's parts stand on (story_sources.cpp) and what a check keeps (checked_story.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/language.hpp"
#include "console/text.hpp"
#include "story/finale_graph.hpp"
#include "story/problems.hpp"
#include "story/story.hpp"

namespace szkolne {

// A line of the file, without its line end, and where it starts.
struct Line {
    int number = 0;
    std::string_view text;
};

// Columns count characters, not bytes.
inline int column_of(std::string_view line, std::size_t byte) {
    int column = 1;
    for (std::size_t i = 0; i < byte && i < line.size(); ++i)
        if (!is_continuation(static_cast<unsigned char>(line[i]))) ++column;
    return column;
}

// A story's one blank: a tab is a control character, which a story may not
// hold (console/input_reader.hpp's is_blank, for what is typed, takes any).
inline bool is_space(char c) { return c == ' '; }

inline std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}
inline std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    return trim_end(s);
}

// A story line as typed: blanks at the end dropped (editors drop them too),
// unless a backslash ends the line, which keeps the blanks before it; "<>"
// at the end leaves out the line break.
struct Prose {
    std::string text;
    bool line_break = true;
    std::size_t mark = 0;  // where the "<>" is, when there is one
};
inline Prose prose(std::string_view s) {
    Prose p;
    s = trim_end(s);
    if (s.ends_with("<>")) {
        p.line_break = false;
        s.remove_suffix(2);
        p.mark = s.size();
    }
    if (s.ends_with('\\')) s.remove_suffix(1);
    p.text = std::string(s);
    return p;
}

struct Token {
    std::string_view text;
    std::size_t at = 0;  // byte offset in the line
};

inline constexpr int max_option = 999999;

class StoryReader {
public:
    StoryReader(std::string_view bytes, Keep keep);

    Reading read();

private:
    enum class Section { none, about, words, player_class, place, finale };

    // Where a step's name is used, before it may be defined: the step that
    // uses it, and which of its targets (an option's index, or one of these).
    static constexpr int goto_target = -1, otherwise_target = -2, dropped_target = -3;
    struct Reference {
        std::string_view name;  // in the file's bytes
        int line, column;
        std::size_t step;
        int which;
    };

    // The column of byte `byte` of line `l`, counted on from the last one
    // asked of that line: however many problems a line has, in the order
    // they stand, finding their columns costs no more than reading it once.
    int column(const Line& l, std::size_t byte);
    struct ColumnAt {
        int line = 0;
        std::size_t byte = 0;
        int column = 1;
    } column_at_;
    // A problem's message is made only when it is listed (see Problems).
    void error(const Line& l, std::size_t byte, std::string_view english, Args args = {}) {
        problems_.add(l.number, column(l, byte), false, english, args);
    }
    void error_at(int line, int column, std::string_view english, Args args = {}) {
        problems_.add(line, column, false, english, args);
    }
    void warning_at(int line, int column, std::string_view english, Args args = {}) {
        problems_.add(line, column, true, english, args);
    }

    void line(const Line& l);
    void written(const Line& l);  // a line that is neither blank nor a comment

    // The commands, a row each in `commands` below: where one may stand,
    // what follows it, whether it is given once, and what it sets. A line
    // goes through those in that order; the handler is called once the
    // command stands where it may and is not refused as given again.
    enum class Stand {
        anywhere,       // begins a part of the story, ending what was open
        under_numbers,  // right under *class or *teacher, before a scene
        under_place,    // right under *place, before anything else
        in_scene,       // among what a scene or the finale's step plays
        in_finale,      // in the finale's current step
        new_step,       // in the finale, beginning a step
        under_choice,   // under *choice, before its *otherwise
        asks,           // begins a question: under a teacher, or in the finale's step
        in_question,    // in the question open
        strictness,     // in the question open, or for the whole story before its first place
    };
    enum class Takes {
        nothing,
        text,             // a text to the end of the line, needed
        maybe_text,       // a text to the end of the line, or nothing
        numbers,          // `count` whole numbers, each in its range
        word,             // one word without blanks
        place,            // a column, a row and a name
        number_and_word,  // a number in the first range and a step's name
    };
    enum class Once {
        any,      // as often as wanted
        refused,  // given again, refused whole
        told,     // given again, refused but its text still checked
    };
    struct Range {
        int lo = 0, hi = 0;
    };
    // A command's line as the handler gets it.
    struct Given {
        std::string_view keyword{};
        std::size_t end = 0;  // where the keyword ends in the line
        std::vector<Token> args{};
        bool ok = true;       // what follows fits (as far as the command needs it to)
        bool again = false;   // a command said once, given again
        std::array<std::optional<int>, 2> numbers{};
        std::string text{};
        std::vector<Action>* actions = nullptr;  // in_scene: what it adds to
        int* seen = nullptr;   // under_numbers: where the entry's number was given
        int* field = nullptr;  // under_numbers: the entry's number
    };
    struct Command {
        std::string_view keyword{};
        Stand stands{};
        std::optional<Section> begins{};  // anywhere: the part it begins at once, if it does
        Takes takes = Takes::nothing;
        int count = 0;  // numbers
        std::array<Range, 2> ranges{};
        std::string_view needs{};  // word, place, number_and_word: what it says when they do not fit
        Once once = Once::any;
        int StoryReader::*seen = nullptr;  // once: where it was given first (none: the entry's, from where it stands)
        void (StoryReader::*handler)(const Line&, Given&) = nullptr;
    };
    // Every command, a row each (story_commands.cpp): constant, so that a
    // story read while the program starts finds it whole.
    static const Command commands[];
    friend std::vector<std::string_view> szkolne::story_keywords();

    void command(const Line& l);
    bool stands(const Line& l, const Command& c, Given& g);
    void take(const Line& l, const Command& c, Given& g);
    bool given_before(const Line& l, const Command& c, Given& g);
    void title(const Line& l, Given& g);
    void welcome(const Line& l, Given& g);
    void language(const Line& l, Given& g);
    void words(const Line& l, Given& g);
    void about(const Line& l, Given& g);
    void player_class(const Line& l, Given& g);
    void health_or_damage(const Line& l, Given& g);
    void map(const Line& l, Given& g);
    void start(const Line& l, Given& g);
    void place(const Line& l, Given& g);
    void entrance(const Line& l, Given& g);
    bool only_one(const Line& l, int& first, std::string_view english);
    void teacher(const Line& l, Given& g);
    void locked(const Line& l, Given& g);
    void pause(const Line& l, Given& g);
    void shown(const Line& l, Given& g);  // *clear and *empty
    void write(const Line& l, Given& g);
    void step(const Line& l, Given& g);
    void go(const Line& l, Given& g);
    void end(const Line& l, Given& g);
    void choice(const Line& l, Given& g);
    void option(const Line& l, Given& g);
    void otherwise(const Line& l, Given& g);
    // Questions (story_questions.cpp).
    void question(const Line& l, Given& g);
    void accepted_words(const Line& l, Given& g);
    void accepted_number(const Line& l, Given& g);
    void offer(const Line& l, Given& g);
    void pick(const Line& l, Given& g);
    void feedback(const Line& l, Given& g);
    void strictness(const Line& l, Given& g);
    void question_exit(const Line& l, Given& g);
    // Whether the question open may take an answer of this kind (said when not).
    bool of_kind(const Line& l, Question::Kind kind);
    // Ends the question open, checking it whole, and files it where it stands.
    void close_question();
    void text(const Line& l);
    void word(const Line& l);  // a line under *words
    void check_placeholders(const Line& l, std::size_t from, std::string_view text, std::string_view name,
                            std::string_view allowed);
    bool typable(const Line& l, std::size_t from, std::string_view text, std::string_view name);
    void check_compass();
    // `keyword`: the command being placed, or empty for a story line; named
    // in a message only when there is one to give.
    std::vector<Action>* actions(const Line& l, std::string_view keyword);
    Step* step_for(const Line& l, std::string_view keyword, bool starts_step);
    Step& reuse_last_step(const Line& l);
    // The option numbers a step's choice took, free again.
    void let_go_options(const Node& n) {
        for (std::uint32_t k = n.options_from; k < n.options_to; ++k)
            option_taken_[static_cast<std::size_t>(options_[k].number)] = false;
    }
    std::string what(std::string_view keyword) const {
        return keyword.empty() ? story_text_ : "'*" + std::string(keyword) + "'";
    }
    std::optional<int> number(const Line& l, const Token& t, int lo, int hi);
    std::vector<Token> tokens(std::string_view rest, std::size_t offset) const;
    std::string rest_text(const Line& l, std::size_t from, std::string_view keyword);
    void no_line_break(const Line& l, std::string_view text, const Prose& p, std::string_view keyword);
    void finish();
    // The actions line `number` added begin on it: only the last scene or step grows.
    void note_sources(int number);
    // Where each class and place stands, once the story is read.
    void note_entries();
    std::uint32_t& target(const Reference& r) {
        Node& n = nodes_[r.step];
        if (r.which == goto_target) return n.target;
        if (r.which == otherwise_target) return n.otherwise;
        return options_[n.options_from + static_cast<std::size_t>(r.which)].target;
    }
    void build_finale();
    // What a reading for the problems alone gives of a clean story.
    Reading duels();

    // Adds to a list of what is played. Reading for the problems alone keeps
    // only the last, which a '+' line may go on from: they are the same. A
    // question is kept whole: the check times its duel.
    template <class T>
    void add(std::vector<T>& list, T item) {
        if (!keep_ && !list.empty() && part_ == Part::none) list.back() = std::move(item);
        else list.push_back(std::move(item));
    }

    std::string_view bytes_;
    bool keep_;
    Problems problems_;
    const std::string story_text_;  // said once, however many lines are out of place
    Story s_;
    Section section_ = Section::none;
    int title_line_ = 0, welcome_line_ = 0, about_line_ = 0, map_line_ = 0, start_line_ = 0;
    int language_line_ = 0, words_line_ = 0;
    // Where each word the story gives stands: its line (0: not given) and
    // its text's column, for the compass's checks at the end.
    std::array<int, word_count> word_lines_{}, word_columns_{};
    std::array<bool, word_count> word_refused_{};  // a compass word refused on its line, not compared again
    std::vector<int> page_word_lines_ = std::vector<int>(page_word_table().size(), 0);
    // Each class and place as the checks at the end see them: where it
    // stands, and its numbers copied from the story's own entry once the
    // next begins (a reading for the problems keeps only the last entries,
    // and of the classes the first 9, all a clean story has).
    struct ClassNode {
        int line = 0;
        std::array<int, 2> numbers_lines{};  // its *health and *damage (0: none)
        std::int16_t hp = 0, dmg = 0;
    };
    struct PlaceNode {
        int line = 0;
        std::array<int, 2> columns{1, 1};  // where its column and row are
        std::array<int, 2> numbers_lines{};
        Place::Kind kind = Place::Kind::plain;
        std::int16_t hp = 0, dmg = 0;
        std::uint8_t x = 0, y = 0;
        bool has_content = false;  // a scene's line or command is under it
        bool has_scene = false;
        std::vector<Question> questions{};  // a reading for the problems: a teacher's, for its duel's warnings
    };
    std::vector<ClassNode> classes_;
    std::vector<PlaceNode> places_;
    void copy_numbers() {
        if (!s_.classes.empty()) {
            const PlayerClass& c = s_.classes.back();
            classes_.back().hp = static_cast<std::int16_t>(c.hp);
            classes_.back().dmg = static_cast<std::int16_t>(c.dmg);
        }
        if (!s_.places.empty()) {
            const Place& p = s_.places.back();
            PlaceNode& n = places_.back();
            n.kind = p.kind;
            n.hp = static_cast<std::int16_t>(p.hp);
            n.dmg = static_cast<std::int16_t>(p.dmg);
            n.x = static_cast<std::uint8_t>(p.x);
            n.y = static_cast<std::uint8_t>(p.y);
            n.has_scene = !p.scene.empty();
        }
    }
    int locked_ = -1;  // index into places
    int entrance_ = -1;
    int finale_end_ = 0;  // the finale's last line
    std::vector<Reference> references_;
    // Every step's node; s_.finale holds their texts when the story is kept,
    // and otherwise only the last step's, which the lines read go on.
    std::vector<Node> nodes_;
    std::vector<NodeOption> options_;
    StepNames step_names_{nodes_, bytes_};
    bool choice_open_ = false;  // a *choice waits for its *otherwise
    int choice_line_ = 0;
    // The option numbers the last *choice has given, to tell one given twice.
    std::vector<bool> option_taken_;
    std::size_t options_of_ = 0;  // the step whose options option_taken_ holds
    std::array<int, 2> start_columns_{};  // where the start's column and row are
    // The question open: what its lines add to, where each of its answers
    // stands (for the problems of two alike), and where it stands.
    enum class Part { none, text, right, wrong };
    Part part_ = Part::none;  // none: no question is open
    Question q_;
    std::vector<std::array<int, 2>> answer_at_;
    bool q_any_answer_ = false;  // an answer was given, if refused
    bool q_in_finale_ = false;
    std::array<int, 2> q_exits_{};     // its *ifright and *ifwrong lines (finale)
    std::array<int, 2> q_feedback_{};  // its *right and *wrong lines
    int questions_read_ = 0;
    std::vector<Action>* question_part() {
        return part_ == Part::text ? &q_.text : part_ == Part::right ? &q_.right : &q_.wrong;
    }
    Sources sources_;
    const std::vector<Action> no_actions_;
};

}  // namespace szkolne
