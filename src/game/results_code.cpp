// The results code: fields packed into bits, bits into an alphabet of 31, two check characters.
#include "game/results_code.hpp"

#include <algorithm>
#include <array>

#include "console/text.hpp"
#include "game/record.hpp"

namespace szkolne {

namespace {

constexpr std::string_view alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr int base = 31;
static_assert(alphabet.size() == base);

// What the code's first character says: the layout below. A later one is a later game's.
constexpr int layout = 0;
constexpr int layouts = 8;  // the first character is always a digit

// Codes shorter than this are none (the fewest fields take 14 characters).
constexpr std::size_t shortest = 12;

// The value of a character: its place in the alphabet, -1 for a letter or
// digit outside it (a look-alike), -2 for anything else.
int value_of(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::size_t at = alphabet.find(c);
    if (at != std::string_view::npos) return static_cast<int>(at);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ? -1 : -2;
}

bool letter_or_digit(char c) { return value_of(c) != -2; }

int weight(std::size_t position) { return static_cast<int>(position % (base - 1)) + 1; }

int mod(long long x) { return static_cast<int>(((x % base) + base) % base); }

int inverse(int x) {  // x^(31-2), by Fermat
    int r = 1;
    for (int i = 0; i < base - 2; ++i) r = r * x % base;
    return r;
}

struct Sums {
    int plain = 0, weighted = 0;
};
Sums sums(const std::vector<int>& symbols) {
    long long plain = 0, weighted = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        plain += symbols[i];
        weighted += static_cast<long long>(weight(i)) * symbols[i];
    }
    return {mod(plain), mod(weighted)};
}

// ---- bits ---------------------------------------------------------------------

// Symbols carry bits in chunks: five symbols hold 24 bits (31^5 > 2^24), and a
// last, shorter chunk of k symbols holds chunk_bits[k].
constexpr int chunk_symbols = 5;
constexpr std::array<int, 6> chunk_bits = {0, 4, 9, 14, 19, 24};

// The symbols of a chunk of `bits` bits (at most 24), and of any number of bits.
std::size_t chunk_of(std::size_t bits) {
    std::size_t k = 0;
    while (static_cast<std::size_t>(chunk_bits[k]) < bits) ++k;
    return k;
}
std::size_t symbols_for(std::size_t bits) {
    const auto whole = static_cast<std::size_t>(chunk_bits.back());
    return bits / whole * chunk_symbols + chunk_of(bits % whole);
}

class BitWriter {
public:
    void put(std::uint64_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) != 0);
    }
    // Elias gamma of v >= 1: as many zeros as v has bits after its first, then v.
    void gamma(std::uint64_t v) {
        int n = 0;
        while ((v >> n) > 1) ++n;
        put(0, n);
        put(v, n + 1);
    }
    // In symbols, the last chunk padded with zeros.
    std::vector<int> symbols() const {
        std::vector<int> out;
        for (std::size_t at = 0; at < bits_.size(); at += chunk_bits.back()) {
            const std::size_t k = chunk_of(std::min<std::size_t>(bits_.size() - at, chunk_bits.back()));
            const int bits = chunk_bits[k];
            std::uint32_t value = 0;
            for (int b = 0; b < bits; ++b) {
                const std::size_t i = at + static_cast<std::size_t>(b);
                value = value << 1 | (i < bits_.size() && bits_[i] ? 1u : 0u);
            }
            std::array<int, chunk_symbols> digits{};
            for (std::size_t d = k; d-- > 0;) {
                digits[d] = static_cast<int>(value % base);
                value /= base;
            }
            out.insert(out.end(), digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(k));
        }
        return out;
    }

private:
    std::vector<bool> bits_;
};

class BitReader {
public:
    // False when a chunk holds more than its bits can.
    bool load(const std::vector<int>& symbols, std::size_t first, std::size_t end) {
        for (std::size_t at = first; at < end; at += chunk_symbols) {
            const std::size_t k = std::min<std::size_t>(chunk_symbols, end - at);
            std::uint64_t value = 0;
            for (std::size_t d = 0; d < k; ++d) value = value * base + static_cast<std::uint64_t>(symbols[at + d]);
            const int bits = chunk_bits[k];
            if (value >> bits != 0) return false;
            for (int b = bits - 1; b >= 0; --b) bits_.push_back(((value >> b) & 1) != 0);
        }
        return true;
    }
    bool get(int bits, std::uint64_t& out) {
        if (bits_.size() - at_ < static_cast<std::size_t>(bits)) return false;
        out = 0;
        for (int b = 0; b < bits; ++b) out = out << 1 | (bits_[at_++] ? 1u : 0u);
        return true;
    }
    bool gamma(std::uint64_t& out) {
        int n = 0;
        std::uint64_t bit = 0;
        while (true) {
            if (!get(1, bit)) return false;
            if (bit == 1) break;
            if (++n > 32) return false;
        }
        if (!get(n, out)) return false;
        out |= std::uint64_t{1} << n;
        return true;
    }
    // What is left is padding: zeros, and fewer than one chunk's worth past
    // the last field (a code of one symbol more would not be the writer's).
    bool only_padding(std::size_t symbols) const {
        if (std::any_of(bits_.begin() + static_cast<std::ptrdiff_t>(at_), bits_.end(), [](bool b) { return b; }))
            return false;
        return symbols_for(at_) == symbols;
    }

private:
    std::vector<bool> bits_;
    std::size_t at_ = 0;
};

