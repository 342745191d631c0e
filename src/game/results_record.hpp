// The pupil's results kept beside the kept game: a small text record of the attempt under way, and how play adds to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/results_code.hpp"
#include "game/storage.hpp"

namespace szkolne {

// One `key=value` line each, the format's version first and a checksum of
// everything before it last, as the kept game's record:
//
//   szkolne-rpg-wyniki=1
//   name=Ala Kowalska       the pupil's name, one line; may be empty
//   attempt=2               the games started anew, this one counted
//   day=20805               the day of play, since 1970-01-01
//   questions=1:1 0:3 0:0   per question: right at the first answer (1/0), answers taken
//   duels=w l -             per teacher: won, lost, not fought
//   endings=10010           per ending: reached
//   checksum=1a2b3c4d       CRC-32 of the lines above, in hex
//
// A record is accepted only if it fits the story's shape and its results
// make a code (results_code()), so that what is kept can always be handed in.
std::string to_results_record(const Results& results);

struct ParsedResults {
    std::optional<Results> results;
    std::string why;  // in the player's words, when there are none
};
ParsedResults from_results_record(std::string_view text, const ResultsShape& shape);

// The name of the file the results are kept in, beside the kept game's:
// its name (keep_name()) and this, before ".txt".
inline constexpr std::string_view results_suffix = "-wyniki";

// The results of a first attempt, on `day`, under `name`.
Results first_results(const ResultsShape& shape, std::uint32_t day, std::string name = {});
// A new game: the next attempt, the name kept, everything else afresh.
Results next_attempt(const Results& results, const ResultsShape& shape, std::uint32_t day);
// An answer to question `q` (from 0): the first one decides whether it was right at once.
void answered(Results& results, std::size_t q, bool right);

// What a load of the kept results came to: the results to go on with, and
// a line for the player when the record was damaged (set aside) or could
// not be read; keeping goes on unless `keep` is false.
struct LoadedResults {
    Results results;
    std::string told;
    bool keep = true;
};
LoadedResults load_results(Storage& storage, const ResultsShape& shape, std::uint32_t day);

}  // namespace szkolne
