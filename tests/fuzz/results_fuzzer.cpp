// libFuzzer target: any text read as results codes, and results built from bytes through the code.
//
// The text as one code, and every code found in it, is read or refused
// with a reason; a place given for a typo lies inside what was read; what
// is read goes through the code again and reads back the same. With the
// first byte odd, the bytes also make results (a name, each question's and
// duel's fields, the endings): a code must come of them unless the name is
// not one line of UTF-8, read back as them, and with any one character
// changed, or two neighbours swapped, be caught. The text read as a kept
// results record is taken or refused with a reason, and what is taken is
// written back as the same record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "game/results_code.hpp"
#include "game/results_record.hpp"

namespace {

using szkolne::CodeReading;

const szkolne::ResultsShape shape{"Szkolne przygody", "q\n", 28, 7, 5};

void read_back(std::string_view text) {
    const CodeReading r = szkolne::read_results_code(text, shape);
    if (r.at && *r.at >= text.size()) std::abort();
    if (r.why != CodeReading::Why::read) return;
    const auto again = szkolne::results_code(r.results, shape);
    if (!again) std::abort();
    const CodeReading back = szkolne::read_results_code(*again, shape);
    if (back.why != CodeReading::Why::read || !(back.results == r.results)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    read_back(text);
    const szkolne::ParsedResults kept = szkolne::from_results_record(text, shape);
    if (kept.results ? szkolne::to_results_record(*kept.results) != text : kept.why.empty()) std::abort();
    for (const szkolne::CodeSpan& found : szkolne::find_results_codes(text)) {
        if (found.length == 0 || found.offset + found.length > size) std::abort();
        read_back(text.substr(found.offset, found.length));
    }
    if (size < 2 || (data[0] & 1) == 0) return 0;

    // Results from the bytes: the name up to the first '|', then a byte for each field.
    std::size_t at = 1;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    szkolne::Results r;
    const std::size_t bar = text.find('|', 1);
    r.name = std::string(text.substr(1, bar == std::string_view::npos ? 0 : bar - 1));
    at = bar == std::string_view::npos ? 1 : bar + 1;
    r.attempt = next() * 65'537u;
    r.day = next() * 513u;
    for (std::size_t i = 0; i < shape.question_count; ++i) {
        const std::uint8_t b = next();
        r.questions.push_back(
            {(b & 1) != 0 && b > 1, static_cast<std::uint32_t>(b >> 1) * ((b & 0x80) ? 30'000'000u : 1u)});
    }
    for (std::size_t i = 0; i < shape.duels; ++i) r.duels.push_back(static_cast<szkolne::DuelOutcome>(next() % 3));
    for (std::size_t i = 0; i < shape.endings; ++i) r.endings.push_back((next() & 1) != 0);
    const auto code = szkolne::results_code(r, shape);
    if (!code) return 0;  // a name beyond its bounds
    const CodeReading back = szkolne::read_results_code(*code, shape);
    if (back.why != CodeReading::Why::read || !(back.results == r)) std::abort();

    // One change where the bytes say.
    std::string typo = *code;
    const std::size_t where = next() % typo.size();
    if (typo[where] == '-') return 0;
    const std::uint8_t how = next();
    if (how & 1) {
        const std::string_view alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ01OIL";
        const char other = alphabet[(how >> 1) % alphabet.size()];
        if (other == typo[where]) return 0;
        typo[where] = other;
    } else {
        std::size_t after = where + 1;
        if (after < typo.size() && typo[after] == '-') ++after;
        if (after >= typo.size() || typo[after] == typo[where]) return 0;
        std::swap(typo[where], typo[after]);
    }
    const CodeReading caught = szkolne::read_results_code(typo, shape);
    if (caught.why == CodeReading::Why::read) std::abort();
    if (caught.at && *caught.at != where) std::abort();  // a place given is the right one
    return 0;
}
