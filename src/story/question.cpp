// A question's accepted answers as the answer matching reads them.
#include "story/story.hpp"

#include <algorithm>

namespace szkolne {

// The story's strictness and the question's own are joined with "or", so a question can tighten
// what the story asks but never loosen it; only worded answers use either.
Answers Question::answers(Strictness story) const {
    switch (kind) {
        case Kind::words:
            return Answers::words(spellings, {story.case_matters || strict.case_matters,
                                              story.letters_matter || strict.letters_matter});
        case Kind::number: return Answers::numbers(numbers);
        case Kind::choice: break;
    }
    return Answers::options(options.size(), picks);
}

// Needs a question with an answer of its own kind, as unpack() checks: front() on an empty list is
// undefined.
std::string typed_right(const Question& q) {
    switch (q.kind) {
        case Question::Kind::words: return q.spellings.front();
        case Question::Kind::number: return q.told;
        case Question::Kind::choice: break;
    }
    return std::to_string(q.picks.front());
}

std::string typed_wrong(const Question& q) {
    std::string typed = "?";
    // No break, so the last option outside the picks wins: of 3 options with pick 2, "3"; with
    // every option picked, or none to pick from, "?" stays.
    for (std::size_t i = 1; i <= q.options.size(); ++i)
        if (std::find(q.picks.begin(), q.picks.end(), i) == q.picks.end()) typed = std::to_string(i);
    // The candidate is tried on the real matching; if not judged wrong, it gives way to a text one
    // character past answer_limit.
    if (q.answers({}).judge(typed) != Verdict::wrong) typed.assign(answer_limit + 1, '?');
    return typed;
}

}  // namespace szkolne