// ---- the name ---------------------------------------------------------------

// Five bits a character: a..z, space and dash as themselves, Polish letters
// after a sign of their own, any other character by its number. A letter is a
// capital at the start of a word and small elsewhere, unless a sign says
// otherwise, so "Zofia Nowak-Wójcik" costs no sign for its case.
enum NameSign : int {
    name_end = 0,
    name_space = 27,
    name_polish = 28,
    name_other_case = 29,
    name_other = 30,
    name_dash = 31
};
constexpr std::array<char32_t, 9> polish_small = {U'ą', U'ć', U'ę', U'ł', U'ń', U'ó', U'ś', U'ź', U'ż'};
constexpr std::array<char32_t, 9> polish_capital = {U'Ą', U'Ć', U'Ę', U'Ł', U'Ń', U'Ó', U'Ś', U'Ź', U'Ż'};
constexpr std::array<int, 4> other_bits = {8, 12, 16, 21};

bool nameable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != 0x2028 && c != 0x2029; }

std::optional<std::vector<char32_t>> name_characters(std::string_view name) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < name.size();) {
        char32_t c;
        if (!next_scalar(name, i, c) || !nameable(c) || out.size() == results_name_limit) return std::nullopt;
        out.push_back(c);
    }
    return out;
}

void put_name(BitWriter& w, const std::vector<char32_t>& name) {
    bool word_start = true;
    for (const char32_t c : name) {
        const auto polish_at = [&](const std::array<char32_t, 9>& letters) {
            return static_cast<std::size_t>(std::find(letters.begin(), letters.end(), c) - letters.begin());
        };
        const std::size_t small_polish = polish_at(polish_small), capital_polish = polish_at(polish_capital);
        const bool small = (c >= 'a' && c <= 'z') || small_polish < 9;
        const bool capital = (c >= 'A' && c <= 'Z') || capital_polish < 9;
        if (small || capital) {
            if (capital != word_start) w.put(name_other_case, 5);
            if (small_polish < 9 || capital_polish < 9) {
                w.put(name_polish, 5);
                w.put(std::min(small_polish, capital_polish), 4);
            } else {
                w.put(static_cast<std::uint64_t>((capital ? c - 'A' : c - 'a') + 1), 5);
            }
        } else if (c == ' ' || c == '-') {
            w.put(c == ' ' ? name_space : name_dash, 5);
        } else {
            w.put(name_other, 5);
            std::uint64_t size = 0;
            while (c >> other_bits[size] != 0) ++size;
            w.put(size, 2);
            w.put(c, other_bits[size]);
        }
        word_start = c == ' ' || c == '-';
    }
    w.put(name_end, 5);
}

bool get_name(BitReader& r, std::string& name) {
    bool word_start = true;
    for (std::size_t count = 0;; ++count) {
        std::uint64_t sign = 0;
        if (!r.get(5, sign)) return false;
        if (sign == name_end) return true;
        if (count == results_name_limit) return false;
        bool capital = word_start;
        if (sign == name_other_case) {
            capital = !capital;
            if (!r.get(5, sign) || !((sign >= 1 && sign <= 26) || sign == name_polish)) return false;
        }
        char32_t c;
        if (sign >= 1 && sign <= 26) {
            c = static_cast<char32_t>((capital ? 'A' : 'a') + sign - 1);
        } else if (sign == name_polish) {
            std::uint64_t at = 0;
            if (!r.get(4, at) || at >= polish_small.size()) return false;
            c = capital ? polish_capital[at] : polish_small[at];
        } else if (sign == name_space || sign == name_dash) {
            c = sign == name_space ? U' ' : U'-';
        } else {
            std::uint64_t size = 0, value = 0;
            if (!r.get(2, size) || !r.get(other_bits[size], value)) return false;
            c = static_cast<char32_t>(value);
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || !nameable(c)) return false;
        }
        append_utf8(c, name);
        word_start = c == U' ' || c == U'-';
    }
}

