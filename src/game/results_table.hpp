// The teacher's table: a class's results codes, found in pasted text and read against the story.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game/check.hpp"
#include "game/results_code.hpp"
#include "story/story.hpp"

namespace szkolne {

// What a table names besides the codes' fields: the story's teachers,
// questions and endings, in the order the codes carry them.
struct ResultsStory {
    ResultsShape shape;
    std::vector<std::string> teachers;  // per duel: what the teacher is called
    struct Question {
        std::size_t teacher = 0;  // the teacher who asks it, or `teachers.size()` for the finale
        int line = 0;             // where it stands in the story file
        std::string text;         // its first line
        const szkolne::Question* source = nullptr;  // the story's own, while the story lives
    };
    std::vector<Question> questions;
    std::vector<std::string> endings;  // per ending (a finale step that ends the story): its name
};
ResultsStory results_story(const Story& story);

// A code that could not be read into the table, and why.
struct SetApart {
    std::string code;  // as it stands in the text
    std::size_t line = 0, column = 0;  // where it stands, from 1 (columns in characters)
    CodeReading::Why why = CodeReading::Why::not_a_code;
    std::size_t at = 0;  // the code's character at fault, from 1; 0 when it cannot tell
};

struct ClassResults {
    std::vector<Results> pupils;   // in the order found; a code pasted twice counts once
    std::vector<SetApart> apart;
};
ClassResults read_class(std::string_view text, const ResultsShape& shape);

// A day (since 1970-01-01) as YYYY-MM-DD.
std::string date_of(std::uint32_t day);

// Both tables at 80 columns, in the user's language: one row per pupil,
// one row per question (hardest first), and the codes set apart.
std::string results_report(const ResultsStory& story, const ClassResults& found);
// The pupils' table as CSV for a spreadsheet: UTF-8 with its byte-order
// mark, every field quoted where it must be, lines ending in CR LF.
std::string results_csv(const ResultsStory& story, const ClassResults& found);

// `--results FILE [CODES]`: the story in FILE, the codes' text (a file's or
// standard input's) in `codes`; the tables, or the CSV when `csv`.
CommandOutput results_of(std::string_view path, const StoryFile& file, const StoryFile& codes, bool csv);

}  // namespace szkolne
