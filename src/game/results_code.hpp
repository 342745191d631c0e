// A pupil's results as a short code to hand in, and the code read back against the story.
//
// The code is letters and digits from an alphabet of 31 with no look-alikes
// (no 0, 1, O, I or L), in groups of five joined by dashes:
// "4K7QM-X2HTC-...". It carries the story and the version of its
// questions, the attempt, the day, the pupil's name if there is one, and
// per question whether the first answer was right and how many answers it
// took, each duel's outcome and the endings reached.
//
// Two check characters end it: the sum of all its characters, and a sum
// weighted 1, 2 ... 30, 1, 2 ..., both 0 modulo 31. A 31 being prime, any
// one character typed wrong changes the first sum, and any two neighbours
// swapped change the second, so both are always caught; one wrong character
// is usually placed too.
//
// The code holds no secret and proves nothing: it catches typing mistakes,
// not a pupil who sets out to make one up (anyone with the game can).
//
// Reading one needs the story it was made for: a code for another story or
// for an older set of its questions says so. Two stamps of 12 bits tell
// them apart, one of the story's name and one of its questions and counts;
// a code of another story could pass for this one's only if both agreed by
// chance (one in 16 million) and its fields then fitted this story's exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace szkolne {

// The longest name a code carries, in characters.
inline constexpr std::size_t results_name_limit = 80;
// The longest code read, in characters of the alphabet; a longer run is refused.
inline constexpr std::size_t results_code_limit = 4096;

struct QuestionResult {
    bool first_right = false;
    std::uint32_t answers = 0;  // 0: not asked yet
    bool operator==(const QuestionResult&) const = default;
};

enum class DuelOutcome : std::uint8_t { not_fought, won, lost };

struct Results {
    std::string name;           // may be empty; one line of printable UTF-8
    std::uint32_t attempt = 1;  // the games started anew, this one counted
    std::uint32_t day = 0;      // days since 1970-01-01, below 2^17 (the year 2328)
    std::vector<QuestionResult> questions;
    std::vector<DuelOutcome> duels;  // one for each teacher
    std::vector<bool> endings;       // one for each ending: reached
    bool operator==(const Results&) const = default;
};

// What a code is read against: the story, and its questions as they are
// now. `story` names the story (its title, say) and `questions` is the
// text of its questions, so that any change to one makes older codes older.
struct ResultsShape {
    std::string story;
    std::string questions;
    std::size_t question_count = 0;
    std::size_t duels = 0;
    std::size_t endings = 0;
};

// The shape of the story a pupil's results are for, counted from them.
ResultsShape shape_of(std::string story, std::string questions, const Results& results);

// The code, or nothing when a field is beyond its bounds (a name too long or
// not one line of UTF-8, a day beyond 2^17).
std::optional<std::string> results_code(const Results& results, const ResultsShape& shape);

struct CodeReading {
    enum class Why {
        read,             // `results` holds them
        not_a_code,       // too short, too long, or not in the form of one
        wrong_character,  // a character outside the alphabet, at `at`
        mistyped,         // the check fails; `at` is where, when one place explains it
        newer_format,     // made by a later game
        other_story,
        older_questions,  // this story, but its questions have changed since
        does_not_fit      // checks out but does not fit the story (made up, or a stamp alike by chance)
    };
    Why why = Why::not_a_code;
    Results results;
    std::optional<std::size_t> at;  // an offset into the text read
};

// Reads one code: the dashes and blanks between its characters do not
// count, nor does case. In time linear in the text.
CodeReading read_results_code(std::string_view text, const ResultsShape& shape);

// Where a code stands in a text.
struct CodeSpan {
    std::size_t offset, length;
    bool operator==(const CodeSpan&) const = default;
};

// Every code in a pasted text (a chat, an e-mail thread, a spreadsheet's
// export), typos and all, in time linear in the text: a run of letters and
// digits that begins with a digit from 2 to 9, either in groups of five
// joined by a dash or one blank (the last group may be shorter), or
// unbroken, at least 12 characters long.
std::vector<CodeSpan> find_results_codes(std::string_view text);

}  // namespace szkolne