// ---- the stamp --------------------------------------------------------------

constexpr int stamp_bits = 12;

std::uint64_t story_stamp(const ResultsShape& s) { return crc32(s.story) & ((1u << stamp_bits) - 1); }

std::uint64_t questions_stamp(const ResultsShape& s) {
    const std::string counts =
        std::to_string(s.question_count) + ' ' + std::to_string(s.duels) + ' ' + std::to_string(s.endings) + '\n';
    return crc32(counts + s.questions) & ((1u << stamp_bits) - 1);
}

constexpr int day_bits = 17;

// ---- reading ------------------------------------------------------------------

// The fields of a code whose checks hold, against the story.
CodeReading::Why unpack(const std::vector<int>& symbols, const ResultsShape& shape, Results& out) {
    if (symbols[0] >= layouts) return CodeReading::Why::not_a_code;
    if (symbols[0] != layout) return CodeReading::Why::newer_format;
    BitReader r;
    const std::size_t data_end = symbols.size() - 2;
    if (!r.load(symbols, 1, data_end)) return CodeReading::Why::does_not_fit;
    std::uint64_t v = 0;
    if (!r.get(stamp_bits, v)) return CodeReading::Why::does_not_fit;
    if (v != story_stamp(shape)) return CodeReading::Why::other_story;
    if (!r.get(stamp_bits, v)) return CodeReading::Why::does_not_fit;
    if (v != questions_stamp(shape)) return CodeReading::Why::older_questions;
    Results res;
    if (!r.gamma(v) || v - 1 > UINT32_MAX) return CodeReading::Why::does_not_fit;
    res.attempt = static_cast<std::uint32_t>(v - 1);
    if (!r.get(day_bits, v)) return CodeReading::Why::does_not_fit;
    res.day = static_cast<std::uint32_t>(v);
    if (!get_name(r, res.name)) return CodeReading::Why::does_not_fit;
    res.questions.resize(shape.question_count);
    for (QuestionResult& q : res.questions) {
        std::uint64_t right = 0;
        if (!r.get(1, right) || !r.gamma(v) || v - 1 > UINT32_MAX) return CodeReading::Why::does_not_fit;
        q.first_right = right != 0;
        q.answers = static_cast<std::uint32_t>(v - 1);
        if (q.first_right && q.answers == 0) return CodeReading::Why::does_not_fit;
    }
    res.duels.resize(shape.duels);
    for (DuelOutcome& d : res.duels) {
        if (!r.get(2, v) || v > 2) return CodeReading::Why::does_not_fit;
        d = static_cast<DuelOutcome>(v);
    }
    for (std::size_t i = 0; i < shape.endings; ++i) {
        if (!r.get(1, v)) return CodeReading::Why::does_not_fit;
        res.endings.push_back(v != 0);
    }
    if (!r.only_padding(data_end - 1)) return CodeReading::Why::does_not_fit;
    out = std::move(res);
    return CodeReading::Why::read;
}

// Where one wrong character or one swap would explain the sums: the one
// place whose mending also gives a code that fits the story, or the only
// place there is. A wrong character can stand only where its weight is, one
// place in 30; a swap, where mending it mends the weighted sum, about one
// in 31; so a code of n characters is read again some n / 30 times at most.
std::optional<std::size_t> place_typo(std::vector<int> symbols, Sums s, const ResultsShape& shape) {
    std::size_t places = 0;
    std::vector<std::size_t> fitting;
    Results ignored;
    const auto try_mended = [&](std::size_t at) {
        ++places;
        if (unpack(symbols, shape, ignored) == CodeReading::Why::read) fitting.push_back(at);
    };
    std::optional<std::size_t> only;
    if (s.plain != 0) {
        // One character off by e = plain: its weight is weighted / e.
        const int e = s.plain;
        const int w = s.weighted * inverse(e) % base;
        for (std::size_t at = static_cast<std::size_t>(w - 1); w > 0 && at < symbols.size(); at += base - 1) {
            const int was = symbols[at];
            symbols[at] = mod(was - e);
            try_mended(at);
            symbols[at] = was;
            only = at;
        }
    } else {
        for (std::size_t at = 0; at + 1 < symbols.size(); ++at) {
            const int d = symbols[at] - symbols[at + 1];
            if (d == 0 || mod(s.weighted + static_cast<long long>(weight(at + 1) - weight(at)) * d) != 0) continue;
            std::swap(symbols[at], symbols[at + 1]);
            try_mended(at);
            std::swap(symbols[at], symbols[at + 1]);
            only = at;
        }
    }
    if (fitting.size() == 1) return fitting.front();
    if (places == 1) return only;
    return std::nullopt;
}

}  // namespace

