// libFuzzer target: typed lines against accepted answers, both any bytes.
//
// The first byte picks the strictness and the screen; up to the first NUL
// the lines are accepted spellings (and, read as numbers, accepted numbers),
// after it is the line typed. Whatever the bytes: a verdict. Each accepted
// spelling typed back as it is written is right (unless it is no answer or
// too long), as a number too; and every pair said to match alike has one key.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "story/answer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const szkolne::Strictness strict{(data[0] & 1) != 0, (data[0] & 2) != 0};
    const szkolne::Screen screen = (data[0] & 4) != 0 ? szkolne::Screen::ascii : szkolne::Screen::any;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string_view typed = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

    std::vector<std::string> spellings;
    std::vector<szkolne::NumberAnswer> numbers;
    for (std::string_view lines = rest.substr(0, nul); !lines.empty();) {
        const std::size_t end = lines.find('\n');
        spellings.emplace_back(lines.substr(0, end));
        if (const auto n = szkolne::read_decimal(spellings.back())) numbers.push_back({*n, {}});
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    }
    const szkolne::Answers words = szkolne::Answers::words(spellings, strict);
    const szkolne::Answers as_numbers = szkolne::Answers::numbers(numbers);
    (void)words.judge(typed, screen);
    (void)as_numbers.judge(typed, screen);
    (void)szkolne::Answers::options(data[0] >> 3, {1, 2}).judge(typed, screen);

    for (const std::string& s : spellings) {
        const szkolne::Verdict v = words.judge(s, screen);
        const auto key = szkolne::answer_key(s, strict);
        if (key && !key->empty() && v != szkolne::Verdict::too_long && v != szkolne::Verdict::right) std::abort();
        if (szkolne::read_decimal(s) && as_numbers.judge(s) != szkolne::Verdict::right &&
            as_numbers.judge(s) != szkolne::Verdict::too_long)
            std::abort();
    }
    for (const auto& [first, second] : words.alike())
        if (first >= second ||
            szkolne::answer_key(spellings[first], strict) != szkolne::answer_key(spellings[second], strict))
            std::abort();
    return 0;
}
