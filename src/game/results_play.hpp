// The pupil's results as play makes them: each answer, duel and ending noted and kept, and the results screen with the code.
#pragma once

#include <cstdint>
#include <string>

#include "game/game.hpp"
#include "game/results_table.hpp"
#include "game/storage.hpp"

namespace szkolne {

// The results of the attempt under way, for a story that asks questions,
// each note kept at once; the results screen after every ending.
class PupilResults final : public ResultsNotes {
public:
    explicit PupilResults(ResultsStory story) : story(std::move(story)) {}
    ResultsStory story;
    Results now;
    Storage* storage = nullptr;  // where they are kept; none: they are not
    std::string kept{};          // the record stored last

    void answer(Game& g, const Question& q, bool right) override;
    void duel(Game& g, bool won) override;
    void ending(Game& g, std::size_t step) override;
    void keep();
};

// The day of play now, since 1970-01-01 (within what a code carries).
std::uint32_t today();

// Loads the kept results (a new attempt when `fresh`), claiming `storage`
// for them; none kept and nothing to say when the story asks no questions.
// What there is to tell the player, or "".
std::string begin_results(PupilResults& r, Storage* storage, bool fresh, std::uint32_t day);

// The results at 80 columns, then the code; waits for a key, so the code can be copied.
void results_screen(Game& g, const PupilResults& r);

}  // namespace szkolne
