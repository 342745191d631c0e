// The pupil's results record: written whole with its checksum, read back only when it fits the story and makes a code.
#include "game/results_record.hpp"

#include <charconv>

#include "console/language.hpp"
#include "game/record.hpp"
#include "story/file.hpp"

namespace szkolne {

namespace {

// The reader compares this line whole, newline included. Changing it makes every record already
// kept unreadable, and load_results() then tries to set it aside as damaged.
constexpr std::string_view version_line = "szkolne-rpg-wyniki=1";
constexpr std::string_view checksum_key = "checksum=";
// The order to_results_record() writes the fields in. The reader takes one line per key in this
// order, so a missing, repeated or moved field is refused. A key added here also needs its own
// branch in read_field(), or its value is read as endings.
constexpr std::string_view keys[] = {"name", "attempt", "day", "questions", "duels", "endings"};

ParsedResults bad(std::string why) { return {std::nullopt, std::move(why)}; }

// Accepts one spelling per number: digits alone, no leading zero except "0" itself. Ten digits is
// the length of 4294967295, the largest value; from_chars reports 4294967296 as out of range. A
// refused text such as "12x" may still have changed `out`, so callers must drop it.
bool whole_number(std::string_view text, std::uint32_t& out) {
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Items parted by one blank each; none for an empty text.
std::vector<std::string_view> items(std::string_view text) {
    std::vector<std::string_view> out;
    // A doubled or trailing blank gives an empty item, which the callers refuse: "w " yields "w"
    // and "". The `<=` is what lets that last empty item through.
    for (std::size_t at = 0; !text.empty() && at <= text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool read_field(std::string_view key, std::string_view value, Results& r) {
    if (key == "name") {
        r.name = value;
        return true;
    }
    if (key == "attempt") return whole_number(value, r.attempt) && r.attempt >= 1;
    if (key == "day") return whole_number(value, r.day);
    if (key == "questions") {
        for (const std::string_view item : items(value)) {
            QuestionResult q;
            // The shortest item is three characters, as "0:3": wrong at first, three answers
            // taken.
            if (item.size() < 3 || (item[0] != '0' && item[0] != '1') || item[1] != ':' ||
                !whole_number(item.substr(2), q.answers))
                return false;
            q.first_right = item[0] == '1';
            r.questions.push_back(q);
        }
        return true;
    }
    if (key == "duels") {
        for (const std::string_view item : items(value)) {
            if (item != "w" && item != "l" && item != "-") return false;
            r.duels.push_back(item == "w" ? DuelOutcome::won : item == "l" ? DuelOutcome::lost : DuelOutcome::not_fought);
        }
        return true;
    }
    // Whatever key is left lands here. The flags stand without blanks: "10010" marks the first and
    // fourth endings as reached.
    for (const char c : value) {  // endings
        if (c != '0' && c != '1') return false;
        r.endings.push_back(c == '1');
    }
    return true;
}

}  // namespace

// The name goes in as it is, so it must hold no line break: the reader expects one line per field.
std::string to_results_record(const Results& r) {
    std::string out = std::string(version_line) + "\nname=" + r.name + "\nattempt=" + std::to_string(r.attempt) +
                      "\nday=" + std::to_string(r.day) + "\nquestions=";
    for (std::size_t i = 0; i < r.questions.size(); ++i)
        out += (i ? " " : "") + std::string(r.questions[i].first_right ? "1:" : "0:") + std::to_string(r.questions[i].answers);
    out += "\nduels=";
    for (std::size_t i = 0; i < r.duels.size(); ++i)
        out += (i ? " " : "") + std::string(r.duels[i] == DuelOutcome::won ? "w" : r.duels[i] == DuelOutcome::lost ? "l" : "-");
    out += "\nendings=";
    for (const bool e : r.endings) out += e ? '1' : '0';
    out += '\n';
    // The checksum covers the newline that ends the endings line, so the reader has to keep that
    // newline in its body.
    return out + std::string(checksum_key) + hex32(crc32(out)) + "\n";
}

ParsedResults from_results_record(std::string_view text, const ResultsShape& shape) {
    if (text.empty()) return bad(tr("empty results"));
    if (text.size() > results_code_limit * 8) return bad(tr("results too large"));
    if (!text.starts_with(std::string(version_line) + "\n")) return bad(tr("not a pupil's results"));
    if (text.back() != '\n') return bad(tr("incomplete results"));
    // The checksum line ends the record and covers everything before it.
    const std::size_t last = text.rfind('\n', text.size() - 2);
    // With the version line alone, rfind finds nothing and last + 1 wraps round to 0. The tail is
    // then the version line itself, and the next test refuses it.
    const std::string_view tail = text.substr(last + 1, text.size() - last - 2);
    if (!tail.starts_with(checksum_key)) return bad(tr("incomplete results"));
    const std::string_view body = text.substr(0, last + 1);
    if (tail.substr(checksum_key.size()) != hex32(crc32(body))) return bad(tr("wrong checksum"));

    Results r;
    std::size_t pos = version_line.size() + 1;
    for (const std::string_view key : keys) {
        const std::size_t end = body.find('\n', pos);
        if (end == std::string_view::npos) return bad(tr("incomplete results"));
        const std::string_view line = body.substr(pos, end - pos);
        pos = end + 1;
        // The length is compared before line[key.size()] is read, so a line that is just the key
        // never indexes past its end.
        if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != '=' ||
            !read_field(key, line.substr(key.size() + 1), r))
            return bad(tr("field %s is not what it should be", {key}));
    }
    // Lines between the last known field and the checksum are refused, even when the checksum
    // covers them.
    if (pos != body.size()) return bad(tr("bad line in the results"));
    // What is kept must be what can be handed in: the code's own bounds and the story's shape.
    if (!results_code(r, shape)) return bad(tr("the results do not fit the story"));
    return {std::move(r), {}};
}

// The lists get their full length here, one entry per question, duel and ending of the shape.
// answered() adds no entries and depends on this.
Results first_results(const ResultsShape& shape, std::uint32_t day, std::string name) {
    Results r;
    r.name = std::move(name);
    r.day = day;
    r.questions.assign(shape.question_count, {});
    r.duels.assign(shape.duels, DuelOutcome::not_fought);
    r.endings.assign(shape.endings, false);
    return r;
}

Results next_attempt(const Results& results, const ResultsShape& shape, std::uint32_t day) {
    Results r = first_results(shape, day, results.name);
    r.attempt = results.attempt + 1;
    return r;
}

void answered(Results& results, std::size_t q, bool right) {
    if (q >= results.questions.size()) return;
    QuestionResult& a = results.questions[q];
    // A count of zero is what marks an answer as the first. Wrong once and then right twice leaves
    // first_right false and answers at 3, kept as "0:3".
    if (a.answers == 0) a.first_right = right;
    // The count stops at its maximum, since wrapping to 0 would let the next answer decide
    // first_right again.
    if (a.answers < UINT32_MAX) ++a.answers;
}

LoadedResults load_results(Storage& storage, const ResultsShape& shape, std::uint32_t day) {
    // Starting from a fresh first attempt gives every early return below usable results, whatever
    // became of the record.
    LoadedResults out{first_results(shape, day), {}, true};
    const Loaded found = storage.load();
    if (found.kind == Loaded::Kind::none) return out;
    if (found.kind == Loaded::Kind::unreadable) {
        // Not damage: the record stays as it is, and nothing is written over it.
        out.told = tr("Cannot read the results now (%s); they are not kept this time.", {found.why});
        out.keep = false;
        return out;
    }
    ParsedResults parsed = from_results_record(found.bytes, shape);
    if (parsed.results) {
        out.results = std::move(*parsed.results);
        return out;
    }
    // An empty name means the damaged record could not be moved. Keeping is then turned off, so
    // that the record is not written over.
    const std::string aside = storage.set_aside();
    if (aside.empty()) {
        out.told = tr("The results are damaged (%s); they are not kept this time.", {parsed.why});
        out.keep = false;
    } else {
        out.told = tr("The results were damaged (%s) and were set aside as %s. They start afresh.", {parsed.why, aside});
    }
    return out;
}

}  // namespace szkolne