ResultsShape shape_of(std::string story, std::string questions, const Results& results) {
    return {std::move(story), std::move(questions), results.questions.size(), results.duels.size(),
            results.endings.size()};
}

std::optional<std::string> results_code(const Results& results, const ResultsShape& shape) {
    const auto name = name_characters(results.name);
    if (!name || results.day >> day_bits != 0 || results.questions.size() != shape.question_count ||
        results.duels.size() != shape.duels || results.endings.size() != shape.endings)
        return std::nullopt;
    BitWriter w;
    w.put(story_stamp(shape), stamp_bits);
    w.put(questions_stamp(shape), stamp_bits);
    w.gamma(std::uint64_t{results.attempt} + 1);
    w.put(results.day, day_bits);
    put_name(w, *name);
    for (const QuestionResult& q : results.questions) {
        if (q.first_right && q.answers == 0) return std::nullopt;
        w.put(q.first_right ? 1 : 0, 1);
        w.gamma(std::uint64_t{q.answers} + 1);
    }
    for (const DuelOutcome d : results.duels) w.put(static_cast<std::uint64_t>(d), 2);
    for (const bool reached : results.endings) w.put(reached ? 1 : 0, 1);

    std::vector<int> symbols{layout};
    const std::vector<int> data = w.symbols();
    symbols.insert(symbols.end(), data.begin(), data.end());
    if (symbols.size() + 2 > results_code_limit) return std::nullopt;
    // The two check characters make both sums 0.
    const Sums s = sums(symbols);
    const std::size_t m = symbols.size();
    const int second =
        mod(static_cast<long long>(weight(m)) * s.plain - s.weighted) * inverse(mod(weight(m + 1) - weight(m))) % base;
    symbols.push_back(mod(-s.plain - second));
    symbols.push_back(second);

    std::string code;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (i > 0 && i % 5 == 0) code += '-';
        code += alphabet[static_cast<std::size_t>(symbols[i])];
    }
    return code;
}

CodeReading read_results_code(std::string_view text, const ResultsShape& shape) {
    CodeReading reading;
    std::vector<int> symbols;
    std::vector<std::size_t> offsets;
    const auto between = [](char c) { return c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t count = 0;
    for (const char c : text) {
        if (letter_or_digit(c))
            ++count;
        else if (!between(c))
            return reading;
    }
    if (count < shortest || count > results_code_limit) return reading;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int v = value_of(text[i]);
        if (v == -2) continue;
        if (v == -1) {
            reading.why = CodeReading::Why::wrong_character;
            reading.at = i;
            return reading;
        }
        symbols.push_back(v);
        offsets.push_back(i);
    }
    const Sums s = sums(symbols);
    if (s.plain != 0 || s.weighted != 0) {
        reading.why = CodeReading::Why::mistyped;
        if (const auto at = place_typo(symbols, s, shape)) reading.at = offsets[*at];
        return reading;
    }
    reading.why = unpack(symbols, shape, reading.results);
    return reading;
}

std::vector<CodeSpan> find_results_codes(std::string_view text) {
    std::vector<CodeSpan> found;
    const auto word_end = [&](std::size_t i) {
        while (i < text.size() && letter_or_digit(text[i])) ++i;
        return i;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (!letter_or_digit(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        std::size_t end = word_end(i);
        std::size_t count = end - start;
        const bool starts_well = (i == 0 || !letter_or_digit(text[i - 1])) && text[i] >= '2' && text[i] <= '9';
        // Groups: after a dash (and perhaps a line's end), or after one blank
        // between groups of five when blanks are what joins them.
        char joint = 0;
        std::size_t last = count;  // the last group's length
        while (starts_well && end < text.size() && count <= results_code_limit) {
            const char sep = text[end];
            std::size_t next = end + 1;
            if (sep == '-' && joint != ' ') {
                while (next < text.size() && (text[next] == ' ' || text[next] == '\n' || text[next] == '\r')) ++next;
            } else if (!(sep == ' ' && joint != '-' && last == 5)) {
                break;
            }
            if (next >= text.size() || !letter_or_digit(text[next])) break;
            const std::size_t next_end = word_end(next);
            if (sep == ' ' && next_end - next > 5) break;
            joint = sep;
            last = next_end - next;
            count += last;
            end = next_end;
        }
        if (starts_well && count >= shortest) found.push_back({start, end - start});
        i = end;
    }
    return found;
}

}  // namespace szkolne
